/*
 * Charges estimated raster work against one budget. charge adds nanoseconds to work_ and faults
 * once the total passes kMaxWorkNs. chargeFill and chargeStroke turn a shape's visible area, its
 * edge crossings or its length into such a charge. visibleArea and rowsCrossed clip geometry to
 * the picture bounds, so parts off the picture cost nothing.
 */
#include "platform/wmf_cost.h"

#include "platform/wmf_check.h"

#include <algorithm>
#include <cmath>

namespace ql::wmf {

void WorkBudget::charge(double ns)
{
    work_ += ns;
    // The bound is checked after adding, so the charge that passes it is the one that faults.
    if (work_ > kMaxWorkNs)
        fault("too much drawing");
}

double WorkBudget::visibleArea(const QRectF& r) const
{
    // Widened by one pixel on each side so that a rectangle of no width, such as a line's bounds,
    // still covers pixels: a 0×10 rectangle becomes 2×12 before the clip.
    const QRectF v = r.normalized().adjusted(-1, -1, 1, 1).intersected(bounds_);
    return v.isEmpty() ? 0 : v.width() * v.height();
}

double WorkBudget::rowsCrossed(qreal y0, qreal y1) const
{
    const qreal h = bounds_.height();
    // Both ends are clamped first, so an edge wholly above or below the picture crosses no rows.
    return std::abs(std::clamp<qreal>(y1, 0, h) - std::clamp<qreal>(y0, 0, h));
}

void WorkBudget::chargeFill(const QRectF& bounds, double crossings, bool patterned, double clipCost)
{
    const QRectF r = bounds.normalized();
    // At least one row, so a flat shape does not divide by zero.
    const double rows = std::max<double>(1, rowsCrossed(r.top(), r.bottom()));
    // Average edges active on a row, capped at the picture width plus two: 1000 crossings over 10
    // rows gives 100.
    const double active = std::min<double>(crossings / rows, bounds_.width() + 2);
    charge(visibleArea(r) * (patterned ? kNsPerPatternPixel : kNsPerSolidPixel)
           + crossings * (kNsPerCrossing + kNsPerCrossingPerActiveEdge * active) + clipCost);
}

void WorkBudget::chargeFill(const QRectF& bounds, bool patterned, double clipCost)
{
    // Two sides for each row spanned: a shape 100 rows tall on the picture counts 200 crossings.
    chargeFill(bounds, 2 * rowsCrossed(bounds.top(), bounds.bottom()), patterned, clipCost);
}

void WorkBudget::chargeStroke(double length, qreal width, double clipCost)
{
    // Length is capped at twice the picture's width plus height plus the pen width, so a very long
    // line costs no more than that.
    const double cap = 2 * (bounds_.width() + bounds_.height() + width);
    charge(std::min(length, cap) * (kNsPerLinePixel + kNsPerLinePixelPerWidth * width) + clipCost);
}

} // namespace ql::wmf
