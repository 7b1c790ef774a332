// SPDX-License-Identifier: GPL-2.0-or-later
// The argument list as the program sees it: response files and the
// wildcards in them expanded.
#pragma once

#include <string>
#include <vector>

// argv[0] and then every argument, where an argument "@FILE" that names a
// readable regular file stands for the words of that file.
std::vector<std::string> expandargs(int argc, char** argv);
