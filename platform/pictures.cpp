#include "platform/pictures.h"

#include "platform/errors.h"
#include "platform/filesystem.h"
#include "platform/textcodec.h"
#include "platform/picture_internals.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStringDecoder>

#include <array>
#include <exception>
#include <mutex>

#include <unistd.h>

namespace ql {

using detail::le16;
using detail::le32;
using detail::les16;
using detail::les32;

namespace {

// Qt's own ceiling on one decoded picture; the default (128 MB) refuses a 48-megapixel photo.
constexpr int kAllocationLimitMb = 1024;
// A picture file is read whole; nothing larger is a picture we show.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

[[noreturn]] void invalid(const char* why)
{
    raise(ErrInvalidPicture, QString::fromLatin1(why));
}

enum class Kind { Unknown, Bmp, Jpeg, Gif, Ico, Wmf };

Kind kindOf(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
        return Kind::Bmp;
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return Kind::Jpeg;
    if (n >= 6 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return Kind::Gif;
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0)
        return Kind::Ico;
    if (n >= 4 && le32(p) == 0x9AC6CDD7u)
        return Kind::Wmf;
    if (n >= 4 && (le16(p) == 1 || le16(p) == 2) && le16(p + 2) == 9)
        return Kind::Wmf;
    return Kind::Unknown;
}

// ---------------------------------------------------------------------------------------------
// BMP

struct BmpLayout {
    qint64 width = 0;
    qint64 height = 0;      // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = 0;
    int colours = 0;        // colour table entries
    int colourBytes = 4;    // 3 in the oldest header
    qsizetype headerEnd = 0;  // where the colour table starts
    qsizetype pixelStart = 0; // where Qt's reader takes the pixels from
    quint32 masks[4] = {};  // red, green, blue, alpha of a 16- or 32-bit picture
    bool packed = false;    // 16 bits, or channel masks: our own decoder reads the pixels
};

enum : quint32 { BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitfields = 3, BmpAlphaBitfields = 6 };

// Reads and checks the headers of a BMP file; false for anything Qt's reader would misread.
bool bmpLayout(const uchar* p, qsizetype n, BmpLayout& out)
{
    if (n < 14 + 4 || p[0] != 'B' || p[1] != 'M')
        return false;
    const quint32 offBits = le32(p + 10);
    const quint32 infoSize = le32(p + 14);
    const uchar* info = p + 14;
    int planes = 0;
    quint32 used = 0;
    if (infoSize == 12) {
        if (n < 14 + 12)
            return false;
        out.width = les16(info + 4);
        out.height = les16(info + 6);
        planes = le16(info + 8);
        out.bitCount = le16(info + 10);
        out.compression = BmpRgb;
        out.colourBytes = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (n < 14 + qsizetype(infoSize))
            return false;
        out.width = les32(info + 4);
        out.height = les32(info + 8);
        planes = le16(info + 12);
        out.bitCount = le16(info + 14);
        out.compression = le32(info + 16);
        used = le32(info + 32);
    } else {
        return false;
    }
    if (planes != 1 || out.width <= 0 || out.height == 0)
        return false;
    if (out.height < 0) {
        out.height = -out.height;
        out.topDown = true;
    }
    const int bits = out.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const quint32 comp = out.compression;
    const bool masked = comp == BmpBitfields || comp == BmpAlphaBitfields;
    if (!(comp == BmpRgb || (comp == BmpRle4 && bits == 4) || (comp == BmpRle8 && bits == 8)
          || (masked && (bits == 16 || bits == 32) && infoSize != 64)))
        return false;
    // The middle headers are read by our own decoder only, which takes true colour alone.
    if ((infoSize == 52 || infoSize == 56) && bits != 16 && !masked)
        return false;
    if ((comp == BmpRle4 || comp == BmpRle8) && out.topDown)
        return false;
    if (bits <= 8) {
        const quint32 colours = used ? used : (1u << bits);
        if (colours > 256)
            return false;
        out.colours = int(colours);
    }
    out.headerEnd = 14 + qsizetype(infoSize);
    // Qt reads the colour table right after the first 40 bytes of the larger headers, and the
    // pixels from the file's offset only when it lies beyond the table.
    const qsizetype tableStart = 14 + (infoSize >= 108 ? 40 : qsizetype(infoSize));
    qsizetype afterTable = tableStart + qsizetype(out.colours) * out.colourBytes;
    // The channel masks: after a 40-byte header, or inside the larger ones; 16 bits a pixel
    // without them is 5-5-5.
    if (bits == 16 || bits == 32) {
        if (masked) {
            const qsizetype at = 14 + 40;
            const int count = (infoSize == 40 && comp == BmpBitfields) || infoSize == 52 ? 3 : 4;
            if (at + 4 * count > n)
                return false;
            for (int i = 0; i < count; ++i)
                out.masks[i] = le32(p + at + 4 * i);
            if (infoSize == 40)
                afterTable = std::max<qsizetype>(afterTable, at + 4 * count);
            out.packed = true;
        } else if (bits == 16) {
            out.packed = true;
            out.masks[0] = 0x7C00;
            out.masks[1] = 0x03E0;
            out.masks[2] = 0x001F;
        }
    }
    out.pixelStart = std::max<qsizetype>(afterTable, qsizetype(offBits));
    return out.headerEnd + qsizetype(out.colours) * out.colourBytes <= n;
}

// One channel of a packed pixel: where it lies and how to bring it to 0..255.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint64 full = 0; // its largest value, shifted down
    int read(quint32 pixel) const
    {
        if (!mask)
            return 0;
        return int(((quint64((pixel & mask) >> shift)) * 255 + full / 2) / full);
    }
};

// Decodes 16- and 32-bit pixels packed by channel masks. Each mask must be one run of bits
// inside the pixel and no two may share a bit; every channel is scaled to 0..255, so that its
// largest value is white's 255 whatever its width. Anything else is refused (a null image).
QImage decodeMasked(const uchar* p, const BmpLayout& bmp)
{
    Channel channels[4];
    quint32 seen = 0;
    const quint64 pixelBits = bmp.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        const quint32 m = bmp.masks[i];
        if (!m)
            continue;
        const int shift = qCountTrailingZeroBits(m);
        const quint64 run = quint64(m) >> shift;
        if ((run & (run + 1)) != 0 || (m & seen) || quint64(m) > pixelBits)
            return {};
        seen |= m;
        channels[i] = Channel{m, shift, run};
    }
    if (!(bmp.masks[0] | bmp.masks[1] | bmp.masks[2]))
        return {};
    const bool alpha = bmp.masks[3] != 0;
    QImage image(int(bmp.width), int(bmp.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const qint64 stride = ((bmp.width * bmp.bitCount + 31) / 32) * 4;
    const int bytes = bmp.bitCount / 8;
    for (qint64 row = 0; row < bmp.height; ++row) {
        const uchar* src = p + bmp.pixelStart + row * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(bmp.topDown ? row : bmp.height - 1 - row)));
        for (qint64 x = 0; x < bmp.width; ++x, src += bytes) {
            const quint32 v = bytes == 2 ? le16(src) : le32(src);
            dst[x] = qRgba(channels[0].read(v), channels[1].read(v), channels[2].read(v), alpha ? channels[3].read(v) : 255);
        }
    }
    return image;
}

