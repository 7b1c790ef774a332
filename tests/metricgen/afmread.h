// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the parts of an AFM file that the tests compare: the header keys
// and one record per character metrics line.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

struct afmchar {
    int code = -2;
    double width = 0;
    std::vector<long> box;             // llx lly urx ury
    std::vector<std::string> ligs;     // "next ligature", in line order
};

struct afmfile {
    std::map<std::string, std::string> header;   // key -> rest of line (first occurrence)
    std::map<std::string, afmchar> chars;        // by glyph name
    std::vector<std::string> order;              // glyph names in file order
    std::vector<std::string> lines;
};

inline afmfile readafm(const std::string& text)
{
    afmfile afm;
    std::istringstream in(text);
    std::string line;
    bool inchars = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        afm.lines.push_back(line);
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "StartCharMetrics") inchars = true;
        if (key == "EndCharMetrics") inchars = false;
        if (inchars && key == "C") {
            afmchar c;
            std::string name, item;
            std::istringstream fields(line);
            while (std::getline(fields, item, ';')) {
                std::istringstream f(item);
                std::string k;
                f >> k;
                if (k == "C") f >> c.code;
                else if (k == "WX") f >> c.width;
                else if (k == "N") f >> name;
                else if (k == "B") {
                    long v;
                    while (f >> v) c.box.push_back(v);
                } else if (k == "L") {
                    std::string next, lig;
                    f >> next >> lig;
                    c.ligs.push_back(next + " " + lig);
                }
            }
            afm.order.push_back(name);
            afm.chars[name] = c;
        } else if (!key.empty() && !afm.header.count(key)) {
            std::string rest;
            std::getline(words >> std::ws, rest);
            afm.header[key] = rest;
        }
    }
    return afm;
}
