// SPDX-License-Identifier: GPL-2.0-or-later
// Expected texts of the file utilities name the program as NAME; the tests
// put in the name each run was started under.
#pragma once

#include <string>

inline std::string named(std::string text, const std::string& name)
{
    for (size_t at; (at = text.find("NAME")) != std::string::npos;) text.replace(at, 4, name);
    return text;
}