// Our own run-length decoder: Qt's leaves the pixels a run skips uninitialised.
QImage decodeRle(const uchar* p, qsizetype n, const BmpLayout& bmp)
{
    const bool four = bmp.compression == BmpRle4;
    QImage image(int(bmp.width), int(bmp.height), QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    image.fill(0);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    const uchar* colours = p + bmp.headerEnd;
    for (int i = 0; i < bmp.colours; ++i) {
        const uchar* c = colours + i * bmp.colourBytes;
        table[i] = qRgb(c[2], c[1], c[0]);
    }
    image.setColorTable(table);

    const qint64 w = bmp.width;
    const qint64 h = bmp.height;
    qint64 x = 0;
    qint64 y = 0; // counted from the bottom row
    qsizetype pos = bmp.pixelStart;
    auto put = [&](uchar index) {
        image.scanLine(int(h - 1 - y))[x] = index;
        ++x;
    };
    // Codes that draw past the picture's edge or move off it are a damaged file: it is refused
    // rather than shown in part.
    auto fits = [&](int pixels) { return y < h && x + pixels <= w; };
    while (true) {
        if (pos + 2 > n)
            return {}; // no end-of-bitmap mark: truncated
        const uchar count = p[pos];
        const uchar value = p[pos + 1];
        pos += 2;
        if (count > 0) {
            if (!fits(count))
                return {};
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            if (++y > h)
                return {};
        } else if (value == 1) { // end of bitmap
            return image;
        } else if (value == 2) { // move
            if (pos + 2 > n)
                return {};
            x += p[pos];
            y += p[pos + 1];
            pos += 2;
            if (x > w || y > h || (y == h && x > 0))
                return {};
        } else { // a literal run
            qsizetype bytes = four ? (value + 1) / 2 : value;
            bytes += bytes & 1;
            if (pos + bytes > n || !fits(value))
                return {};
            for (int i = 0; i < value; ++i) {
                const uchar b = p[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            pos += bytes;
        }
    }
}

QImage readWithQt(const QByteArray& bytes, const char* format, qint64 maxPixels, bool checkSize = true)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (checkSize) {
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxPixels)
            return {};
    }
    return reader.read();
}

} // namespace

