// SPDX-License-Identifier: GPL-2.0-or-later
// The exact box of a glyph's outline, gathered point by point and curve by
// curve, in reals before rounding.
#pragma once

#include <cmath>

struct realbox {
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    bool empty() const { return xmin > xmax; }
};

void addpoint(realbox& box, double x, double y);

inline bool inside(const realbox& box, double x, double y)
{
    return x >= box.xmin && x <= box.xmax && y >= box.ymin && y <= box.ymax;
}

// The exact work of addcubic, for a curve that may reach out of the box.
void addcurve(realbox& box, double x0, double y0, double x1, double y1, double x2, double y2,
              double x3, double y3);

// A cubic Bezier segment from (x0,y0) to (x3,y3): its end point and the
// extremes between the ends; the start point is the caller's to add. A
// curve stays within the hull of its control points: when they are all in
// the box already, as they mostly are, the curve adds nothing.
inline void addcubic(realbox& box, double x0, double y0, double x1, double y1, double x2,
                     double y2, double x3, double y3)
{
    if (!inside(box, x3, y3) || !inside(box, x1, y1) || !inside(box, x2, y2) ||
        !inside(box, x0, y0))
        addcurve(box, x0, y0, x1, y1, x2, y2, x3, y3);
}
