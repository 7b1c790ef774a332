// SPDX-License-Identifier: GPL-2.0-or-later
#include "glyphbox.h"

#include <algorithm>

void addpoint(realbox& box, double x, double y)
{
    box.xmin = std::min(box.xmin, x);
    box.xmax = std::max(box.xmax, x);
    box.ymin = std::min(box.ymin, y);
    box.ymax = std::max(box.ymax, y);
}

// The parameters in (0,1) where one coordinate of the curve turns: the
// zeros of its derivative a t^2 + b t + c. Returns how many were stored.
static int turns(double p0, double p1, double p2, double p3, double* at)
{
    // Between its end points already: no turn can reach past them.
    if (std::min(p1, p2) >= std::min(p0, p3) && std::max(p1, p2) <= std::max(p0, p3)) return 0;
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    double t[2];
    int n = 0, found = 0;
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) t[n++] = -c / b;
    } else {
        double d = b * b - 4 * a * c;
        if (d >= 0) {
            t[n++] = (-b + std::sqrt(d)) / (2 * a);
            t[n++] = (-b - std::sqrt(d)) / (2 * a);
        }
    }
    for (int i = 0; i < n; ++i)
        if (t[i] > 0 && t[i] < 1) at[found++] = t[i];
    return found;
}

void addcurve(realbox& box, double x0, double y0, double x1, double y1, double x2, double y2,
              double x3, double y3)
{
    double at[4];
    int n = turns(x0, x1, x2, x3, at);
    n += turns(y0, y1, y2, y3, at + n);
    for (int i = 0; i < n; ++i) {
        double t = at[i], s = 1 - t;
        double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        addpoint(box, a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
    }
    addpoint(box, x3, y3);
}