QImage detail::readBmpFile(const QByteArray& file, qint64 maxPixels)
{
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype n = file.size();
    BmpLayout bmp;
    if (!bmpLayout(p, n, bmp))
        return {};
    if (bmp.width * bmp.height > maxPixels)
        return {};
    if (bmp.compression == BmpRle4 || bmp.compression == BmpRle8) {
        if (bmp.pixelStart >= n)
            return {};
        return decodeRle(p, n, bmp);
    }
    const qint64 stride = ((bmp.width * bmp.bitCount + 31) / 32) * 4;
    if (bmp.pixelStart + stride * bmp.height > n)
        return {}; // truncated: Qt would hand back rows it never filled
    // Qt's reader misreads masks that are not 8 bits wide and leaves 5-bit white at 248.
    if (bmp.packed)
        return decodeMasked(p, bmp);
    return readWithQt(file, "bmp", maxPixels, false);
}

QImage detail::readPackedDib(const uchar* dib, qsizetype length, bool paletteIndices, qint64 maxPixels)
{
    if (length < 12)
        return {};
    const quint32 infoSize = le32(dib);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108
        && infoSize != 124)
        return {};
    if (length < qsizetype(infoSize))
        return {};
    int bits = 0;
    quint32 comp = 0, used = 0;
    if (infoSize == 12) {
        bits = le16(dib + 10);
    } else {
        bits = le16(dib + 14);
        comp = le32(dib + 16);
        used = le32(dib + 32);
    }
    qsizetype table = 0;
    if (bits <= 8) {
        if (paletteIndices)
            return {};
        const quint32 colours = used ? used : (1u << (bits & 31));
        if (colours > 256)
            return {};
        table = qsizetype(colours) * (infoSize == 12 ? 3 : 4);
    } else if (used <= 256) {
        table = qsizetype(used) * 4; // an optional table in front of true-colour pixels
    } else {
        return {};
    }
    if (infoSize == 40 && comp == BmpBitfields)
        table += 12;
    else if (infoSize == 40 && comp == BmpAlphaBitfields)
        table += 16;
    const qsizetype offBits = 14 + qsizetype(infoSize) + table;
    QByteArray file(14, '\0');
    auto* h = reinterpret_cast<uchar*>(file.data());
    const quint32 fileSize = quint32(14 + length);
    h[0] = 'B';
    h[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        h[2 + i] = uchar(fileSize >> (8 * i));
        h[10 + i] = uchar(quint32(offBits) >> (8 * i));
    }
    file.append(reinterpret_cast<const char*>(dib), length);
    return readBmpFile(file, maxPixels);
}

