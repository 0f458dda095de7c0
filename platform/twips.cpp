#include "platform/twips.h"

#include <QFontDatabase>

namespace ql {

QColor oldColor(quint32 value)
{
    if (value & 0x80000000u) {
        // The classic desktop scheme: what the windows were drawn against.
        switch (value & 0xFFu) {
        // The scroll-bar colour of a darker desktop scheme: the yellow counters stay readable.
        case 0: return QColor(112, 112, 112);   // scroll bar
        case 1: return QColor(58, 110, 165);    // desktop
        case 2: return QColor(10, 36, 106);     // active caption
        case 3: return QColor(128, 128, 128);   // inactive caption
        case 4: return QColor(212, 208, 200);   // menu bar
        case 5: return QColor(255, 255, 255);   // window background
        case 6: return QColor(0, 0, 0);         // window frame
        case 7: return QColor(0, 0, 0);         // menu text
        case 8: return QColor(0, 0, 0);         // window text
        case 9: return QColor(255, 255, 255);   // caption text
        case 15: return QColor(212, 208, 200);  // button face
        case 16: return QColor(128, 128, 128);  // button shadow
        case 18: return QColor(0, 0, 0);        // button text
        case 19: return QColor(212, 208, 200);  // inactive caption text
        case 20: return QColor(255, 255, 255);  // button highlight
        case 24: return QColor(255, 255, 225);  // tooltip background
        default: return QColor(212, 208, 200);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Pristina"),
        {QStringLiteral("Z003"), QStringLiteral("URW Chancery L"), QStringLiteral("DejaVu Serif")});
}

QFont oldFont(const QString& family, double points, bool bold, bool italic)
{
    installFontSubstitutes();
    QFont f(family);
    // The old sans fonts were narrow; our stand-ins are wider, so they lose a little size to keep
    // captions inside their controls.
    const bool narrowed = family == QLatin1String("MS Sans Serif") || family == QLatin1String("Tahoma");
    f.setPointSizeF(narrowed ? points * 0.92 : points);
    f.setBold(bold);
    f.setItalic(italic || family == QLatin1String("Pristina"));
    return f;
}

} // namespace ql
