#pragma once
// Texts and one small rule shared by the viewer and the dialog.
#include <QString>

#include <cmath>

namespace ql {

// Message separators: CR alone between lines, LF CR LF CR where a blank line is wanted.
inline const QString kCR = QStringLiteral("\r");
inline const QString kBlankLine = QStringLiteral("\n\r\n\r");

// The search state, held in the caption of the dialog's search button (compared exactly).
inline const QString kSearchRunning = QStringLiteral("Recher.");
inline const QString kSearchResults = QStringLiteral("&Initialiser");
inline const QString kWaitForSearch = QStringLiteral(" Vous devez attendre la fin du traitement > Recherche < ");

// A counter's text as a number: blanks, an optional sign, then the digits up to the first other
// character (a text without digits reads as 0).
long long counterValue(const QString& text);

// The last three characters of the name (all of a shorter one), blanks trimmed, in capitals:
// what decides how a file is opened or edited.
inline QString extensionKey(const QString& name) { return name.right(3).trimmed().toUpper(); }

// Halves go to the even neighbour (the default rounding mode, which the program never changes).
inline double roundHalfEven(double v) { return std::nearbyint(v); }

} // namespace ql
