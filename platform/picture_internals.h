#pragma once
// Helpers shared by the picture loader and the metafile player. Not part of the platform API.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <vector>

namespace ql::detail {

// Little-endian reads; the caller has checked the bounds.
inline quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
inline qint16 les16(const uchar* p) { return qint16(le16(p)); }
inline quint32 le32(const uchar* p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
inline qint32 les32(const uchar* p) { return qint32(le32(p)); }

// Decodes a whole BMP file (starting with "BM"). Every size is checked against the data first:
// a truncated or inconsistent file, or one larger than maxPixels, gives a null image, never a
// partly initialised one.
QImage readBmpFile(const QByteArray& file, qint64 maxPixels);

// Decodes a packed device-independent bitmap (info header, colour table, bits) as found in a
// metafile record, by putting a file header in front of it. `paletteIndices` is the metafile's
// "colours are palette indices" usage, which has no colours of its own: it gives a null image.
QImage readPackedDib(const uchar* dib, qsizetype length, bool paletteIndices, qint64 maxPixels);


// One character of a text (or the few a decoder gives at once) and how many bytes made it.
struct TextPiece {
    QString text;
    int bytes = 0;
};

// Decodes the bytes of a metafile text in the character set of the font drawing it (its
// character-set number): the Windows code pages of the Western, Central European, Cyrillic,
// Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese and Thai sets, the East Asian double-byte
// sets, and one byte a character for a symbol font, whose own table gives the glyphs. A set this
// does not know, or one the system cannot decode, reads as Western.
std::vector<TextPiece> decodeCharset(QByteArrayView bytes, int charset);

} // namespace ql::detail
