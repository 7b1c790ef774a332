# SPDX-License-Identifier: GPL-2.0-or-later
# Entry points for people: everything goes through CMake underneath.
#   make demo     set up, build the programs, and run textpage on the example
#   make check    set up, build (normal and sanitizer builds), run every test
#   make install  build the programs alone and install them with their man
#                 pages under PREFIX (DESTDIR and COMPONENT are honoured)
#   make dist     the source tarball, build-pkg/texaux-VERSION.tar.gz
# The builds of make check (build, build-san) treat warnings as errors; the
# programs-only build (build-pkg) that install and dist use does not, and
# needs nothing of the tests.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
DESTDIR ?=
COMPONENT ?=

.PHONY: all setup build build-san demo check test test-san install dist clean

all: build

setup:
	scripts/setup

build: setup
	cmake -S . -B build -G Ninja -DTEXAUX_WERROR=ON
	cmake --build build -j $(JOBS)

build-san: setup
	cmake -S . -B build-san -G Ninja -DSANITIZE=ON -DTEXAUX_WERROR=ON
	cmake --build build-san -j $(JOBS)

demo: setup
	cmake -S . -B build -G Ninja
	cmake --build build -j $(JOBS) --target programs sampledvi
	scripts/demo build/bin

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

test-san: build-san
	ctest --test-dir build-san -j $(JOBS) --output-on-failure

check: test test-san

# Ninja is not needed here: the generator is CMake's default.
install:
	cmake -S . -B build-pkg -DBUILD_TESTING=OFF "-DCMAKE_INSTALL_PREFIX=$(PREFIX)"
	cmake --build build-pkg -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install build-pkg $(if $(COMPONENT),--component $(COMPONENT))

dist:
	cmake -S . -B build-pkg -DBUILD_TESTING=OFF
	cmake --build build-pkg --target package_source

clean:
	rm -rf build build-san build-pkg
