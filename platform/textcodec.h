#pragma once
// Text files as the text view shows them: UTF-8 when the bytes are valid UTF-8, otherwise one
// character per byte in Windows-1252. Either way an unchanged text encodes back to its bytes.
#include "platform/controls.h"

#include <QByteArray>
#include <QString>

namespace ql {

// Decodes a file's bytes. A UTF-8 byte-order mark is kept as the text's first character
// (U+FEFF). Bytes that are not valid UTF-8 make the whole file Windows-1252; its five undefined
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become U+0081, U+008D, U+008F, U+0090 and U+009D.
// `used`, when given, receives the encoding chosen.
QString decodeText(const QByteArray& bytes, TextBox::Encoding* used = nullptr);

// Encodes a text for saving. In Windows-1252 a character the code page lacks becomes '?'.
QByteArray encodeText(const QString& text, TextBox::Encoding encoding);

} // namespace ql
