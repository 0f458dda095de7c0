#pragma once
// The metafile player's work bound. Each drawing is charged before it is done with an estimate,
// in nanoseconds, of what Qt's raster engine spends on it (measured on it); a file whose drawing
// would pass the bound is refused, so no file can keep the viewer busy.
#include <QRectF>

namespace ql::wmf {

inline constexpr double kMaxWorkNs = 1.5e9;
inline constexpr double kNsPerRecord = 20;
inline constexpr double kNsPerSolidPixel = 0.5;
inline constexpr double kNsPerPatternPixel = 13;        // hatched and bitmap brushes
inline constexpr double kNsPerCrossing = 50;            // an edge crossing a row, when filling
inline constexpr double kNsPerCrossingPerActiveEdge = 2; // rows crossed by many edges cost more each
inline constexpr double kNsPerLinePixel = 35;
inline constexpr double kNsPerLinePixelPerWidth = 0.7;
inline constexpr double kNsPerImagePixel = 3;
inline constexpr double kNsPerGlyph = 2000;
inline constexpr double kNsPerGlyphPixel = 3;
inline constexpr double kNsPerClipRect = 20;
inline constexpr double kNsPerNewFont = 4e6;            // finding a font and sizing it

class WorkBudget {
public:
    // `picture`: the picture drawn on, in pixels; what lies outside it costs nothing to fill.
    explicit WorkBudget(const QRectF& picture) : bounds_(picture) {}

    // Adds to the work done; fault() once it passes the bound.
    void charge(double ns);
    // Filling an area of `bounds` whose edges cross `crossings` rows in all, under a clip that
    // costs `clipCost` a drawing.
    void chargeFill(const QRectF& bounds, double crossings, bool patterned, double clipCost);
    // The same for a shape whose two sides cross each row it spans.
    void chargeFill(const QRectF& bounds, bool patterned, double clipCost);
    // A line of `length` pixels and `width` pixels wide.
    void chargeStroke(double length, qreal width, double clipCost);
    // What a clip of so many rectangles adds to every drawing.
    static double clipCost(int clipRects) { return clipRects * kNsPerClipRect; }
    // The part of a rectangle on the picture, in pixels.
    double visibleArea(const QRectF& r) const;
    // Rows of the picture an edge from y0 to y1 crosses.
    double rowsCrossed(qreal y0, qreal y1) const;

private:

    QRectF bounds_;
    double work_ = 0;
};

} // namespace ql::wmf
