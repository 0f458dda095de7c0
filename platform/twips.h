#pragma once
// Geometry is kept in twips, as the windows describe it: 15 twips to a logical pixel.
// Colours are the old 0x00BBGGRR numbers; 0x800000nn names a system colour.
#include <QColor>
#include <QFont>
#include <QString>
#include <cmath>

namespace ql {

constexpr int kTwipsPerPixel = 15;

inline int toPx(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }
inline double toTwips(int px) { return double(px) * kTwipsPerPixel; }

// 0x00BBGGRR or a system colour 0x80000000 | index.
QColor oldColor(quint32 value);

// The fonts the windows name, with stand-ins for those Linux lacks.
QFont oldFont(const QString& family, double points, bool bold = false, bool italic = false);
// Registers the stand-ins once (MS Sans Serif, Arial, Tahoma, Pristina).
void installFontSubstitutes();

} // namespace ql
