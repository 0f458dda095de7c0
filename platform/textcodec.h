#pragma once
// Text files as the text view shows them: UTF-8 when the bytes are valid UTF-8, otherwise one
// character per byte in Windows-1252. Either way an unchanged text encodes back to its bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ql {

// How a text file's bytes became characters, so that saving writes them back the same way.
enum class TextEncoding { Utf8, Windows1252 };

// Decodes a file's bytes. A UTF-8 byte-order mark is kept as the text's first character
// (U+FEFF). Bytes that are not valid UTF-8 make the whole file Windows-1252; its five undefined
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become U+0081, U+008D, U+008F, U+0090 and U+009D.
// `used`, when given, receives the encoding chosen.
QString decodeText(const QByteArray& bytes, TextEncoding* used = nullptr);

// One character per byte in Windows-1252, the undefined bytes as their own code points.
QString decodeWindows1252(QByteArrayView bytes);

// Encodes a text for saving. In Windows-1252 a character the code page lacks becomes '?'.
QByteArray encodeText(const QString& text, TextEncoding encoding);

// An edited text view's content with the line ends of the text it was made from. The view keeps
// paragraphs only: `edited` (its raw text) holds U+2029 wherever `original` had a line end, CR LF,
// CR, LF or U+2029 (U+FDD0 and U+FDD1 break paragraphs too). The stretches before and after the
// edit come back exactly as they were; a break inside the edited stretch takes the next line end
// the original had there, and a break the user added takes CR LF when the original had it,
// else its first line end, else CR LF.
QString restoreLineEnds(const QString& original, const QString& edited);

} // namespace ql