namespace {

// The code page of a font's character set; null for one byte a character as given.
const char* codePage(int charset)
{
    switch (charset) {
    case 0: case 1: return "windows-1252"; // ANSI, and the default set
    case 77: return "macintosh";
    case 128: return "Shift_JIS";
    case 129: return "windows-949";     // Hangul
    case 134: return "GBK";             // GB 2312 and its extension
    case 136: return "Big5";
    case 161: return "windows-1253";    // Greek
    case 162: return "windows-1254";    // Turkish
    case 163: return "windows-1258";    // Vietnamese
    case 177: return "windows-1255";    // Hebrew
    case 178: return "windows-1256";    // Arabic
    case 186: return "windows-1257";    // Baltic
    case 204: return "windows-1251";    // Cyrillic
    case 222: return "windows-874";     // Thai
    case 238: return "windows-1250";    // Central European
    case 255: return "IBM437";          // OEM
    case 2: return nullptr;             // symbol: the font's own table
    default: return "windows-1252";
    }
}

} // namespace

std::vector<detail::TextPiece> detail::decodeCharset(QByteArrayView bytes, int charset)
{
    std::vector<TextPiece> out;
    out.reserve(size_t(bytes.size()));
    const auto oneEach = [&](const QString& text) {
        for (QChar c : text)
            out.push_back({QString(c), 1});
    };
    const char* page = codePage(charset);
    if (!page) {
        oneEach(QString::fromLatin1(bytes));
        return out;
    }
    QStringDecoder decoder(page);
    if (!decoder.isValid() || qstrcmp(page, "windows-1252") == 0) {
        oneEach(ql::decodeWindows1252(bytes));
        return out;
    }
    // Byte by byte, so that each letter knows how many bytes it took (a double-byte letter moves
    // by the advances of both).
    int pending = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        ++pending;
        const QString piece = decoder.decode(bytes.sliced(i, 1));
        if (!piece.isEmpty()) {
            out.push_back({piece, pending});
            pending = 0;
        }
    }
    if (pending > 0) // a lead byte with nothing after it
        out.push_back({QString(QChar::ReplacementCharacter), pending});
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// JPEG, GIF, ICO

