#include "platform/twips.h"

#include <QGuiApplication>
#include <QStringList>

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

namespace {

// The fonts the windows and metafiles name that Linux lacks, with their stand-ins in order of
// preference (a metafile drawn in Arial keeps its metrics in Liberation Sans).
struct StandIns {
    const char* family;
    const char* substitutes[3];
};
const StandIns kStandIns[] = {
    {"MS Sans Serif", {"DejaVu Sans", "Liberation Sans", "Sans Serif"}},
    {"Arial", {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"}},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans", "Sans Serif"}},
    {"Pristina", {"Z003", "URW Chancery L", "DejaVu Serif"}},
};

bool isOldSans(const QString& family)
{
    return family == QLatin1String("MS Sans Serif") || family == QLatin1String("Tahoma")
        || family == QLatin1String("Arial");
}

} // namespace

void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const StandIns& s : kStandIns) {
        QStringList list;
        for (const char* f : s.substitutes)
            list.append(QString::fromLatin1(f));
        QFont::insertSubstitutions(QString::fromLatin1(s.family), list);
    }
}

QFont oldFont(const QString& family, double points, bool bold, bool italic)
{
    installFontSubstitutes();
    // The windows' sans fonts show in the desktop's own sans font, the one every control without
    // a font of its own already uses: the viewer then starts with one family to look up, and
    // the font system builds its costly list of fallback fonts once.
    const bool sans = isOldSans(family);
    QFont f = sans ? QGuiApplication::font() : QFont(family);
    // The old sans fonts were narrower than their stand-in, so they lose a little size to keep
    // captions inside their controls.
    f.setPointSizeF(sans ? points * 0.92 : points);
    f.setBold(bold);
    f.setItalic(italic || family == QLatin1String("Pristina"));
    return f;
}

} // namespace ql
