// The exact box of a glyph's outline, gathered point by point and curve by
// curve, in reals before rounding.
#pragma once

#include <cmath>

struct realbox {
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    bool empty() const { return xmin > xmax; }
};

void addpoint(realbox& box, double x, double y);
// A cubic Bezier segment from (x0,y0) to (x3,y3): its end point and the
// extremes between the ends; the start point is the caller's to add.
void addcubic(realbox& box, double x0, double y0, double x1, double y1, double x2, double y2,
              double x3, double y3);