// Walks a JPEG's blocks and scans to its end-of-image mark; false when the data stops first.
// Phones and cameras write more after the mark (maker data, a video), which is not the picture.
bool jpegComplete(const uchar* p, qsizetype n)
{
    qsizetype pos = 2;
    while (true) {
        // Fill bytes and anything a writer left between blocks are skipped to the next mark.
        while (pos < n && p[pos] != 0xFF)
            ++pos;
        while (pos < n && p[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        const uchar marker = p[pos++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // marks without a length
        if (pos + 2 > n)
            return false;
        pos += (qsizetype(p[pos]) << 8) | p[pos + 1];
        if (pos > n)
            return false;
        if (marker != 0xDA)
            continue;
        // The coded data of a scan runs to the next mark that is neither a stuffed 0xFF 0x00
        // nor a restart.
        while (true) {
            const void* hit = memchr(p + pos, 0xFF, size_t(n - pos));
            if (!hit)
                return false;
            pos = reinterpret_cast<const uchar*>(hit) - p;
            if (pos + 1 >= n)
                return false;
            const uchar next = p[pos + 1];
            if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
                pos += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
}

QImage readJpeg(const QByteArray& bytes)
{
    // Qt hands back the decoded part of a cut file: a whole file reaches its end-of-image mark.
    if (!jpegComplete(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
        invalid("truncated JPEG");
    return readWithQt(bytes, "jpeg", Pictures::kMaxPixels);
}

// Walks the blocks of a GIF up to the end of its first frame, which is what is shown; false when
// the data stops first (what follows, further frames or the trailer, may be cut). `canvas` gets
// the area Qt's reader paints that frame on: the logical screen, the frame being moved inside
// it; a screen of no size, or one far larger than the frame, is replaced by the frame's reach.
bool gifFirstFrameComplete(const uchar* p, qsizetype n, qint64* canvas)
{
    qsizetype pos = 13;
    if (n < pos)
        return false;
    const qint64 screenW = le16(p + 6), screenH = le16(p + 8);
    auto skipTable = [&](uchar flags) {
        if (flags & 0x80)
            pos += 3 * (qsizetype(1) << ((flags & 7) + 1));
        return pos <= n;
    };
    auto skipSubBlocks = [&]() {
        while (true) {
            if (pos >= n)
                return false;
            const uchar size = p[pos++];
            if (size == 0)
                return true;
            pos += size;
        }
    };
    auto reach = [](qint64 screen, qint64 at, qint64 size) {
        if (screen <= 0)
            return at + size;
        return screen / 10 > size ? std::max(screen, at + size) : screen;
    };
    if (!skipTable(p[10]))
        return false;
    while (pos < n) {
        const uchar block = p[pos++];
        if (block == 0x21) {
            if (pos >= n)
                return false;
            ++pos; // label
            if (!skipSubBlocks())
                return false;
        } else if (block == 0x2C) {
            if (pos + 9 > n)
                return false;
            const uchar flags = p[pos + 8];
            *canvas = reach(screenW, le16(p + pos), le16(p + pos + 4)) * reach(screenH, le16(p + pos + 2), le16(p + pos + 6));
            pos += 9;
            if (!skipTable(flags))
                return false;
            if (pos >= n)
                return false;
            ++pos; // code size
            return skipSubBlocks();
        } else {
            return false; // the trailer before any frame, or an unknown block
        }
    }
    return false;
}

QImage readGif(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qint64 canvas = 0;
    if (!gifFirstFrameComplete(p, bytes.size(), &canvas))
        invalid("truncated GIF");
    if (canvas > Pictures::kMaxPixels)
        invalid("GIF larger than the limit");
    return readWithQt(bytes, "gif", Pictures::kMaxPixels);
}

// Checks one icon entry: its bitmap (colour and mask) or its embedded PNG lies whole in the entry.
bool iconEntryComplete(const uchar* e, qsizetype n)
{
    static const uchar kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::equal(kPng, kPng + 8, e)) {
        if (n < 33)
            return false;
        const qint64 w = (qint64(e[16]) << 24) | (e[17] << 16) | (e[18] << 8) | e[19];
        const qint64 h = (qint64(e[20]) << 24) | (e[21] << 16) | (e[22] << 8) | e[23];
        if (w <= 0 || h <= 0 || w > Pictures::kMaxPixels || h > Pictures::kMaxPixels || w * h > Pictures::kMaxPixels)
            return false;
        const QByteArrayView tail(reinterpret_cast<const char*>(e) + n - 12, 12);
        return tail.indexOf(QByteArrayView("IEND")) >= 0;
    }
    if (n < 40 || le32(e) < 40)
        return false;
    const qint64 w = les32(e + 4);
    const qint64 h = les32(e + 8) / 2; // colour bitmap and mask stacked
    const int bits = le16(e + 14);
    const quint32 used = le32(e + 32);
    if (w <= 0 || h <= 0 || w * h > Pictures::kMaxPixels)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    qint64 table = 0;
    if (bits <= 8)
        table = 4 * qint64(used ? std::min<quint32>(used, 256) : (1u << bits));
    const qint64 colour = ((w * bits + 31) / 32) * 4 * h;
    const qint64 mask = ((w + 31) / 32) * 4 * h;
    return qint64(le32(e)) + table + colour + mask <= n;
}

QImage readIco(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 6)
        invalid("truncated icon");
    const int count = le16(p + 4);
    if (count == 0 || 6 + qsizetype(count) * 16 > n)
        invalid("truncated icon");
    for (int i = 0; i < count; ++i) {
        const uchar* d = p + 6 + i * 16;
        const qint64 size = le32(d + 8);
        const qint64 offset = le32(d + 12);
        if (offset < 6 + qint64(count) * 16 || size == 0 || offset + size > n)
            invalid("truncated icon");
        if (!iconEntryComplete(p + offset, qsizetype(size)))
            invalid("damaged icon");
    }
    // The size of an entry is its bitmap's own: Qt's reader believes the directory, and some
    // writers put another size there.
    QByteArray fixed = bytes;
    auto* dir = reinterpret_cast<uchar*>(fixed.data()) + 6;
    for (int i = 0; i < count; ++i, dir += 16) {
        const uchar* e = p + le32(dir + 12);
        if (le32(dir + 8) >= 40 && e[0] != 0x89 && le32(e) >= 40) {
            const qint64 w = les32(e + 4), h = les32(e + 8) / 2;
            dir[0] = uchar(w < 256 ? w : 0);
            dir[1] = uchar(h < 256 ? h : 0);
        }
    }
    // Qt's reader gives the first entry; the picture of an icon is its largest one.
    QImage best;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        QBuffer buffer;
        buffer.setData(fixed);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        reader.setAutoDetectImageFormat(false);
        if (!reader.jumpToImage(i))
            continue;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const int bits = le16(p + 6 + i * 16 + 6);
        const qint64 area = qint64(image.width()) * image.height();
        const qint64 bestArea = qint64(best.width()) * best.height();
        if (best.isNull() || area > bestArea || (area == bestArea && bits > bestBits)) {
            best = image;
            bestBits = bits;
        }
    }
    return best;
}

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void Pictures::configureImageLimits()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

namespace {

// The first bytes of a file: enough for every header the loader checks before reading the rest.
constexpr qint64 kHeadBytes = 64 * 1024;

// The picture size a file's head announces, in pixels; 0 when the head does not say.
qint64 declaredPixels(const QByteArray& head, Kind kind)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qsizetype n = head.size();
    switch (kind) {
    case Kind::Bmp:
        if (n >= 26 && le32(p + 14) == 12)
            return qint64(std::abs(les16(p + 18))) * std::abs(les16(p + 20));
        if (n >= 26 + 4)
            return std::abs(qint64(les32(p + 18))) * std::abs(qint64(les32(p + 22)));
        return 0;
    case Kind::Gif:
        // The screen is the least Qt's reader paints on.
        return qint64(le16(p + 6)) * le16(p + 8);
    case Kind::Jpeg:
        // The frame block, found among the blocks that precede it in the head.
        for (qsizetype pos = 2; pos + 9 <= n;) {
            if (p[pos] != 0xFF)
                return 0;
            const uchar marker = p[pos + 1];
            if (marker == 0xFF) {
                ++pos;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return qint64((p[pos + 5] << 8) | p[pos + 6]) * ((p[pos + 7] << 8) | p[pos + 8]);
            if (marker == 0xDA || marker == 0xD9)
                return 0;
            pos += 2 + ((qsizetype(p[pos + 2]) << 8) | p[pos + 3]);
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

namespace {

// Opens a picture file for reading, after the checks every load makes: 53 missing, 75 not a
// plain file or unreadable, 481 larger than any picture we show.
void openPictureFile(QFile& file)
{
    const QString& nativePath = file.fileName();
    if (nativePath.isEmpty())
        raise(ErrFileNotFound, nativePath);
    const QFileInfo info(nativePath);
    if (!info.exists())
        raise(ErrFileNotFound, nativePath);
    if (!info.isFile())
        raise(ErrPathFileAccess, nativePath); // a folder, a pipe, a device
    if (info.size() > kMaxFileBytes)
        raise(ErrInvalidPicture, nativePath);
    if (!file.open(QIODevice::ReadOnly))
        raise(QFileInfo::exists(nativePath) ? ErrPathFileAccess : ErrFileNotFound, nativePath);
}

// Qt's readers whose files carry no mark of their own: they would take other files for theirs.
bool recognisedByContent(const QByteArray& format)
{
    return !format.isEmpty() && format != "tga" && format != "wbmp" && format != "xbm";
}

// A picture of any kind a reader recognises by content, its size checked before it is decoded.
QImage readAnyKind(QIODevice& device)
{
    Pictures::configureImageLimits();
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!recognisedByContent(reader.format()))
        invalid("not a picture");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > Pictures::kMaxPixels)
        invalid("picture larger than the limit");
    const QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > Pictures::kMaxPixels)
        invalid("damaged picture");
    return image;
}

} // namespace

namespace {

// Reads an open picture file. The head first: a file that is no picture (of ours, or with
// `anyKind` of Qt's readers), or announces one over the limit, is refused before the rest of it
// is read.
ViewPicture readOpenFile(QFile& file, bool anyKind, const ViewRequest& want)
{
    const QString what = file.fileName();
    QByteArray bytes = file.read(kHeadBytes);
    if (file.error() != QFileDevice::NoError)
        raise(ErrPathFileAccess, what);
    const Kind kind = kindOf(bytes);
    if (kind == Kind::Unknown && anyKind) {
        if (!file.seek(0))
            raise(ErrPathFileAccess, what);
        ViewPicture v;
        v.shown = readAnyKind(file);
        v.whole = v.shown.size();
        v.part = v.shown.rect();
        return v;
    }
    if (kind == Kind::Unknown || declaredPixels(bytes, kind) > Pictures::kMaxPixels)
        raise(ErrInvalidPicture, what);
    const qsizetype had = bytes.size();
    const qint64 size = file.size();
    if (size > kMaxFileBytes)
        raise(ErrInvalidPicture, what);
    if (size > had) {
        bytes.resize(qsizetype(size));
        const qint64 got = file.read(bytes.data() + had, size - had);
        if (got < 0)
            raise(ErrPathFileAccess, what);
        bytes.truncate(had + qsizetype(got)); // a file cut meanwhile: the decoder refuses what is left
    }
    return Pictures::decodeView(std::move(bytes), want);
}

// A view's share of a large JPEG: decoded at the frame's size (libjpeg scales while it decodes),
// or only the rows and columns a centred frame shows (pixel for pixel those of the whole). Null
// when the whole picture should be decoded instead: a small picture, one turned by its EXIF
// orientation (the reader clips and scales the stored picture, not the turned one), or a read
// that does not give what was asked.
QImage jpegShare(const QByteArray& bytes, const ViewRequest& want, QSize& whole, QRect& part)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    whole = reader.size();
    if (!whole.isValid() || whole.isEmpty() || qint64(whole.width()) * whole.height() > Pictures::kMaxPixels)
        return {};
    if (reader.transformation() != QImageIOHandler::TransformationNone || want.frame.isEmpty())
        return {};
    if (want.mode == ViewRequest::Scaled) {
        // Below twice the frame's size libjpeg cannot scale while decoding: nothing to gain.
        if (whole.width() < 2 * want.frame.width() || whole.height() < 2 * want.frame.height())
            return {};
        reader.setScaledSize(want.frame);
        part = QRect();
        QImage shown = reader.read();
        return shown.size() == want.frame ? shown : QImage();
    }
    // Centred: the frame's window on the picture, with a margin for the halves the layout rounds.
    const QRect all(QPoint(0, 0), whole);
    part = QRect(QPoint((whole.width() - want.frame.width()) / 2, (whole.height() - want.frame.height()) / 2), want.frame)
               .adjusted(-2, -2, 2, 2)
           & all;
    if (part == all)
        return {};
    reader.setClipRect(part);
    QImage shown = reader.read();
    return shown.size() == part.size() ? shown : QImage();
}

} // namespace

ViewPicture Pictures::decodeView(QByteArray bytes, const ViewRequest& want)
{
    configureImageLimits();
    ViewPicture v;
    if (want.mode != ViewRequest::Whole && kindOf(bytes) == Kind::Jpeg) {
        if (!jpegComplete(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
            invalid("truncated JPEG");
        v.shown = jpegShare(bytes, want, v.whole, v.part);
        if (!v.shown.isNull()) {
            v.source = std::move(bytes);
            return v;
        }
    }
    v.shown = decode(bytes);
    v.whole = v.shown.size();
    v.part = v.shown.rect();
    return v;
}

ViewPicture Pictures::loadView(const QString& nativePath, bool anyKind, const ViewRequest& want)
{
    QFile file(nativePath);
    openPictureFile(file);
    return readOpenFile(file, anyKind, want);
}

ViewPicture Pictures::loadOpenFileView(int fd, bool anyKind, const ViewRequest& want)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(ErrPathFileAccess);
    }
    return readOpenFile(file, anyKind, want);
}

QImage Pictures::load(const QString& nativePath)
{
    return loadView(nativePath, false, {}).shown;
}

QImage Pictures::loadAnyKind(const QString& nativePath)
{
    return loadView(nativePath, true, {}).shown;
}

QImage Pictures::loadOpenFile(int fd, bool anyKind)
{
    return loadOpenFileView(fd, anyKind, {}).shown;
}

QImage Pictures::decode(const QByteArray& bytes)
{
    configureImageLimits();
    QImage image;
    switch (kindOf(bytes)) {
    case Kind::Bmp:
        image = detail::readBmpFile(bytes, kMaxPixels);
        break;
    case Kind::Jpeg:
        image = readJpeg(bytes);
        break;
    case Kind::Gif:
        image = readGif(bytes);
        break;
    case Kind::Ico:
        image = readIco(bytes);
        break;
    case Kind::Wmf:
        return renderWmf(bytes);
    case Kind::Unknown:
        invalid(bytes.isEmpty() ? "empty file" : "not a picture");
    }
    if (image.isNull())
        invalid("damaged picture");
    return image;
}

namespace {

// Hands what Qt's image writer writes straight to the file being replaced, a chunk at a time,
// so that a large picture is never held twice in memory. A failed write is kept, not thrown
// through Qt's code, and thrown again once the writer has given up.
class ChunkDevice : public QIODevice {
public:
    explicit ChunkDevice(const ChunkWriter& write) : write_(write) { open(QIODevice::WriteOnly); }
    void rethrow() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failure_)
            return -1;
        try {
            write_(data, qsizetype(size));
        } catch (...) {
            failure_ = std::current_exception();
            return -1;
        }
        return size;
    }

private:
    const ChunkWriter& write_;
    std::exception_ptr failure_;
};

} // namespace

void Pictures::saveBmp(const QImage& picture, const QString& nativePath, const QColor& background)
{
    if (picture.isNull())
        raise(ErrInvalidPicture);
    // Always 24 bits a pixel at 96 dpi, whatever the picture came from: Qt's writer writes
    // exactly that for an opaque picture of 32-bit pixels.
    QImage pixels;
    if (picture.hasAlphaChannel()) {
        // The format has no transparency: what shows through is the background, never the
        // colour hidden under a transparent pixel.
        pixels = QImage(picture.size(), QImage::Format_RGB32);
        if (pixels.isNull())
            raise(ErrOutOfMemory);
        pixels.fill(background.rgb());
        QPainter painter(&pixels);
        painter.drawImage(0, 0, picture);
    } else {
        pixels = picture.convertToFormat(QImage::Format_RGB32);
    }
    if (pixels.isNull())
        raise(ErrOutOfMemory);
    pixels.setDotsPerMeterX(3780);
    pixels.setDotsPerMeterY(3780);
    const qint64 stride = ((qint64(pixels.width()) * 24 + 31) / 32) * 4;
    if (54 + stride * pixels.height() > qint64(0xFFFFFFFFu))
        raise(ErrInvalidPicture);

    // Written beside the target and renamed over the name at the end: a failed save leaves what
    // was there before untouched, and a link at the name is replaced, never written through.
    replaceFile(nativePath, [&](const ChunkWriter& write) {
        ChunkDevice device(write);
        QImageWriter writer(&device, "bmp");
        const bool written = writer.write(pixels);
        device.rethrow();
        if (!written)
            raise(ErrPathFileAccess);
    });
}

void Pictures::clearClipboard()
{
    if (!hasGuiApplication())
        raise(ErrCallRefused);
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void Pictures::setClipboardImage(const QImage& picture)
{
    if (picture.isNull())
        raise(ErrInvalidPicture);
    if (!hasGuiApplication())
        raise(ErrCallRefused);
    QGuiApplication::clipboard()->setImage(picture, QClipboard::Clipboard);
}

} // namespace ql
