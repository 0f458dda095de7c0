#include "platform/pictures.h"

#include "platform/errors.h"
#include "platform/filesystem.h"
#include "platform/picture_internals.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <array>
#include <mutex>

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
};

enum : quint32 { BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitfields = 3 };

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
    } else if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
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
    if (!(comp == BmpRgb || (comp == BmpRle4 && bits == 4) || (comp == BmpRle8 && bits == 8)
          || (comp == BmpBitfields && (bits == 16 || bits == 32))))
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
    if (infoSize == 40 && comp == BmpBitfields)
        afterTable = std::max<qsizetype>(afterTable, 14 + 40 + 12);
    out.pixelStart = std::max<qsizetype>(afterTable, qsizetype(offBits));
    return out.headerEnd + qsizetype(out.colours) * out.colourBytes <= n;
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
        if (x < w && y < h)
            image.scanLine(int(h - 1 - y))[x] = index;
        ++x;
    };
    while (true) {
        if (pos + 2 > n)
            return {}; // no end-of-bitmap mark: truncated
        const uchar count = p[pos];
        const uchar value = p[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < w; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return image;
        } else if (value == 2) { // move
            if (pos + 2 > n)
                return {};
            x += p[pos];
            y += p[pos + 1];
            pos += 2;
        } else { // a literal run
            qsizetype bytes = four ? (value + 1) / 2 : value;
            bytes += bytes & 1;
            if (pos + bytes > n)
                return {};
            for (int i = 0; i < value && x < w; ++i) {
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
    return readWithQt(file, "bmp", maxPixels, false);
}

QImage detail::readPackedDib(const uchar* dib, qsizetype length, bool paletteIndices, qint64 maxPixels)
{
    if (length < 12)
        return {};
    const quint32 infoSize = le32(dib);
    if (infoSize != 12 && infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124)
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

QString detail::decodeWindows1252(QByteArrayView bytes)
{
    static constexpr std::array<char16_t, 32> k80 = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(k80[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// JPEG, GIF, ICO

QImage readJpeg(const QByteArray& bytes)
{
    // Qt hands back the decoded part of a cut file: a whole file ends with its end-of-image mark
    // (some writers pad it with zeros).
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    if (end < 4 || uchar(bytes[end - 2]) != 0xFF || uchar(bytes[end - 1]) != 0xD9)
        invalid("truncated JPEG");
    return readWithQt(bytes, "jpeg", Pictures::kMaxPixels);
}

// Walks the blocks of a GIF up to its trailer; false when the data stops first. `canvas` gets
// the largest area the frames can be painted on: the logical screen grown to hold every frame.
bool gifComplete(const uchar* p, qsizetype n, qint64* canvas)
{
    qsizetype pos = 13;
    if (n < pos)
        return false;
    qint64 right = le16(p + 6), bottom = le16(p + 8);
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
    if (!skipTable(p[10]))
        return false;
    bool image = false;
    while (pos < n) {
        const uchar block = p[pos++];
        if (block == 0x3B)
            return image;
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
            right = std::max<qint64>(right, qint64(le16(p + pos)) + le16(p + pos + 4));
            bottom = std::max<qint64>(bottom, qint64(le16(p + pos + 2)) + le16(p + pos + 6));
            *canvas = right * bottom;
            pos += 9;
            if (!skipTable(flags))
                return false;
            if (pos >= n)
                return false;
            ++pos; // code size
            if (!skipSubBlocks())
                return false;
            image = true;
        } else {
            return false;
        }
    }
    return false;
}

QImage readGif(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qint64 canvas = 0;
    if (!gifComplete(p, bytes.size(), &canvas))
        invalid("truncated GIF");
    // Qt's reader paints every frame on a canvas that holds the logical screen and every frame
    // where it is placed, which its size() does not report (that is the first frame's); the
    // check above measured that canvas.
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
    // Qt's reader gives the first entry; the picture of an icon is its largest one.
    QImage best;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        QBuffer buffer;
        buffer.setData(bytes);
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

QImage Pictures::load(const QString& nativePath)
{
    if (nativePath.isEmpty())
        raise(ErrFileNotFound, nativePath);
    const QFileInfo info(nativePath);
    if (!info.exists())
        raise(ErrFileNotFound, nativePath);
    if (!info.isFile())
        raise(ErrPathFileAccess, nativePath); // a folder, a pipe, a device
    if (info.size() > kMaxFileBytes)
        raise(ErrInvalidPicture, nativePath);
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        raise(QFileInfo::exists(nativePath) ? ErrPathFileAccess : ErrFileNotFound, nativePath);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(ErrPathFileAccess, nativePath);
    if (bytes.size() > kMaxFileBytes)
        raise(ErrInvalidPicture, nativePath);
    return decode(bytes);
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

void Pictures::saveBmp(const QImage& picture, const QString& nativePath, const QColor& background)
{
    if (picture.isNull())
        raise(ErrInvalidPicture);
    QImage pixels;
    if (picture.hasAlphaChannel()) {
        // The format has no transparency: what shows through is the background, never the
        // colour hidden under a transparent pixel.
        QImage canvas(picture.size(), QImage::Format_RGB32);
        if (canvas.isNull())
            raise(ErrOutOfMemory);
        canvas.fill(background.rgb());
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
        painter.end();
        pixels = canvas.convertToFormat(QImage::Format_BGR888);
    } else {
        pixels = picture.convertToFormat(QImage::Format_BGR888);
    }
    if (pixels.isNull())
        raise(ErrOutOfMemory);

    const qint64 width = pixels.width();
    const qint64 height = pixels.height();
    const qint64 stride = ((width * 24 + 31) / 32) * 4;
    const qint64 imageBytes = stride * height;
    if (54 + imageBytes > qint64(0xFFFFFFFFu))
        raise(ErrInvalidPicture);

    QByteArray header(54, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    auto put16 = [h](int at, quint32 v) { h[at] = uchar(v); h[at + 1] = uchar(v >> 8); };
    auto put32 = [h](int at, quint32 v) { for (int i = 0; i < 4; ++i) h[at + i] = uchar(v >> (8 * i)); };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, quint32(54 + imageBytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, quint32(imageBytes));
    put32(38, 3780); // 96 dpi
    put32(42, 3780);

    // Written beside the target and renamed over the name at the end: a failed save leaves what
    // was there before untouched, and a link at the name is replaced, never written through.
    replaceFile(nativePath, [&](const ChunkWriter& write) {
        write(header.constData(), header.size());
        QByteArray row(stride, '\0');
        for (qint64 y = height - 1; y >= 0; --y) {
            memcpy(row.data(), pixels.constScanLine(int(y)), size_t(width * 3));
            write(row.constData(), row.size());
        }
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
