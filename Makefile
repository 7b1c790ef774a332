# Entry points for people: everything goes through CMake underneath.
#   make demo     set up, build, and run the suite on the bundled example
#   make check    set up, build (normal and sanitizer builds), run every test
#   make install  install programs and man pages under PREFIX
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all setup build build-san demo check test test-san install clean

all: build

setup:
	scripts/setup

build: setup
	cmake -S . -B build -G Ninja
	cmake --build build -j $(JOBS)

build-san: setup
	cmake -S . -B build-san -G Ninja -DSANITIZE=ON
	cmake --build build-san -j $(JOBS)

demo: build
	scripts/demo build/bin

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

test-san: build-san
	ctest --test-dir build-san -j $(JOBS) --output-on-failure

check: test test-san

install: build
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-san
