// Pictures: the five kinds load (content decides), damaged or oversized files fail with 481 and
// never crash or hang, the metafile player draws what the records say, the BMP saver composites
// transparency and never damages an existing file, and the clipboard is the system's.
#include "platform/errors.h"
#include "platform/picture_internals.h"
#include "platform/msgbox.h"
#include "platform/pictures.h"
#include "platform/textcodec.h"
#include "platform/services.h"
#include "support/peak_memory.h"
#include "support/photo.h"
#include "support/unprivileged.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace ql;

namespace {

// Time limits on decoding are taken on the processor time of the process (worker threads of a
// fill included): the wall clock of a machine shared with other builds measures the machine, and
// failed runs that nothing was wrong with.
qint64 processorMs()
{
    // Adds whole seconds and nanoseconds as milliseconds. Only the difference of two calls is
    // used, taken around a single decode.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// -- byte helpers -------------------------------------------------------------------------------

void put16(QByteArray& b, int v)
{
    // Writes the low 16 bits, low byte first, the byte order of every field in these formats.
    // Negative values come out in two's complement, so put16(b, -600) appends A8 FD, the word
    // 0xFDA8.
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Four bytes, least significant first: put32(b, 40) appends 28 00 00 00, the size field of a
// 40-byte info header.
void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// A colour as a metafile stores it: red, green, blue, then a zero byte. Red is therefore the low
// byte of the little-endian word, and alpha is dropped.
void putColour(QByteArray& b, QRgb c)
{
    b.append(char(qRed(c)));
    b.append(char(qGreen(c)));
    b.append(char(qBlue(c)));
    b.append('\0');
}

// Runs the statement under resumeNext and hands back the number it yields. The tests read 0 as
// success and any other value as the error the statement raised, so each expected failure is
// checked by value and not by catching.
int errorOf(const std::function<void()>& statement)
{
    return resumeNext(statement);
}
// Decodes bytes held in memory, with no file name to go by, so only the content can decide the
// kind. The decoded picture itself is discarded.
int decodeError(const QByteArray& bytes)
{
    return errorOf([&] { Pictures::decode(bytes); });
}

// Lets Qt's own writer produce reference files of a format. A negative quality keeps the writer's
// default, and the quality only matters to lossy formats such as JPEG.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// True only when the file opened and every byte went out; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// Gives an empty array when the file cannot be opened, so a comparison against expected bytes then
// fails instead of throwing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares the three colour channels only, each within the tolerance, and ignores alpha. That lets
// the opaque constants below match pixels read from any format. A tolerance of 0 asks for exact
// colours.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Opaque ARGB constants. QImage::pixel reports alpha 255 for formats without alpha, so these
// compare equal to pixels read from RGB32 pictures.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// The reference picture: left half red, right half blue.
QImage halves(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    // Always drawn in RGB32 and converted at the end, so an indexed target ends up with a table of
    // just the two colours. With an odd width the red half is the narrower one: for w = 5 only
    // columns 0 and 1 are red.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBlue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, kRed);
    return image.convertToFormat(format);
}

// -- file makers --------------------------------------------------------------------------------

// A run-length BMP (8 or 4 bits a pixel, colours red and blue) of the given codes.
QByteArray rleFile(bool four, int w, int h, const QByteArray& bits)
{
    // The 40-byte info header: its size, width, height, one plane, the bit count, the compression
    // (BMP code 1 is RLE8, 2 is RLE4), the byte size of the codes, two resolutions left at zero,
    // two colours used, and none marked as required.
    QByteArray info;
    put32(info, 40);
    put32(info, quint32(w));
    put32(info, quint32(h));
    put16(info, 1);
    put16(info, four ? 4 : 8);
    put32(info, four ? 2 : 1);
    put32(info, quint32(bits.size()));
    put32(info, 0);
    put32(info, 0);
    put32(info, 2);
    put32(info, 0);
    const QByteArray palette = QByteArray::fromHex("0000FF00" "FF000000"); // red, blue (B, G, R, 0)
    // The 14-byte file header: signature, total size, reserved word, and the offset of the codes.
    // The codes start right after the headers and the eight palette bytes, at 14 + 40 + 8 = 62.
    QByteArray file("BM");
    put32(file, quint32(14 + info.size() + palette.size() + bits.size()));
    put32(file, 0);
    put32(file, quint32(14 + info.size() + palette.size()));
    return file + info + palette + bits;
}

// A BMP of the halves picture drawn as run-length codes (with literal runs, and a move in RLE8).
QByteArray rleBmp(bool four, int declaredW = 16, int declaredH = 8)
{
    // Each row codes 16 pixels as four red, four red, then eight blue, so a correct decoder gives
    // the halves picture. The declared size may be made larger than the codes cover, and the codes
    // then end long before the picture is filled.
    QByteArray bits;
    for (int row = 0; row < 8; ++row) {
        if (four) {
            bits += QByteArray::fromHex("0400");          // 4 red
            bits += QByteArray::fromHex("00040000");      // literal: 4 red
            bits += QByteArray::fromHex("0811");          // 8 blue
        } else {
            bits += QByteArray::fromHex("000400000000");  // literal: 4 red
            bits += QByteArray::fromHex("00020400");      // move 4 on: skipped pixels are colour 0, red
            bits += QByteArray::fromHex("0801");          // 8 blue
        }
        bits += QByteArray::fromHex("0000"); // end of line
    }
    // The end-of-bitmap code. The row that drops the last two bytes removes exactly this mark.
    bits += QByteArray::fromHex("0001"); // end of bitmap
    return rleFile(four, declaredW, declaredH, bits);
}

// A 4 × 2 run-length BMP drawn by the given codes.
QByteArray rleFile(bool four, const QByteArray& codesHex)
{
    // Used by the damaged-file rows. The hex codes are drawn on a 4 × 2 picture, small enough that
    // a few codes overstep its rows or its top.
    return rleFile(four, 4, 2, QByteArray::fromHex(codesHex));
}

QByteArray topDownBmp()
{
    // Starts from Qt's bottom-up 24-bit file of 16 × 8 pixels. The pixel offset is read from byte
    // 10 of the file header.
    QByteArray bmp = encoded(halves(16, 8), "bmp");
    // Flip the rows and make the height negative.
    const int off = int(detail::le32(reinterpret_cast<const uchar*>(bmp.constData()) + 10));
    // Rows of 24-bit pixels are padded to four bytes: (16 × 24 + 31) / 32 × 4 = 48 bytes, which
    // leaves no padding at this width.
    const int stride = ((16 * 24 + 31) / 32) * 4;
    QByteArray rows = bmp.mid(off);
    QByteArray flipped;
    // Copying rows from the last to the first turns the bottom-up order into top-down, so the
    // picture a reader shows stays the same.
    for (int y = 7; y >= 0; --y)
        flipped += rows.mid(y * stride, stride);
    QByteArray out = bmp.left(off) + flipped;
    // Byte 22 is the info header's height field (14 + 8). A negative height is how BMP marks rows
    // stored top-down.
    const qint32 h = -8;
    memcpy(out.data() + 22, &h, 4);
    return out;
}

// The header of a GIF with a four-colour table: red, blue, green, white.
QByteArray gifHeader(int screenW, int screenH)
{
    // Packed byte 0xF1: the top bit says a global table follows, then colour-resolution bits, and
    // size field 1 means 2^(1+1) = 4 entries. Background index 0 and no aspect ratio follow.
    // Header and table together are 13 + 12 = 25 bytes, which is where the first block starts; the
    // damaged-file rows rely on that offset.
    QByteArray gif("GIF89a");
    put16(gif, screenW);
    put16(gif, screenH);
    gif.append(char(0xF1)).append('\0').append('\0');
    // Colours go in table order, so index 0 is red, 1 blue, 2 green and 3 white.
    for (QRgb c : {kRed, kBlue, kGreen, kWhite})
        gif.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    return gif;
}

// One frame of a GIF (descriptor and data), written with a clear code before every two pixels so
// that codes stay 3 bits wide; `declaredW` and `declaredH` override the size in its descriptor.
QByteArray gifFrame(int left, int top, int w, int h, const std::function<int(int, int)>& index, int declaredW = -1,
                    int declaredH = -1)
{
    QByteArray gif;
    // Image separator, position, size, then a zero packed byte: no local table and no interlacing,
    // so the global table applies.
    gif.append(char(0x2C));
    put16(gif, left);
    put16(gif, top);
    put16(gif, declaredW < 0 ? w : declaredW);
    put16(gif, declaredH < 0 ? h : declaredH);
    gif.append('\0');
    // With a minimum code size of 2, the clear code is 4, the end code is 5, and codes start 3
    // bits wide.
    gif.append(char(2)); // minimum code size
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    // Packs each 3-bit code above the bits still pending and flushes whole bytes from the low end,
    // which is GIF's LZW bit order. For example, clear 4 then index 1 gives acc = 4 | 1 << 3 = 12
    // with 6 bits pending and no byte written yet.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // After a clear, the first code adds no table entry and the second adds entry 6.
            // Clearing again before a third code keeps the next entry from ever reaching 8, the
            // point where the width would grow to 4 bits.
            if (n++ % 2 == 0)
                put(4);
            put(index(x, y));
        }
    // The end code, then any partial byte; its unused high bits stay zero.
    put(5);
    if (bits > 0)
        data.append(char(acc & 0xFF));
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length. The zero-length
    // block appended after them ends the frame.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif += block;
    }
    gif.append('\0');
    return gif;
}

QByteArray makeGif(int w, int h, const std::function<int(int, int)>& index, int declaredW = -1, int declaredH = -1)
{
    // The declared size goes to both the logical screen and the frame descriptor, while the data
    // still codes only w × h pixels. The final 0x3B is the trailer.
    const int dw = declaredW < 0 ? w : declaredW;
    const int dh = declaredH < 0 ? h : declaredH;
    return gifHeader(dw, dh) + gifFrame(0, 0, w, h, index, dw, dh) + char(0x3B);
}

// Index 0 (red) on the left eight columns and index 1 (blue) on the right, matching halves(16, 8).
QByteArray halvesGif() { return makeGif(16, 8, [](int x, int) { return x < 8 ? 0 : 1; }); }

// An icon of 32-bit entries (colour bitmap and an all-opaque mask); `declaredW` overrides the
// width written in the first entry's bitmap header.
QByteArray makeIco(const QList<QImage>& images, int declaredW = -1)
{
    // Directory header: reserved word, type 1 for an icon, and the entry count. Image data starts
    // after the header and one 16-byte entry per image; for two images that is at 6 + 32 = 38.
    QByteArray dir, data;
    put16(dir, 0);
    put16(dir, 1);
    put16(dir, int(images.size()));
    int offset = 6 + 16 * int(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QImage img = images[i].convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        QByteArray entry;
        put32(entry, 40);
        // Icon bitmaps carry no file header. The height is doubled because the colour rows are
        // followed by the mask rows.
        put32(entry, quint32(i == 0 && declaredW > 0 ? declaredW : w));
        put32(entry, quint32(h * 2));
        put16(entry, 1);
        put16(entry, 32);
        put32(entry, 0);
        put32(entry, 0);
        put32(entry, 0);
        put32(entry, 0);
        put32(entry, 0);
        put32(entry, 0);
        // Colour rows go bottom-up, four bytes a pixel in B, G, R, A order.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = img.pixel(x, y);
                entry.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(qAlpha(c)));
            }
        // The AND mask: one bit a pixel, rows padded to four bytes, all zero so every pixel stays
        // opaque. For 16 × 16 that is 4 × 16 = 64 bytes, making the whole entry 40 + 1024 + 64 =
        // 1128 bytes.
        entry += QByteArray(((w + 31) / 32) * 4 * h, '\0');
        // Directory entry: width and height bytes (0 stands for 256), a zero palette count, a
        // reserved byte, planes, bit count, the entry's byte size, and its offset from the start
        // of the file.
        dir.append(char(w >= 256 ? 0 : w)).append(char(h >= 256 ? 0 : h)).append('\0').append('\0');
        put16(dir, 1);
        put16(dir, 32);
        put32(dir, quint32(entry.size()));
        put32(dir, quint32(offset));
        offset += int(entry.size());
        data += entry;
    }
    return dir + data;
}

QImage solid(int w, int h, QRgb c)
{
    // An ARGB32 picture filled with c, alpha included.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

// Puts an APP1 block with one orientation tag right after the start-of-image mark.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    // A little-endian TIFF header whose first directory starts at byte 8. That directory holds one
    // entry: tag 0x0112, type SHORT, count 1, with the value in the first two bytes of the value
    // field. A zero link ends the chain. The block is 4 + 4 + 2 + 12 + 4 = 26 bytes.
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    put16(tiff, 1);      // one entry
    put16(tiff, 0x0112); // orientation
    put16(tiff, 3);      // SHORT
    put32(tiff, 1);
    put16(tiff, orientation);
    put16(tiff, 0);
    put32(tiff, 0);
    QByteArray app1 = QByteArray::fromHex("FFE1");
    // The APP1 length counts its own two bytes, the six bytes of the Exif name and the TIFF block:
    // 2 + 6 + 26 = 34. It is written big-endian, as JPEG marker lengths are.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1 += QByteArray("Exif\0\0", 6) + tiff;
    // Inserted right after the FF D8 start mark, so it is the first marker a reader meets.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Rewrites the frame size in a JPEG's start-of-frame block.
QByteArray withJpegSize(QByteArray jpeg, int w, int h)
{
    // Finds the first baseline (C0) or progressive (C2) start-of-frame marker. After FF Cx come
    // the length (2 bytes) and the precision (1 byte), then height and width as big-endian words
    // at offsets 5 and 7. The loop bound keeps offset 8 inside the array. With no such marker the
    // result is empty.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(h >> 8);
            jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8);
            jpeg[i + 8] = char(w & 0xFF);
            return jpeg;
        }
    }
    return {};
}

// Channel masks of a true-colour BMP.
struct Masks {
    // Each field is a bit mask over a 16- or 32-bit pixel; zero means the channel is absent.
    quint32 r = 0, g = 0, b = 0, a = 0;
};

// A 5 × 1 BMP of 16 or 32 bits a pixel whose channels are packed by `m`: white, red, green, blue
// (all opaque), then every channel at the top bit of its mask alone (its middle value). The
// masks go after a 40-byte header (compression 3, or 6 with alpha) or inside a larger one.
QByteArray maskedBmp(int bits, const Masks& m, int headerSize, quint32 compression = 3)
{
    // The highest set bit of a mask, or 0 for an empty mask: top(0x7C00) = 1 << (31 − 17) =
    // 0x4000.
    const auto top = [](quint32 mask) { return mask ? quint32(1) << (31 - qCountLeadingZeroBits(mask)) : 0u; };
    const quint32 pixels[5] = {m.r | m.g | m.b | m.a, m.r | m.a, m.g | m.a, m.b | m.a,
                               top(m.r) | top(m.g) | top(m.b) | top(m.a)};
    QByteArray rows;
    for (quint32 v : pixels) {
        if (bits == 16)
            put16(rows, int(v));
        else
            put32(rows, v);
    }
    // A row of five 16-bit pixels is 10 bytes and is padded to 12; five 32-bit pixels are already
    // 20 bytes.
    while (rows.size() % 4)
        rows.append('\0');
    QByteArray info;
    // Header for 5 × 1 pixels with the chosen bit count and compression. 2835 pixels a metre is
    // about 72 dots an inch.
    put32(info, quint32(headerSize));
    put32(info, 5);
    put32(info, 1);
    put16(info, 1);
    put16(info, bits);
    put32(info, compression);
    put32(info, quint32(rows.size()));
    put32(info, 2835);
    put32(info, 2835);
    put32(info, 0);
    put32(info, 0);
    QByteArray masks;
    put32(masks, m.r);
    put32(masks, m.g);
    put32(masks, m.b);
    // An alpha mask is written when the header is larger than 40 bytes, or with compression 6, the
    // form that reads four masks after a 40-byte header.
    if (headerSize > 40 || compression == 6)
        put32(masks, m.a);
    // A larger header holds the masks from byte 40 onward, then zeros up to its declared size. For
    // 56 bytes that is exactly 40 + 16; for 124 bytes it adds 68 zero bytes. In both cases nothing
    // is left to follow the header.
    if (headerSize > 40) {
        info += masks;
        info += QByteArray(headerSize - info.size(), '\0');
        masks.clear();
    } else if (compression == 0) {
        masks.clear();
    }
    QByteArray file("BM");
    // Pixels start right after the file header, the info header and any trailing masks.
    const int offset = 14 + int(info.size() + masks.size());
    put32(file, quint32(offset + rows.size()));
    put32(file, 0);
    put32(file, quint32(offset));
    return file + info + masks + rows;
}

// What a channel of `mask` holding `value` (already shifted down) reads as on 0..255.
int scaled(quint32 mask, quint64 value)
{
    // Expands a channel value to 0..255 with rounding. For mask 0x7C00, full = 0x7C00 >> 10 = 31,
    // and value 16 reads (16 × 255 + 15) / 31 = 132.
    if (!mask)
        return 0;
    const quint64 full = (quint64(mask) >> qCountTrailingZeroBits(mask));
    return int((value * 255 + full / 2) / full);
}

// The five pixels maskedBmp writes, as they must read.
QList<QRgb> maskedBmpColours(const Masks& m)
{
    // The channel's top bit, shifted down to the channel's own bits. For 0x07E0 that is 1 << (31 −
    // 21 − 5) = 32, which scales to (32 × 255 + 31) / 63 = 130.
    const auto mid = [](quint32 mask) {
        return mask ? scaled(mask, quint64(1) << (31 - qCountLeadingZeroBits(mask) - qCountTrailingZeroBits(mask))) : 0;
    };
    // Without an alpha mask every pixel reads fully opaque.
    const int alpha = m.a ? mid(m.a) : 255;
    // White sets every bit. Each single-channel pixel reads 255 in its own channel only when that
    // mask exists, and 0 in the others. The last pixel holds the middle values.
    return {qRgba(255, 255, 255, 255), qRgba(m.r ? 255 : 0, 0, 0, 255), qRgba(0, m.g ? 255 : 0, 0, 255),
            qRgba(0, 0, m.b ? 255 : 0, 255), qRgba(mid(m.r), mid(m.g), mid(m.b), alpha)};
}


// A packed bitmap (info header, colours, bottom-up rows) of 24 or 8 bits a pixel.
QByteArray packedDib(const QImage& source, int bits = 24)
{
    // Converted to RGB32 first, so any input format is read the same way. For 8 bits, the palette
    // collects each distinct colour in the order first seen, and each pixel becomes one index
    // byte.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    QList<QRgb> palette;
    if (bits == 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(img.pixel(x, y)))
                    palette.append(img.pixel(x, y));
    }
    QByteArray dib;
    put32(dib, 40);
    put32(dib, quint32(w));
    put32(dib, quint32(h));
    put16(dib, 1);
    put16(dib, bits);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    // Colours used: the palette size, which is 0 for 24 bits.
    put32(dib, quint32(palette.size()));
    put32(dib, 0);
    for (QRgb c : palette)
        dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    // Rows are padded to four bytes: 8 pixels at 24 bits give 24 bytes, and 4 pixels at 8 bits
    // give 4.
    const int stride = ((w * bits + 31) / 32) * 4;
    // Packed bitmaps store rows bottom-up, so the last picture row is written first.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            if (bits == 8)
                row.append(char(palette.indexOf(c)));
            else
                row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        dib += row;
    }
    return dib;
}

// A device bitmap as the old bitmap records carry it: 24 bits a pixel, or one bit when `mono`
// (set bits where the picture is blue).
QByteArray deviceBitmap(const QImage& source, bool mono = false)
{
    // The 10-byte header of the old bitmap records: type 0, width, height, bytes a row, one plane
    // and the bit count.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int bits = mono ? 1 : 24;
    // Rows are padded to two bytes, not four: 4 pixels at 24 bits give ((96 + 15) / 16) × 2 = 12
    // bytes, and 8 pixels at one bit give 2.
    const int stride = ((w * bits + 15) / 16) * 2;
    QByteArray b;
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    put16(b, stride);
    b.append(char(1)).append(char(bits));
    // Rows are written top-down, unlike in packed bitmaps.
    for (int y = 0; y < h; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            if (mono) {
                // Bit 7 of each byte is the leftmost pixel. Only pure blue sets its bit; every
                // other colour leaves 0.
                if (c == kBlue)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                row[x * 3] = char(qBlue(c));
                row[x * 3 + 1] = char(qGreen(c));
                row[x * 3 + 2] = char(qRed(c));
            }
        }
        b += row;
    }
    return b;
}

// A run-length bitmap of any declared size whose runs end at once (the rest is colour 0).
QByteArray rleDib(int w, int h)
{
    // Compression 1 (RLE8), two bytes of codes and one colour. The only code is the end-of-bitmap
    // mark, so no pixel is coded at any declared size.
    QByteArray dib;
    put32(dib, 40);
    put32(dib, quint32(w));
    put32(dib, quint32(h));
    put16(dib, 1);
    put16(dib, 8);
    put32(dib, 1);
    put32(dib, 2);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 1);
    put32(dib, 0);
    dib += QByteArray::fromHex("00FF0000"); // green
    dib += QByteArray::fromHex("0001");
    return dib;
}

// A metafile written record by record.
class Wmf {
public:
    // Each record is its size in 16-bit words, the function word, then the parameters padded to
    // whole words: 3 + params / 2. A rectangle's four words make a 7-word record. The largest size
    // so far feeds the header's maximum-record field.
    Wmf& add(quint16 function, QByteArray params)
    {
        if (params.size() % 2)
            params.append('\0');
        put32(records_, quint32(3 + params.size() / 2));
        put16(records_, function);
        records_ += params;
        maxRecord_ = std::max<quint32>(maxRecord_, quint32(3 + params.size() / 2));
        return *this;
    }
    // Words go in the order given. For most records that is the reverse of the drawing call's
    // arguments, as the helpers below show.
    Wmf& add(quint16 function, std::initializer_list<int> words)
    {
        QByteArray p;
        for (int w : words)
            put16(p, w);
        return add(function, p);
    }
    // A record with a raw size field (for damaged files).
    Wmf& rawRecord(quint32 sizeWords, quint16 function, const QByteArray& params)
    {
        // Writes the size exactly as given, with no padding and no update of the maximum record
        // size, so the size field can disagree with the bytes that follow.
        put32(records_, sizeWords);
        put16(records_, function);
        records_ += params;
        return *this;
    }

    // Points are stored y first, x second; the helpers take x, y.
    Wmf& windowOrg(int x, int y) { return add(0x020B, {y, x}); }
    Wmf& windowExt(int x, int y) { return add(0x020C, {y, x}); }
    Wmf& mapMode(int m) { return add(0x0103, {m}); }
    Wmf& bkMode(int m) { return add(0x0102, {m}); }
    Wmf& bkColour(QRgb c) { QByteArray p; putColour(p, c); return add(0x0201, p); }
    Wmf& textColour(QRgb c) { QByteArray p; putColour(p, c); return add(0x0209, p); }
    Wmf& textAlign(int a) { return add(0x012E, {a}); }
    Wmf& fillMode(int m) { return add(0x0106, {m}); }
    Wmf& saveDC() { return add(0x001E, QByteArray()); }
    // The default −1 goes back to the last save. A positive value picks a saved level by number,
    // as the absolute-level drawing row uses.
    Wmf& restoreDC(int n = -1) { return add(0x0127, {n}); }
    Wmf& intersectClip(int l, int t, int r, int b) { return add(0x0416, {b, r, t, l}); }
    Wmf& excludeClip(int l, int t, int r, int b) { return add(0x0415, {b, r, t, l}); }
    // Style, width as a point whose y word is 0, then the colour. Style 5 draws nothing; the fill
    // helpers use it to paint shapes without an outline.
    Wmf& pen(int style, int width, QRgb c)
    {
        QByteArray p;
        put16(p, style);
        put16(p, width);
        put16(p, 0);
        putColour(p, c);
        return add(0x02FA, p);
    }
    // Style (the drawing rows use 0 for solid, 1 for null and 2 for hatched), colour, and the
    // hatch index read with style 2.
    Wmf& brush(int style, QRgb c, int hatch = 0)
    {
        QByteArray p;
        put16(p, style);
        putColour(p, c);
        put16(p, hatch);
        return add(0x02FC, p);
    }
    // A 16-bit logical font: height, width, escapement, orientation and weight words, then eight
    // single bytes. The fourth of those bytes, byte 13 of the parameters, is the character set,
    // followed by the face name and a zero. A negative height asks for that character height in
    // logical units.
    Wmf& font(int height, const QByteArray& face = "DejaVu Sans", int weight = 400, int charset = 0)
    {
        QByteArray p;
        put16(p, height);
        put16(p, 0);
        put16(p, 0);
        put16(p, 0);
        put16(p, weight);
        p += QByteArray(8, '\0');
        p[13] = char(charset);
        p += face;
        p.append('\0');
        return add(0x02FB, p);
    }
    // Both take an index into the object table. The object-reuse rows show that each new pen,
    // brush or font takes the lowest free index.
    Wmf& select(int i) { return add(0x012D, {i}); }
    Wmf& remove(int i) { return add(0x01F0, {i}); }
    // The corners go in reverse order: bottom, right, top, left.
    Wmf& rect(int l, int t, int r, int b) { return add(0x041B, {b, r, t, l}); }
    Wmf& ellipse(int l, int t, int r, int b) { return add(0x0418, {b, r, t, l}); }
    Wmf& roundRect(int l, int t, int r, int b, int w, int h) { return add(0x061C, {h, w, b, r, t, l}); }
    Wmf& moveTo(int x, int y) { return add(0x0214, {y, x}); }
    Wmf& lineTo(int x, int y) { return add(0x0213, {y, x}); }
    // All values reversed: the radial end point first, then the start point, then the bounding
    // box.
    Wmf& pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return add(0x081A, {y2, x2, y1, x1, b, r, t, l}); }
    Wmf& chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return add(0x0830, {y2, x2, y1, x1, b, r, t, l}); }
    // A count word, then x, y pairs. Here x comes first, unlike in the single-point records.
    Wmf& points(quint16 function, const QList<QPoint>& pts)
    {
        QByteArray p;
        put16(p, int(pts.size()));
        for (const QPoint& pt : pts) {
            put16(p, pt.x());
            put16(p, pt.y());
        }
        return add(function, p);
    }
    Wmf& polygon(const QList<QPoint>& pts) { return points(0x0324, pts); }
    Wmf& polyline(const QList<QPoint>& pts) { return points(0x0325, pts); }
    // The polygon count, each polygon's point count, then all points in sequence.
    Wmf& polyPolygon(const QList<QList<QPoint>>& polys)
    {
        QByteArray p;
        put16(p, int(polys.size()));
        for (const auto& poly : polys)
            put16(p, int(poly.size()));
        for (const auto& poly : polys)
            for (const QPoint& pt : poly) {
                put16(p, pt.x());
                put16(p, pt.y());
            }
        return add(0x0538, p);
    }
    // Length, then the bytes padded to a whole word, then y and x after the text.
    Wmf& textOut(int x, int y, const QByteArray& text)
    {
        QByteArray p;
        put16(p, int(text.size()));
        p += text;
        if (p.size() % 2)
            p.append('\0');
        put16(p, y);
        put16(p, x);
        return add(0x0521, p);
    }
    // y, x, length and options come first. Options 2 (opaque) or 4 (clipped) add the rectangle,
    // whose right and bottom are written one past QRect's inclusive edges. Optional advances
    // follow the padded text, one word a byte.
    Wmf& extTextOut(int x, int y, int options, QRect r, const QByteArray& text, const QList<int>& dx = {})
    {
        QByteArray p;
        put16(p, y);
        put16(p, x);
        put16(p, int(text.size()));
        put16(p, options);
        // Bit 2 or bit 4 of the options means a rectangle is present; with options 0 it is left
        // out entirely.
        if (options & 6) {
            put16(p, r.left());
            put16(p, r.top());
            put16(p, r.right() + 1);
            put16(p, r.bottom() + 1);
        }
        p += text;
        if (p.size() % 2)
            p.append('\0');
        for (int d : dx)
            put16(p, d);
        return add(0x0A32, p);
    }
    // Raster operation (0x00CC0020 copies the source), a colour-use word of 0 for RGB table
    // entries, the source and destination rectangles reversed, then the packed bitmap.
    Wmf& stretchDib(const QByteArray& dib, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    quint32 rop = 0x00CC0020)
    {
        QByteArray p;
        put32(p, rop);
        put16(p, 0);
        for (int v : {sh, sw, sy, sx, h, w, y, x})
            put16(p, v);
        return add(0x0F43, p + dib);
    }
    // The same layout as stretchDib, without the colour-use word.
    Wmf& dibStretchBlt(const QByteArray& dib, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                       quint32 rop = 0x00CC0020)
    {
        QByteArray p;
        put32(p, rop);
        for (int v : {sh, sw, sy, sx, h, w, y, x})
            put16(p, v);
        return add(0x0B41, p + dib);
    }
    // Colour use 0, scan count, start scan 0, then the source origin, size and destination origin,
    // reversed. The drawing row passes 2 scans for a bitmap 2 rows high.
    Wmf& setDiBitsToDevice(const QByteArray& dib, int x, int y, int w, int h, int sx, int sy, int scans)
    {
        QByteArray p;
        for (int v : {0, scans, 0, sy, sx, h, w, y, x})
            put16(p, v);
        return add(0x0D33, p + dib);
    }
    // The old bitmap records carry a device bitmap: rows top-down, no colour table.
    Wmf& bitBlt(const QByteArray& bitmap, int x, int y, int w, int h, int sx, int sy, quint32 rop = 0x00CC0020)
    {
        // Raster operation, then source origin, size and destination origin, reversed, followed by
        // a device bitmap instead of a packed one.
        QByteArray p;
        put32(p, rop);
        for (int v : {sy, sx, h, w, y, x})
            put16(p, v);
        return add(0x0922, p + bitmap);
    }
    Wmf& stretchBlt(const QByteArray& bitmap, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    quint32 rop = 0x00CC0020)
    {
        // Like bitBlt but with a source size, so the device bitmap is stretched from sw × sh to w
        // × h.
        QByteArray p;
        put32(p, rop);
        for (int v : {sh, sw, sy, sx, h, w, y, x})
            put16(p, v);
        return add(0x0B23, p + bitmap);
    }
    Wmf& patBlt(int x, int y, int w, int h, quint32 rop)
    {
        // Paints the selected brush through a raster operation; no bitmap follows.
        QByteArray p;
        put32(p, rop);
        for (int v : {h, w, y, x})
            put16(p, v);
        return add(0x061D, p);
    }

    // The 18-byte metafile header: type 1, header size 9 words, version 0x0300, file size in
    // words, 16 objects, the largest record, and no parameters. The size always counts the 6-byte
    // end record. For one 7-word rectangle: (18 + 14 + 6) / 2 = 19 words.
    QByteArray plain(bool withEnd = true) const
    {
        QByteArray out;
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        put32(out, quint32((18 + records_.size() + 6) / 2));
        put16(out, 16);
        put32(out, maxRecord_);
        put16(out, 0);
        out += records_;
        // Size 3 with function 0 is the end record.
        if (withEnd) {
            put32(out, 3);
            put16(out, 0);
        }
        return out;
    }
    QByteArray placeable(int l, int t, int r, int b, int inch = 96, bool withEnd = true) const
    {
        QByteArray out;
        // The 22-byte placeable header: key, handle 0, the frame in logical units, units an inch,
        // and a reserved doubleword. The checksum and then the plain metafile follow.
        put32(out, 0x9AC6CDD7u);
        put16(out, 0);
        put16(out, l);
        put16(out, t);
        put16(out, r);
        put16(out, b);
        put16(out, inch);
        put32(out, 0);
        quint16 sum = 0;
        // The checksum is the XOR of the ten words before it, bytes 0 to 19.
        for (int i = 0; i < 20; i += 2)
            sum ^= detail::le16(reinterpret_cast<const uchar*>(out.constData()) + i);
        put16(out, sum);
        return out + plain(withEnd);
    }

private:
    // Records in the order added, without the header or end record, so plain and placeable can
    // both be built from one Wmf.
    QByteArray records_;
    // Starts at 3, the size of the end record, so a metafile with no records still reports one.
    quint32 maxRecord_ = 3;
};

// A 200 × 200 drawing, one logical unit a pixel.
Wmf canvas200()
{
    // Window origin 0 and extent 200, so each logical unit maps to one pixel once frame200 adds
    // its frame.
    Wmf w;
    w.windowOrg(0, 0).windowExt(200, 200);
    return w;
}
// 200 units at 96 an inch make 200 × 200 pixels.
QByteArray frame200(const Wmf& w) { return w.placeable(0, 0, 200, 200, 96); }

// A drawing with a bit of everything (the mutation and timing subject): 1000 × 800 pixels.
QByteArray richDrawing()
{
    Wmf w;
    // Mapping mode 8 (anisotropic) with a 15000 × 12000 window. The frame of 15000 × 12000 units
    // at 1440 an inch gives 15000 / 1440 × 96 = 1000 by 12000 / 1440 × 96 = 800 pixels, 15 units a
    // pixel.
    w.windowOrg(0, 0).windowExt(15000, 12000).mapMode(8);
    // Pen 0 and brush 1 are selected and the whole window is painted pale yellow, the background
    // that richDrawingRenders probes.
    w.pen(0, 0, kBlack).brush(0, 0xFFEEEEAA).select(0).select(1).rect(0, 0, 15000, 12000);
    // Deleting brush 1 frees its index, so the hatched blue brush takes index 1 again.
    w.remove(1).brush(2, kBlue, 4).select(1);
    // Forty ellipses stepping 300 units right and 200 down, each with its own brush in index 2.
    // Each brush is deleted after use, so the next one reuses index 2.
    for (int i = 0; i < 40; ++i) {
        w.brush(0, qRgb(i * 6, 255 - i * 6, 128)).select(2);
        w.ellipse(300 * i, 200 * i, 300 * i + 3000, 200 * i + 2000);
        w.remove(2);
    }
    // A dashed red pen, which takes index 2 now that it is free again.
    w.pen(1, 0, kRed).select(2);
    QList<QPoint> star;
    // Ten points alternating between radius 3500 and 1500 around 7500, 6000: a five-pointed star.
    for (int i = 0; i < 10; ++i) {
        const double a = i * M_PI / 5;
        const int r = (i % 2) ? 1500 : 3500;
        star.append(QPoint(int(7500 + r * std::cos(a)), int(6000 + r * std::sin(a))));
    }
    // The star is drawn under a clip and winding fill mode, and the restore discards both before
    // the shapes that follow.
    w.saveDC().intersectClip(2000, 2000, 13000, 10000).fillMode(2).polygon(star).restoreDC();
    w.polyPolygon({{{1000, 8000}, {5000, 8000}, {5000, 11000}, {1000, 11000}},
                   {{2000, 9000}, {4000, 9000}, {4000, 10000}, {2000, 10000}}});
    w.polyline({{0, 0}, {15000, 12000}, {15000, 0}, {0, 12000}});
    w.moveTo(100, 6000).lineTo(14900, 6000);
    w.roundRect(10000, 8000, 14000, 11000, 1000, 1000).pie(10000, 1000, 14000, 5000, 14000, 3000, 12000, 1000);
    // The font goes into index 3, 600 units high, or 40 pixels at 15 units a pixel, with weight
    // 700. The text is blue over a transparent background and aligned at its baseline (24).
    w.font(-600, "DejaVu Sans", 700).select(3).textColour(kBlue).bkMode(1).textAlign(24);
    // The text holds bytes above 0x7F, so its letters depend on the character set the player
    // applies.
    w.textOut(1000, 1500, "Quelmar \x80 \xe9t\xe9");
    w.extTextOut(1000, 4000, 2, QRect(900, 3300, 6000, 900), "Opaque", {600, 600, 600, 600, 600, 600});
    // Two bitmaps on the right: a 24-bit one at 11000..14000 × 500..2500, then an 8-bit one drawn
    // through the memory-device record at the bottom.
    w.stretchDib(packedDib(halves(8, 8)), 11000, 500, 3000, 2000, 0, 0, 8, 8);
    w.dibStretchBlt(packedDib(halves(4, 4), 8), 11000, 9000, 3000, 2000, 0, 0, 4, 4);
    return w.placeable(0, 0, 15000, 12000, 1440);
}

struct Probe {
    QPoint at;
    QRgb colour;
};

// Runs a statement in a child process that dropped to the unprivileged user "nobody"; returns
// its error number, or -1 when the child could not drop its rights.
int errorAsNobody(const std::function<void()>& statement)
{
    // Only the low eight bits of the statement's number come back from the child; the tests
    // compare them with ErrPathFileAccess.
    return qltest::runUnprivileged([&] { return resumeNext(statement) & 0xFF; });
}

// Silences Qt's decoder warnings while a loop feeds it damaged files.
class QuietDecoders {
public:
    // Installs a handler that drops every message and keeps the one it replaced; the destructor
    // puts that one back, so warnings are silenced only for the scope in which the object lives.
    QuietDecoders() { previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    ~QuietDecoders() { qInstallMessageHandler(previous_); }

private:
    // The handler in force before the constructor, reinstalled by the destructor.
    QtMessageHandler previous_;
};

} // namespace

// Registers Probe and lists of it with the meta-type system, so data rows can carry them through
// QFETCH.
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(QList<Probe>)

class TestPictures : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole test object, removed when the object is destroyed. Tests
    // reuse file names in it and overwrite or remove them.
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Returns the index of the first probe whose colour is off by more than the tolerance in any
    // channel, after printing it, or −1 when all match. Tests compare the result with −1, so a
    // failure names the probe.
    static int check(const QImage& image, const QList<Probe>& probes, int tolerance)
    {
        for (int i = 0; i < probes.size(); ++i) {
            const Probe& p = probes[i];
            if (!near(image.pixel(p.at), p.colour, tolerance)) {
                qWarning("probe %d at %d,%d: %08x, wanted %08x", i, p.at.x(), p.at.y(), image.pixel(p.at), p.colour);
                return i;
            }
        }
        return -1;
    }

    // Counts the pixels of a rectangle that match.
    static int count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
    {
        int n = 0;
        // Clipped to the picture first, so an area that reaches past an edge counts only the
        // pixels that exist.
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += match(image.pixel(x, y));
        return n;
    }
    // Gray below 100 counts as ink; antialiased edges above that are ignored.
    static bool dark(QRgb c) { return qGray(c) < 100; }

private Q_SLOTS:
    void initTestCase()
    {
        // Sets the decoders' size limits once, before any slot runs, so every decode below is held
        // to them.
        Pictures::configureImageLimits();
        QVERIFY(dir_.isValid());
    }

    // -- loading ------------------------------------------------------------------------------

    void loadsEachKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tolerance");

        // The same halves picture with a two-colour table, saved as an 8-bit BMP.
        QImage indexed = halves(16, 8, QImage::Format_Indexed8);
        QTest::newRow("BMP 24 bits") << encoded(halves(16, 8), "bmp") << QSize(16, 8) << 0;
        QTest::newRow("BMP 8 bits") << encoded(indexed, "bmp") << QSize(16, 8) << 0;
        QTest::newRow("BMP top-down") << topDownBmp() << QSize(16, 8) << 0;
        QTest::newRow("BMP RLE8") << rleBmp(false) << QSize(16, 8) << 0;
        QTest::newRow("BMP RLE4") << rleBmp(true) << QSize(16, 8) << 0;
        // JPEG rows allow 40 per channel, since lossy coding smears colours near the red–blue
        // edge.
        QTest::newRow("JPEG") << encoded(halves(16, 8), "jpeg", 95) << QSize(16, 8) << 40;
        QTest::newRow("JPEG padded with zeros") << encoded(halves(16, 8), "jpeg", 95) + QByteArray(300, '\0')
                                                << QSize(16, 8) << 40;
        QTest::newRow("GIF") << halvesGif() << QSize(16, 8) << 0;
        QTest::newRow("ICO") << makeIco({halves(16, 8)}) << QSize(16, 8) << 0;
        // A null pen (style 5), so neither rectangle has an outline. The left 8 units get a red
        // brush and the right 8 a blue one. At 96 units an inch, 16 × 8 units are 16 × 8 pixels.
        QTest::newRow("WMF placeable")
            << Wmf().windowOrg(0, 0).windowExt(16, 8).pen(5, 0, 0).brush(0, kRed).select(0).select(1).rect(0, 0, 8, 8)
                   .brush(0, kBlue).select(2).rect(8, 0, 16, 8).placeable(0, 0, 16, 8, 96)
            << QSize(16, 8) << 0;
        // The same records without a placeable header, so the size has to come from the window
        // extent.
        QTest::newRow("WMF plain")
            << Wmf().windowOrg(0, 0).windowExt(16, 8).pen(5, 0, 0).brush(0, kRed).select(0).select(1).rect(0, 0, 8, 8)
                   .brush(0, kBlue).select(2).rect(8, 0, 16, 8).plain()
            << QSize(16, 8) << 0;
    }
    void loadsEachKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        // A name that says nothing: the content decides.
        const QString file = path(QStringLiteral("picture.dat"));
        QVERIFY(writeFile(file, bytes));
        const QImage image = Pictures::load(file);
        QCOMPARE(image.size(), size);
        // Two probes in each half; pixel 9 lies just right of the edge between them.
        QCOMPARE(check(image, {{{1, 1}, kRed}, {{6, 6}, kRed}, {{9, 1}, kBlue}, {{14, 6}, kBlue}}, tolerance), -1);
    }

    // A view's load: a large JPEG decodes only what the frame shows, and what it shows is what
    // the whole picture would show there; anything else is loaded whole, as a plain load does.
    void viewOfAPicture_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("turned");  // EXIF orientation: a quarter turn
        QTest::addColumn<bool>("share");   // only the view's share decoded
        const QSize frame(385, 285);
        // Frame 385 × 285 for every row. Rows differ in mode, picture size, turning, and whether
        // only a share is expected.
        const int centred = ViewRequest::Centred, scaled = ViewRequest::Scaled, whole = ViewRequest::Whole;
        // A 1600 × 1200 picture in a 385 × 285 frame shows only the window starting at (607, 457),
        // so decoding just that share is expected.
        QTest::newRow("JPEG centred, larger than the frame") << QByteArray("jpeg") << QSize(1600, 1200) << centred << false << true;
        QTest::newRow("JPEG centred, wider only") << QByteArray("jpeg") << QSize(1601, 201) << centred << false << true;
        QTest::newRow("JPEG centred, within the frame") << QByteArray("jpeg") << QSize(300, 200) << centred << false << false;
        QTest::newRow("JPEG stretched, four times the frame") << QByteArray("jpeg") << QSize(1600, 1200) << scaled << false << true;
        // 700 is under twice 385, which is 770, and this row expects the picture to be decoded
        // whole.
        QTest::newRow("JPEG stretched, under twice the frame") << QByteArray("jpeg") << QSize(700, 1200) << scaled << false << false;
        // Turned pictures are expected to load whole, in both centred and stretched mode.
        QTest::newRow("JPEG turned, centred") << QByteArray("jpeg") << QSize(1600, 1200) << centred << true << false;
        QTest::newRow("JPEG turned, stretched") << QByteArray("jpeg") << QSize(1600, 1200) << scaled << true << false;
        QTest::newRow("JPEG whole") << QByteArray("jpeg") << QSize(1600, 1200) << whole << false << false;
        QTest::newRow("BMP centred") << QByteArray("bmp") << QSize(1600, 1200) << centred << false << false;
        QTest::newRow("BMP stretched") << QByteArray("bmp") << QSize(1600, 1200) << scaled << false << false;
        // Loaded through the any-kind path, because PNG is not one of the five kinds.
        QTest::newRow("PNG by content, stretched") << QByteArray("png") << QSize(1600, 1200) << scaled << false << false;
    }
    void viewOfAPicture()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, pixels);
        QFETCH(int, mode);
        QFETCH(bool, turned);
        QFETCH(bool, share);
        const QSize frame(385, 285);
        const QImage photo = qltest::photoLike(pixels.width(), pixels.height());
        const QString file = path(QStringLiteral("vue.") + QString::fromLatin1(format));
        // Turned rows ask jpegBytes for EXIF orientation 6 and the others for 1. Non-JPEG formats
        // come from Qt's writer.
        QVERIFY(writeFile(file, format == "jpeg" ? qltest::jpegBytes(photo, turned ? 6 : 1) : encoded(photo, format.constData())));
        const bool anyKind = format == "png";
        // The plain load is the reference that the view must agree with.
        const QImage full = anyKind ? Pictures::loadAnyKind(file) : Pictures::load(file);
        const ViewRequest want{ViewRequest::Mode(mode), frame};
        const ViewPicture v = Pictures::loadView(file, anyKind, want);
        // A quarter turn swaps width and height of the loaded picture.
        QCOMPARE(full.size(), turned ? pixels.transposed() : pixels);
        QCOMPARE(v.whole, full.size());
        // A whole load keeps no share, so what it shows must equal the plain load exactly.
        QCOMPARE(!v.isWhole(), share);
        if (!share) {
            QCOMPARE(v.shown, full);
            return;
        }
        // The whole picture from the bytes kept is the one a whole load gives.
        QCOMPARE(Pictures::decode(v.source), full);
        if (mode == ViewRequest::Centred) {
            // The frame-sized window centred on the picture and clipped to it: for 1600 × 1200 it
            // is (607, 457, 385, 285). The part decoded must cover at least that.
            const QRect window = QRect(QPoint((full.width() - frame.width()) / 2, (full.height() - frame.height()) / 2), frame)
                                 & full.rect();
            QVERIFY(v.part.contains(window));
            // Both sides are converted to RGB32 so only pixels are compared, not formats.
            QCOMPARE(v.shown.convertToFormat(QImage::Format_RGB32), full.copy(v.part).convertToFormat(QImage::Format_RGB32));
        } else {
            QVERIFY(v.part.isEmpty());
            QCOMPARE(v.shown.size(), frame);
            // A mean difference under 2 against Qt's smooth scaling of the whole picture allows a
            // result built from a reduced decode.
            const double diff = qltest::meanDifference(v.shown, full.scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            QVERIFY2(diff < 2.0, qPrintable(QString::number(diff)));
        }
    }

    // A damaged JPEG fails for a view as it fails whole.
    void viewOfADamagedJpegFails_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("centred") << int(ViewRequest::Centred);
        QTest::newRow("stretched") << int(ViewRequest::Scaled);
    }
    void viewOfADamagedJpegFails()
    {
        QFETCH(int, mode);
        // A valid 1600 × 1200 JPEG, of which only the first half is written.
        const QByteArray bytes = qltest::jpegBytes(qltest::photoLike(1600, 1200));
        const QString file = path(QStringLiteral("coupe.jpg"));
        QVERIFY(writeFile(file, bytes.left(bytes.size() / 2)));
        QCOMPARE(errorOf([&] { Pictures::loadView(file, false, {ViewRequest::Mode(mode), QSize(385, 285)}); }),
                 int(ErrInvalidPicture));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        const QByteArray png = encoded(halves(16, 8), "png");
        // The missing row has a null array, so no file is written. The empty row's QByteArray("")
        // is empty but not null, so a zero-byte file is written.
        QTest::newRow("missing") << "missing.bmp" << QByteArray() << int(ErrFileNotFound);
        QTest::newRow("empty") << "empty.bmp" << QByteArray("") << int(ErrInvalidPicture);
        // PNG is refused under either name, since the loader takes the five kinds only.
        QTest::newRow("PNG named .bmp") << "png.bmp" << png << int(ErrInvalidPicture);
        QTest::newRow("PNG named .png") << "real.png" << png << int(ErrInvalidPicture);
        // A 2 × 2 true-colour TGA, which Qt itself would read.
        QTest::newRow("TGA") << "x.tga" << QByteArray::fromHex("000002000000000000000000020002001800") + QByteArray(12, '\x7f')
                             << int(ErrInvalidPicture);
        // WebP content under a .gif name: the name does not make it a GIF.
        QTest::newRow("WebP") << "x.gif" << encoded(halves(16, 8), "webp") << int(ErrInvalidPicture);
        QTest::newRow("text") << "readme.jpg" << QByteArray("Bonjour\r\n") << int(ErrInvalidPicture);
        // An icon's directory and data behind a different six-byte header.
        QTest::newRow("cursor") << "x.ico" << QByteArray::fromHex("000002000100") + makeIco({solid(16, 16, kRed)}).mid(6)
                                << int(ErrInvalidPicture);
    }
    void loadFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const QString file = path(name);
        // Removes a file a previous row left under the same name, so the missing row really finds
        // none.
        QFile::remove(file);
        if (!bytes.isNull())
            QVERIFY(writeFile(file, bytes));
        QCOMPARE(errorOf([&] { Pictures::load(file); }), error);
    }

    void loadRefusesWhatIsNotAFile()
    {
        // A directory path is refused as an access error, not as a damaged picture.
        QCOMPARE(errorOf([&] { Pictures::load(dir_.path()); }), int(ErrPathFileAccess));
        // A pipe would block a plain read for ever.
        const QString fifo = path(QStringLiteral("pipe.bmp"));
        // The pipe is made in the temporary folder under a picture name, so only its type tells it
        // apart.
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QCOMPARE(errorOf([&] { Pictures::load(fifo); }), int(ErrPathFileAccess));
    }

    void loadOfUnreadableFileFails()
    {
        const QString file = path(QStringLiteral("secret.bmp"));
        QVERIFY(writeFile(file, encoded(halves(16, 8), "bmp")));
        // File mode 0600: only the owner may read it.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The folder lets others list and enter it, so another user reaches the file but is
        // stopped by the file's own bits.
        QVERIFY(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
        int error;
        // Root ignores permission bits, so as root the load is run as nobody; a child that cannot
        // switch users skips the test.
        if (geteuid() == 0) {
            error = errorAsNobody([&] { Pictures::load(file); });
            if (error < 0)
                QSKIP("cannot drop to the user nobody");
        } else {
            error = errorOf([&] { Pictures::load(file); });
        }
        QCOMPARE(error, int(ErrPathFileAccess));
    }

    void damagedFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Whole files of each kind; each is cut at several lengths to make the rows below.
        const QList<std::pair<const char*, QByteArray>> wholes = {
            {"BMP 24", encoded(halves(16, 8), "bmp")},
            {"BMP 8", encoded(halves(16, 8, QImage::Format_Indexed8), "bmp")},
            {"BMP RLE8", rleBmp(false)},
            {"BMP RLE4", rleBmp(true)},
            {"JPEG", encoded(halves(64, 48), "jpeg", 90)},
            {"GIF", halvesGif()},
            {"ICO", makeIco({solid(16, 16, kRed), solid(32, 32, kBlue)})},
            {"WMF", richDrawing()},
            {"WMF plain", canvas200().brush(0, kRed).select(0).rect(10, 10, 90, 90).plain()},
        };
        // Each whole file must decode first, so any refusal in the rows below comes from the cut
        // and not from a bad source.
        for (const auto& [name, whole] : wholes) {
            QVERIFY2(decodeError(whole) == 0, name);
            // A GIF shows its first frame: the trailer after it may be missing.
            const qsizetype picture = whole.startsWith("GIF") ? whole.size() - 1 : whole.size();
            for (qsizetype cut : {qsizetype(1), qsizetype(5), qsizetype(20), whole.size() / 3, whole.size() / 2,
                                  whole.size() - 7, whole.size() - 2, whole.size() - 1}) {
                // Only cuts strictly inside the picture become rows, so a cut of 0 or one at or
                // past the end is skipped.
                if (cut > 0 && cut < picture)
                    QTest::addRow("%s cut at %lld", name, qlonglong(cut)) << whole.left(cut);
            }
        }

        QByteArray bmp = encoded(halves(16, 8), "bmp");
        QByteArray farPixels = bmp;
        // Bytes 10 and 11 are the low word of the pixel offset, set here to 0x4000.
        farPixels[10] = char(0x00);
        farPixels[11] = char(0x40); // pixels said to start at 16 K
        QTest::newRow("BMP pixels past the end") << farPixels;
        QByteArray badBits = bmp;
        // Byte 28 is the bit count; 7 is not a BMP depth.
        badBits[28] = 7;
        QTest::newRow("BMP 7 bits a pixel") << badBits;
        QByteArray bigTable = encoded(halves(16, 8, QImage::Format_Indexed8), "bmp");
        // Bytes 46 and 47 are the low word of colours used: 0x012C = 300, more than an 8-bit index
        // can reach.
        bigTable[46] = char(0x2C);
        bigTable[47] = char(0x01); // 300 colours
        QTest::newRow("BMP 300 colours") << bigTable;
        QByteArray rle = rleBmp(false);
        // Dropping the last two bytes removes the end-of-bitmap code.
        QTest::newRow("BMP RLE without end mark") << rle.left(rle.size() - 2);
        // A 4 × 2 picture whose codes go past it, or lie.
        QTest::newRow("BMP RLE8 run past the row") << rleFile(false, "0500" "0000" "0401" "0001");
        QTest::newRow("BMP RLE8 literal past the row") << rleFile(false, "00050000000000" "00" "0000" "0401" "0001");
        QTest::newRow("BMP RLE8 rows past the top") << rleFile(false, "0400" "0000" "0401" "0000" "0401" "0001");
        QTest::newRow("BMP RLE8 move past the picture") << rleFile(false, "00020900" "0001");
        QTest::newRow("BMP RLE8 move above the top") << rleFile(false, "00020003" "0001");
        QTest::newRow("BMP RLE4 run past the row") << rleFile(true, "0601" "0001");
        QTest::newRow("BMP RLE4 literal past the row") << rleFile(true, "000501010100" "0001");
        // Masks whose bits overlap, masks with a gap, a mask reaching past 16 bits, an alpha mask
        // sharing bit 0x00800000 with red, and no colour masks at all: none of them describes
        // separate colour channels.
        QTest::newRow("BMP masks overlapping") << maskedBmp(16, {0xF800, 0x0FE0, 0x001F, 0}, 40);
        QTest::newRow("BMP mask with a hole") << maskedBmp(32, {0x00F0F000, 0x00000F00, 0x000000FF, 0}, 40);
        QTest::newRow("BMP mask wider than the pixel") << maskedBmp(16, {0x001F0000, 0x03E0, 0x001F, 0}, 40);
        QTest::newRow("BMP alpha overlapping a colour") << maskedBmp(32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x01000000 | 0x00800000}, 124);
        QTest::newRow("BMP without colour masks") << maskedBmp(32, {0, 0, 0, 0xFF000000}, 124);

        QByteArray jpeg = encoded(halves(64, 48), "jpeg", 90);
        // The two-byte end mark is dropped and zeros are put in its place.
        QTest::newRow("JPEG without end mark") << jpeg.left(jpeg.size() - 2) + QByteArray(8, '\0');
        // Everything up to and including the start-of-scan marker, then an end mark at once: a
        // header with no image data.
        QTest::newRow("JPEG header only") << jpeg.left(jpeg.indexOf(QByteArray::fromHex("FFDA")) + 2) + QByteArray::fromHex("FFD9");

        QByteArray gif = halvesGif();
        // Header and table only (25 bytes), then the trailer.
        QByteArray gifNoImage = gif.left(13 + 12);
        gifNoImage.append(char(0x3B));
        QTest::newRow("GIF without image") << gifNoImage;
        QByteArray gifJunk = gif;
        // Byte 25 is where the first block starts; 0x99 introduces no image, extension or trailer.
        gifJunk[13 + 12] = char(0x99);
        QTest::newRow("GIF unknown block") << gifJunk;

        QByteArray ico = makeIco({solid(16, 16, kRed)});
        QByteArray icoFar = ico;
        // The entry's data offset is at entry byte 12. Raising its second byte to 0x40 moves the
        // offset from 22 to 16406, far past the 1150-byte file.
        icoFar[6 + 12 + 1] = char(0x40);
        QTest::newRow("ICO entry past the end") << icoFar;
        QByteArray icoNone = ico;
        // The low byte of the entry count, leaving an icon with no entries.
        icoNone[4] = 0;
        QTest::newRow("ICO without entries") << icoNone;
        QByteArray icoShort = ico;
        // The low byte of the entry's size: 1128 bytes become 1088, fewer than the bitmap inside
        // needs.
        icoShort[6 + 8] = char(icoShort[6 + 8] - 40); // entry smaller than its bitmap
        QTest::newRow("ICO entry shorter than its bitmap") << icoShort;

        // Placeable frame and records, but no end record.
        QTest::newRow("WMF without end record") << canvas200().rect(0, 0, 10, 10).placeable(0, 0, 200, 200, 96, false);
        QTest::newRow("WMF record of size 0") << canvas200().rawRecord(0, 0x041B, QByteArray(8, '\0')).placeable(0, 0, 200, 200);
        // A size of 0x7FFFFFFF words, far past the bytes that exist.
        QTest::newRow("WMF record past the end")
            << canvas200().rawRecord(0x7FFFFFFF, 0x041B, QByteArray(8, '\0')).placeable(0, 0, 200, 200);
        QByteArray shortPoly;
        // The polygon count word, then two points in eight bytes.
        put16(shortPoly, 1000); // a thousand points announced, two given
        put32(shortPoly, 0);
        // The second point: x 16, y 16.
        put32(shortPoly, 0x00100010);
        QTest::newRow("WMF polygon longer than its record") << canvas200().add(0x0324, shortPoly).placeable(0, 0, 200, 200);
        QByteArray shortPolyPoly;
        // Two polygons announced, with 3 and 30000 points, but only one point's bytes follow.
        put16(shortPolyPoly, 2);
        put16(shortPolyPoly, 3);
        put16(shortPolyPoly, 30000);
        put32(shortPolyPoly, 0);
        QTest::newRow("WMF polypolygon counts past the record") << canvas200().add(0x0538, shortPolyPoly).placeable(0, 0, 200, 200);
        QByteArray shortText;
        // 500 bytes of text announced, three given.
        put16(shortText, 500);
        shortText += "abc";
        QTest::newRow("WMF text longer than its record") << canvas200().add(0x0521, shortText).placeable(0, 0, 200, 200);
        // A rectangle record with two of its four words.
        QTest::newRow("WMF rectangle missing fields") << canvas200().add(0x041B, {5, 5}).placeable(0, 0, 200, 200);
        // Frame from x 10 to x 10: zero width.
        QTest::newRow("WMF empty frame") << canvas200().placeable(10, 10, 10, 50);
        // No window record in a plain file, so nothing gives it a size.
        QTest::newRow("WMF plain without extent") << Wmf().rect(0, 0, 10, 10).plain();
        QByteArray header = canvas200().plain();
        // Header size word at bytes 2..3, normally 9.
        header[2] = 8; // header size
        QTest::newRow("WMF bad header size") << header;
        QByteArray dib = packedDib(halves(8, 8));
        // The bitmap loses its last 10 bytes of pixels.
        QTest::newRow("WMF bitmap cut short")
            << canvas200().stretchDib(dib.left(dib.size() - 10), 0, 0, 50, 50, 0, 0, 8, 8).placeable(0, 0, 200, 200);
        QByteArray hugeDib = dib;
        // Bytes 8 and 9 of the info header are the low word of its height: 0x7FFF.
        hugeDib[8] = char(0xFF);
        hugeDib[9] = char(0x7F); // 32767 rows said
        QTest::newRow("WMF bitmap taller than its data")
            << canvas200().stretchDib(hugeDib, 0, 0, 50, 50, 0, 0, 8, 8).placeable(0, 0, 200, 200);
    }
    void damagedFilesFail()
    {
        QFETCH(QByteArray, bytes);
        QuietDecoders quiet;
        // Every damaged row must end in ErrInvalidPicture, never in a crash or another number.
        QCOMPARE(decodeError(bytes), int(ErrInvalidPicture));
    }

    void oversizedPicturesFailFast_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Just over the limit: Qt itself would still decode these.
        QTest::newRow("BMP RLE 15000 x 14000") << rleBmp(false, 15000, 14000);
        QTest::newRow("BMP RLE 60000 x 60000") << rleBmp(false, 60000, 60000);
        QByteArray huge = encoded(halves(16, 8), "bmp");
        const qint32 side = 60000;
        // Bytes 18 and 22 are the info header's width and height.
        memcpy(huge.data() + 18, &side, 4);
        memcpy(huge.data() + 22, &side, 4);
        QTest::newRow("BMP 60000 x 60000") << huge;
        const QByteArray jpeg = encoded(halves(64, 48), "jpeg", 90);
        QTest::newRow("JPEG 15000 x 14000") << withJpegSize(jpeg, 15000, 14000);
        QTest::newRow("JPEG 60000 x 60000") << withJpegSize(jpeg, 60000, 60000);
        // The codes cover 4 × 2 pixels; only the declared screen and frame sizes are large.
        QTest::newRow("GIF 15000 x 14000") << makeGif(4, 2, [](int, int) { return 0; }, 15000, 14000);
        QTest::newRow("GIF 60000 x 60000") << makeGif(4, 2, [](int, int) { return 0; }, 60000, 60000);
        // The width in the entry's bitmap header, while the directory still says 16.
        QTest::newRow("ICO bitmap 60000 wide") << makeIco({solid(16, 16, kRed)}, 60000);
        // A small logical screen, and a frame placed far down and right of it: Qt grows its
        // canvas to hold the frame (found by the fuzzer).
        // Screen 32766 x 0; a 6 x 0 frame at 32, 6656 with a two-colour table.
        QTest::newRow("GIF frame placed beyond its screen")
            << QByteArray::fromHex("474946383961fe7f0000000000"
                                   "2c2000001a0600000080" "00ff0000a9cb" "05003b");
    }
    void oversizedPicturesFailFast()
    {
        QFETCH(QByteArray, bytes);
        QuietDecoders quiet;
        // Processor time is measured around the decode only; 2 seconds is the bound for a refusal.
        const qint64 start = processorMs();
        QCOMPARE(decodeError(bytes), int(ErrInvalidPicture));
        const qint64 ms = processorMs() - start;
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("%1 ms of processor").arg(ms)));
    }

    // A large file is judged by its head: one that is no picture, or announces one over the limit,
    // fails without being read (the peak memory of the process does not grow by its size).
    void checksTheHeadBeforeReading_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("not a picture") << QByteArray("\x7f" "ELF\x02\x01\x01", 7);
        // The first 54 bytes, file header and info header, with width and height set to 60000.
        QByteArray bmp = encoded(halves(16, 8), "bmp").left(54);
        const qint32 side = 60000;
        memcpy(bmp.data() + 18, &side, 4);
        memcpy(bmp.data() + 22, &side, 4);
        QTest::newRow("BMP of 60000 x 60000") << bmp;
        // The first 30 bytes: header, table and the separator and position of the frame. The large
        // screen size is already in the header.
        QTest::newRow("GIF of 60000 x 60000") << makeGif(4, 2, [](int, int) { return 0; }, 60000, 60000).left(30);
        const QByteArray jpeg = encoded(halves(64, 48), "jpeg", 90);
        const QByteArray bigJpeg = withJpegSize(jpeg, 60000, 60000);
        // Everything before the start-of-scan marker, which includes the rewritten frame size.
        QTest::newRow("JPEG of 60000 x 60000") << bigJpeg.left(bigJpeg.indexOf(QByteArray::fromHex("FFDA")));
    }
    void checksTheHeadBeforeReading()
    {
        QFETCH(QByteArray, head);
        const QString file = path(QStringLiteral("large.bmp"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(head), head.size());
            // Growing the file leaves a hole after the head, so the file reads as 400 MiB of zeros
            // without using disk.
            QVERIFY(f.resize(400LL * 1024 * 1024)); // the rest is a hole: no disk used
        }
        // Without a reset, the peak would reflect earlier tests and say nothing about this load.
        if (!qltest::resetPeakMemory())
            QSKIP("the peak memory of the process cannot be reset here");
        const qint64 before = qltest::peakMemoryKb();
        QCOMPARE(errorOf([&] { Pictures::load(file); }), int(ErrInvalidPicture));
        const qint64 grown = qltest::peakMemoryKb() - before;
        QFile::remove(file);
        // 64 MiB of growth is allowed, far under the 400 MiB a full read would take.
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
    }

    // A name whose bytes are not UTF-8 is opened by its bytes; its picture is judged by the head
    // all the same, and read by content where the caller asks for any kind.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("anyKind");
        QTest::addColumn<QSize>("picture"); // empty: refused with 481
        const QByteArray bmp = encoded(halves(16, 8), "bmp");
        const QByteArray png = encoded(halves(16, 8), "png");
        QTest::newRow("BMP") << bmp << qint64(bmp.size()) << false << QSize(16, 8);
        QTest::newRow("PNG, any kind asked") << png << qint64(png.size()) << true << QSize(16, 8);
        // The same PNG is refused when only the five kinds are asked for.
        QTest::newRow("PNG, the five kinds asked") << png << qint64(png.size()) << false << QSize();
        QTest::newRow("400 MB that are no picture") << QByteArray("\x7f" "ELF", 4) << 400LL * 1024 * 1024 << false << QSize();
        QTest::newRow("400 MB that are no picture, any kind asked") << QByteArray("\x7f" "ELF", 4) << 400LL * 1024 * 1024
                                                                  << true << QSize();
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(bool, anyKind);
        QFETCH(QSize, picture);
        // The folder's name as bytes, then a name holding 0xE9 followed by a space, and 0xFF: byte
        // sequences UTF-8 never allows.
        const QByteArray raw = QFile::encodeName(dir_.path()) + "/caf\xe9 \xff.bmp";
        {
            // Created with POSIX calls so the name reaches the system as raw bytes. ftruncate then
            // sets the row's size, a sparse tail for the 400 MB rows.
            const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, head.constData(), size_t(head.size())), ssize_t(head.size()));
            QCOMPARE(::ftruncate(fd, size), 0);
            ::close(fd);
        }
        // Drive C is mapped to the temporary folder, so the name below resolves into it.
        Services sys(FileSystem({{QLatin1Char('C'), dir_.path(), QString()}}), std::make_unique<MessageRecorder>());
        const QString name = QStringLiteral("C:\\") + FileSystem::decodeName("caf\xe9 \xff.bmp");
        // Peak memory is checked only where it can be reset; the load itself is checked
        // everywhere.
        const bool canReset = qltest::resetPeakMemory();
        const qint64 before = qltest::peakMemoryKb();
        QImage image;
        const int error = errorOf([&] { image = sys.loadPicture(name, anyKind); });
        const qint64 grown = qltest::peakMemoryKb() - before;
        ::unlink(raw.constData());
        // An empty expected size marks the rows that must be refused.
        if (picture.isEmpty()) {
            QCOMPARE(error, int(ErrInvalidPicture));
        } else {
            QCOMPARE(error, 0);
            QCOMPARE(image.size(), picture);
            QCOMPARE(check(image, {{{1, 1}, kRed}, {{14, 6}, kBlue}}, 0), -1);
        }
        if (canReset)
            QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
    }

    void loadsA48MegapixelPhoto()
    {
        // 8000 × 6000 is 48 million pixels, blue-grey with a red square over the lower right 2000
        // × 2000.
        QImage photo(8000, 6000, QImage::Format_RGB32);
        photo.fill(qRgb(40, 90, 160));
        QPainter(&photo).fillRect(6000, 4000, 2000, 2000, QColor(kRed));
        const QString file = path(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(file, encoded(photo, "jpeg", 50)));
        // Dropping the source first keeps its 8000 × 6000 × 4 bytes, about 183 MiB, out of memory
        // during the load.
        photo = QImage();
        const QImage image = Pictures::load(file);
        QCOMPARE(image.size(), QSize(8000, 6000));
        // Quality 50 leaves flat areas close, so 12 per channel is enough.
        QVERIFY(near(image.pixel(100, 100), qRgb(40, 90, 160), 12));
        QVERIFY(near(image.pixel(7000, 5000), kRed, 12));
    }

    void appliesExifOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("redAt");
        QTest::addColumn<QPoint>("blueAt");
        // The source is 40 × 20, left half red.
        QTest::newRow("1 as stored") << 1 << QSize(40, 20) << QPoint(5, 10) << QPoint(35, 10);
        QTest::newRow("3 upside down") << 3 << QSize(40, 20) << QPoint(35, 10) << QPoint(5, 10);
        QTest::newRow("6 turned right") << 6 << QSize(20, 40) << QPoint(10, 5) << QPoint(10, 35);
        QTest::newRow("8 turned left") << 8 << QSize(20, 40) << QPoint(10, 35) << QPoint(10, 5);
    }
    void appliesExifOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, redAt);
        QFETCH(QPoint, blueAt);
        // An APP1 block with the row's orientation is put in front of a 40 × 20 JPEG, left half
        // red.
        const QImage image = Pictures::decode(withOrientation(encoded(halves(40, 20), "jpeg", 95), orientation));
        QCOMPARE(image.size(), size);
        QVERIFY(near(image.pixel(redAt), kRed, 40));
        QVERIFY(near(image.pixel(blueAt), kBlue, 40));
    }

    void iconShowsItsLargestEntry_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // In every row the 48 × 48 green entry is the largest, placed at a different position in
        // the directory.
        QTest::newRow("largest in the middle") << makeIco({solid(16, 16, kRed), solid(48, 48, kGreen), solid(32, 32, kBlue)});
        QTest::newRow("largest last") << makeIco({solid(16, 16, kRed), solid(32, 32, kBlue), solid(48, 48, kGreen)});
        QTest::newRow("largest first") << makeIco({solid(48, 48, kGreen), solid(16, 16, kRed)});
    }
    void iconShowsItsLargestEntry()
    {
        QFETCH(QByteArray, bytes);
        const QImage image = Pictures::decode(bytes);
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.pixel(24, 24), kGreen);
    }

    // Files as cameras, phones and other programs write them: each shows its whole picture.
    void decodesFilesFromElsewhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tolerance");
        const QByteArray jpeg = encoded(halves(16, 8), "jpeg", 95);
        // A box header and 4000 filler bytes follow the end mark; the picture before them must
        // still be shown.
        QTest::newRow("JPEG with a video after its end mark")
            << jpeg + QByteArray::fromHex("0000001866747970") + QByteArray("mp42isom") + QByteArray(4000, 'v') << QSize(16, 8) << 40;
        // More marker bytes and filler after the end mark must not replace the first picture.
        QTest::newRow("JPEG with maker data holding marks after its end")
            << jpeg + QByteArray::fromHex("FFD8FFE100044D4DFFD9") + QByteArray(31, '\x55') << QSize(16, 8) << 40;
        const auto halvesIndex = [](int x, int) { return x < 8 ? 0 : 1; };
        const auto green = [](int, int) { return 2; };
        // The second frame is cut after 20 bytes; the first frame is the one shown.
        QTest::newRow("GIF whose second frame is cut")
            << gifHeader(16, 8) + gifFrame(0, 0, 16, 8, halvesIndex) + gifFrame(0, 0, 16, 8, green).left(20) << QSize(16, 8) << 0;
        QTest::newRow("GIF without its trailer") << gifHeader(16, 8) + gifFrame(0, 0, 16, 8, halvesIndex) << QSize(16, 8) << 0;
        // A second frame placed at 60000, 60000 must not grow or replace the 16 × 8 screen.
        QTest::newRow("GIF with a later frame far off its screen")
            << gifHeader(16, 8) + gifFrame(0, 0, 16, 8, halvesIndex) + gifFrame(60000, 60000, 16, 8, green) + char(0x3B)
            << QSize(16, 8) << 0;
        QByteArray ico = makeIco({halves(16, 16)});
        // Byte 1 of the first directory entry is its height byte.
        ico[6 + 1] = 32; // the directory says 16 × 32
        QTest::newRow("ICO whose directory disagrees with its bitmap") << ico << QSize(16, 16) << 0;
    }
    void decodesFilesFromElsewhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        QuietDecoders quiet;
        QImage image;
        QCOMPARE(errorOf([&] { image = Pictures::decode(bytes); }), 0);
        QCOMPARE(image.size(), size);
        QCOMPARE(check(image, {{{1, 1}, kRed}, {{6, 6}, kRed}, {{9, 1}, kBlue}, {{14, 6}, kBlue}}, tolerance), -1);
    }

    // An 11 × 11 GIF whose only frame lies far off its screen: what is drawn is the screen.
    void gifFrameOffItsScreenIsJudgedOnTheScreen()
    {
        QuietDecoders quiet;
        // An 11 × 11 screen, and a green 11 × 11 frame positioned at 60000, 60000.
        const QByteArray gif = gifHeader(11, 11) + gifFrame(60000, 60000, 11, 11, [](int, int) { return 2; }) + char(0x3B);
        QImage image;
        QCOMPARE(errorOf([&] { image = Pictures::decode(gif); }), 0);
        // The size is the screen's, whatever lies outside it.
        QCOMPARE(image.size(), QSize(11, 11));
    }

    // Every valid set of channel masks: each channel scaled to 0..255, so its top value is 255.
    void bmpChannelMasks_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<quint32>("r");
        QTest::addColumn<quint32>("g");
        QTest::addColumn<quint32>("b");
        QTest::addColumn<quint32>("a");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("compression");
        // Rows cover 16 and 32 bits, alpha or none, uneven channel widths, and headers of 40, 52,
        // 56, 108 and 124 bytes.
        QTest::newRow("32 bits 11-11-10") << 32 << 0xFFE00000u << 0x001FFC00u << 0x000003FFu << 0u << 40 << 3;
        QTest::newRow("32 bits 10-10-10-2 with alpha") << 32 << 0x3FF00000u << 0x000FFC00u << 0x000003FFu << 0xC0000000u << 124 << 3;
        QTest::newRow("16 bits 3-10-3") << 16 << 0xE000u << 0x1FF8u << 0x0007u << 0u << 40 << 3;
        QTest::newRow("32 bits 7-18-7") << 32 << 0xFE000000u << 0x01FFFF80u << 0x0000007Fu << 0u << 40 << 3;
        QTest::newRow("16 bits 1-9-2-4 with alpha") << 16 << 0x8000u << 0x7FC0u << 0x0030u << 0x000Fu << 124 << 3;
        QTest::newRow("16 bits 5-5-5-1") << 16 << 0x7C00u << 0x03E0u << 0x001Fu << 0x8000u << 124 << 3;
        QTest::newRow("32 bits 6-17-5-4") << 32 << 0xFC000000u << 0x03FFFE00u << 0x000001F0u << 0x0000000Fu << 56 << 3;
        QTest::newRow("32 bits 8-12-8-4") << 32 << 0xFF000000u << 0x00FFF000u << 0x00000FF0u << 0x0000000Fu << 108 << 3;
        QTest::newRow("16 bits 5-6-5") << 16 << 0xF800u << 0x07E0u << 0x001Fu << 0u << 40 << 3;
        QTest::newRow("16 bits plain 5-5-5") << 16 << 0x7C00u << 0x03E0u << 0x001Fu << 0u << 40 << 0;
        // Compression 6 with a 40-byte header puts four masks after it, here with blue in the high
        // bits and red in the low ones.
        QTest::newRow("blue high, red low, alpha in a 40-byte header")
            << 32 << 0x000003FFu << 0x000FFC00u << 0x3FF00000u << 0xC0000000u << 40 << 6;
        QTest::newRow("32 bits 8-8-8 with a V3 header") << 32 << 0x00FF0000u << 0x0000FF00u << 0x000000FFu << 0u << 52 << 3;
    }
    void bmpChannelMasks()
    {
        QFETCH(int, bits);
        QFETCH(quint32, r);
        QFETCH(quint32, g);
        QFETCH(quint32, b);
        QFETCH(quint32, a);
        QFETCH(int, header);
        QFETCH(int, compression);
        const Masks masks{r, g, b, a};
        QImage image;
        QCOMPARE(errorOf([&] { image = Pictures::decode(maskedBmp(bits, masks, header, quint32(compression))); }), 0);
        // Converted to ARGB32, so pixel() gives alpha exactly as the expected colours carry it.
        image = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(5, 1));
        const QList<QRgb> wanted = maskedBmpColours(masks);
        // Compared as hex text so a failure prints both colours readably.
        for (int x = 0; x < 5; ++x)
            QCOMPARE(QString::number(image.pixel(x, 0), 16), QString::number(wanted[x], 16));
    }

    // Random damage: each file loads or fails with 481, and none takes long.
    void survivesMutatedFiles_data()
    {
        QTest::addColumn<QByteArray>("whole");
        QTest::addColumn<int>("rounds");
        QTest::newRow("WMF") << richDrawing() << 1200;
        QTest::newRow("BMP RLE8") << rleBmp(false) << 300;
        QTest::newRow("BMP 8") << encoded(halves(16, 8, QImage::Format_Indexed8), "bmp") << 300;
        QTest::newRow("GIF") << halvesGif() << 300;
        QTest::newRow("ICO") << makeIco({solid(16, 16, kRed), solid(32, 32, kBlue)}) << 300;
        QTest::newRow("JPEG") << encoded(halves(64, 48), "jpeg", 90) << 300;
    }
    void survivesMutatedFiles()
    {
        QFETCH(QByteArray, whole);
        QFETCH(int, rounds);
        QuietDecoders quiet;
        // A fixed seed makes every run try the same mutations, so a failure can be repeated.
        QRandomGenerator random(20240613);
        int loaded = 0, refused = 0;
        qint64 slowest = 0;
        for (int round = 0; round < rounds; ++round) {
            QByteArray bytes = whole;
            // One to four changes a round, each at a position drawn over the current size, which
            // an earlier truncation may have shortened.
            const int changes = 1 + int(random.bounded(4));
            for (int c = 0; c < changes; ++c) {
                const qsizetype at = random.bounded(int(bytes.size()));
                switch (random.bounded(4)) {
                // Either a random byte or a single bit flipped.
                case 0: bytes[at] = char(random.bounded(256)); break;
                case 1: bytes[at] = char(bytes[at] ^ (1 << random.bounded(8))); break;
                case 2: // an extreme 16-bit value
                    if (at + 1 < bytes.size()) {
                        static const quint16 extremes[] = {0x0000, 0x7FFF, 0x8000, 0xFFFF, 0x0001};
                        const quint16 v = extremes[random.bounded(5)];
                        bytes[at] = char(v & 0xFF);
                        bytes[at + 1] = char(v >> 8);
                    }
                    break;
                // Truncation at the chosen position, keeping at least one byte so the file is
                // never empty.
                default: bytes.truncate(std::max<qsizetype>(1, at)); break;
                }
            }
            const qint64 start = processorMs();
            // Only PlatformError is caught; any other exception escapes and fails the test.
            try {
                const QImage image = Pictures::decode(bytes);
                QVERIFY(!image.isNull());
                ++loaded;
            } catch (const PlatformError& e) {
                QCOMPARE(e.number(), int(ErrInvalidPicture));
                ++refused;
            }
            slowest = std::max(slowest, processorMs() - start);
        }
        // Three seconds of processor time for the slowest round. At least one refusal proves the
        // mutations reached the decoders' failure paths.
        QVERIFY2(slowest < 3000, qPrintable(QStringLiteral("slowest %1 ms of processor").arg(slowest)));
        QVERIFY(refused > 0);
    }

    // -- the metafile player ------------------------------------------------------------------

    void metafileSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // 1440 × 720 units at 1440 an inch are 1 × 0.5 inch, which is 96 × 48 pixels.
        QTest::newRow("placeable, 1440 a inch") << canvas200().placeable(0, 0, 1440, 720, 1440) << QSize(96, 48);
        // The frame's width 1000 and height 500 at 1000 an inch also give 96 × 48; only the size
        // counts, not where it starts.
        QTest::newRow("placeable, origin elsewhere") << canvas200().placeable(-500, 100, 500, 600, 1000) << QSize(96, 48);
        // 64000 × 32000 units at 96 an inch would be as many pixels. The size is bounded to 4096
        // and keeps its 2:1 shape.
        QTest::newRow("placeable, huge frame is bounded") << canvas200().placeable(-32000, -16000, 32000, 16000, 96)
                                                         << QSize(4096, 2048);
        QTest::newRow("plain, window extent") << Wmf().windowOrg(50, 50).windowExt(300, 120).plain() << QSize(300, 120);
        // Mapping mode 6 is twips: 2880 × 1440 twips are 2 × 1 inch, which is 192 × 96 pixels.
        QTest::newRow("plain, twips") << Wmf().mapMode(6).windowExt(2880, 1440).plain() << QSize(192, 96);
        // A negative extent counts by its magnitude.
        QTest::newRow("plain, upward extent") << Wmf().windowExt(300, -120).plain() << QSize(300, 120);
        QTest::newRow("plain, huge extent is bounded") << Wmf().windowExt(32000, 8000).plain() << QSize(4096, 1024);
    }
    void metafileSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage image = renderWmf(bytes);
        QCOMPARE(image.size(), size);
        // Nothing is drawn, so the centre shows the page's white.
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), kWhite); // white background
    }

    void metafileDrawing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<Probe>>("probes");

        // Null pen in index 0 and the given solid brush in index 1: shapes without an outline.
        const auto fill = [](QRgb c) { return canvas200().pen(5, 0, 0).select(0).brush(0, c).select(1); };
        // A 6-unit black pen, so the probes on the left and bottom edges find black while the
        // inside stays red.
        QTest::newRow("rectangle with outline")
            << frame200(canvas200().pen(0, 6, kBlack).select(0).brush(0, kRed).select(1).rect(20, 20, 120, 100))
            << QList<Probe>{{{70, 60}, kRed}, {{20, 60}, kBlack}, {{70, 100}, kBlack}, {{150, 60}, kWhite}, {{10, 10}, kWhite}};
        QTest::newRow("ellipse") << frame200(fill(kGreen).ellipse(0, 0, 200, 100))
                                 << QList<Probe>{{{100, 50}, kGreen}, {{5, 5}, kWhite}, {{195, 95}, kWhite}, {{100, 150}, kWhite}};
        QTest::newRow("polygon") << frame200(fill(kBlue).polygon({{0, 0}, {200, 0}, {0, 200}}))
                                 << QList<Probe>{{{30, 30}, kBlue}, {{170, 170}, kWhite}};
        QTest::newRow("polypolygon alternate leaves the hole")
            << frame200(fill(kRed).polyPolygon({{{0, 0}, {200, 0}, {200, 200}, {0, 200}}, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}}))
            << QList<Probe>{{{20, 20}, kRed}, {{100, 100}, kWhite}};
        QTest::newRow("polypolygon winding fills the hole")
            << frame200(fill(kRed).fillMode(2).polyPolygon(
                   {{{0, 0}, {200, 0}, {200, 200}, {0, 200}}, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}}))
            << QList<Probe>{{{20, 20}, kRed}, {{100, 100}, kRed}};
        QTest::newRow("round rectangle cuts its corners") << frame200(fill(kGreen).roundRect(0, 0, 200, 200, 100, 100))
                                                         << QList<Probe>{{{100, 100}, kGreen}, {{3, 3}, kWhite}, {{100, 3}, kGreen}};
        // Starting at the right middle (200, 100) and ending at the top middle (100, 0),
        // counter-clockwise covers only the upper right quarter.
        QTest::newRow("pie, counter-clockwise from the start point")
            << frame200(fill(kBlue).pie(0, 0, 200, 200, 200, 100, 100, 0))
            << QList<Probe>{{{150, 50}, kBlue}, {{50, 50}, kWhite}, {{150, 150}, kWhite}, {{50, 150}, kWhite}};
        // From the right middle to the left middle, the chord runs along the diameter;
        // counter-clockwise from the right, the upper half is filled.
        QTest::newRow("chord") << frame200(fill(kBlue).chord(0, 0, 200, 200, 200, 100, 0, 100))
                               << QList<Probe>{{{100, 50}, kBlue}, {{100, 150}, kWhite}};
        QTest::newRow("move and line") << frame200(canvas200().pen(0, 4, kRed).select(0).moveTo(10, 100).lineTo(190, 100))
                                       << QList<Probe>{{{100, 100}, kRed}, {{100, 90}, kWhite}};
        QTest::newRow("polyline")
            << frame200(canvas200().pen(0, 4, kBlue).select(0).polyline({{10, 10}, {190, 10}, {190, 190}}))
            << QList<Probe>{{{100, 10}, kBlue}, {{190, 100}, kBlue}, {{100, 100}, kWhite}};
        QTest::newRow("null brush leaves the inside")
            << frame200(canvas200().pen(0, 4, kBlack).select(0).brush(1, 0).select(1).rect(20, 20, 180, 180))
            << QList<Probe>{{{20, 100}, kBlack}, {{100, 100}, kWhite}};
        // The probes stay empty; metafileDrawing counts blue and white pixels instead.
        QTest::newRow("hatched brush on a transparent background")
            << frame200(fill(kRed).bkMode(1).brush(2, kBlue, 4).select(2).rect(0, 0, 200, 200))
            << QList<Probe>{};
        // With origin y 200 and extent −200, logical y 0..50 lands on the bottom 50 pixels.
        QTest::newRow("upward window") << frame200(fill(kRed).windowOrg(0, 200).windowExt(200, -200).rect(0, 0, 200, 50))
                                       << QList<Probe>{{{100, 190}, kRed}, {{100, 10}, kWhite}};
        // Origin 100, 100, so logical 100..150 maps to pixels 0..50.
        QTest::newRow("window origin") << frame200(fill(kRed).windowOrg(100, 100).rect(100, 100, 150, 150))
                                       << QList<Probe>{{{20, 20}, kRed}, {{120, 120}, kWhite}};
        // An extent of 20 over 200 pixels gives 10 pixels a unit, so the square covers 0..100.
        QTest::newRow("window scaled") << frame200(fill(kRed).windowExt(20, 20).rect(0, 0, 10, 10))
                                       << QList<Probe>{{{90, 90}, kRed}, {{110, 110}, kWhite}};
        QTest::newRow("intersect clip")
            << frame200(fill(kGreen).intersectClip(0, 0, 100, 200).rect(0, 0, 200, 200))
            << QList<Probe>{{{50, 100}, kGreen}, {{150, 100}, kWhite}};
        QTest::newRow("exclude clip")
            << frame200(fill(kGreen).excludeClip(50, 50, 150, 150).rect(0, 0, 200, 200))
            << QList<Probe>{{{20, 20}, kGreen}, {{100, 100}, kWhite}};
        // The clip to the left half and the red brush in index 2 hold for the top rectangle only.
        // The restore drops both, so the bottom rectangle is green across the full width.
        QTest::newRow("restore drops the clip and the brush")
            << frame200(fill(kGreen).saveDC().intersectClip(0, 0, 100, 200).brush(0, kRed).select(2).rect(0, 0, 200, 100)
                            .restoreDC().rect(0, 100, 200, 200))
            << QList<Probe>{{{50, 50}, kRed}, {{150, 50}, kWhite}, {{150, 150}, kGreen}, {{50, 150}, kGreen}};
        // Two saves, then a restore to level 1, which returns to the state of the first save, when
        // the green brush was still selected.
        QTest::newRow("restore to an absolute level")
            << frame200(fill(kGreen).saveDC().brush(0, kRed).select(2).saveDC().brush(0, kBlue).select(3)
                            .restoreDC(1).rect(0, 0, 200, 200))
            << QList<Probe>{{{100, 100}, kGreen}};
        // Indexes 0 pen, 1 red, 2 green, 3 blue; deleting 2 frees it for the next object.
        QTest::newRow("a deleted object's index is reused")
            << frame200(fill(kRed).brush(0, kGreen).brush(0, kBlue).remove(2).brush(0, kYellow).select(2).rect(0, 0, 200, 200))
            << QList<Probe>{{{100, 100}, kYellow}};
        QTest::newRow("selecting a deleted object changes nothing")
            << frame200(fill(kRed).brush(0, kGreen).remove(2).select(2).rect(0, 0, 200, 200))
            << QList<Probe>{{{100, 100}, kRed}};
        // 0x00F00021 paints the blue brush on the left half; 0x00000042 blackens the upper right
        // quarter.
        QTest::newRow("pattern blit") << frame200(fill(kBlue).patBlt(0, 0, 100, 200, 0x00F00021).patBlt(100, 0, 100, 100, 0x00000042))
                                      << QList<Probe>{{{50, 50}, kBlue}, {{150, 50}, kBlack}, {{150, 150}, kWhite}};
        QTest::newRow("stretched bitmap")
            << frame200(canvas200().stretchDib(packedDib(halves(4, 2)), 0, 0, 200, 100, 0, 0, 4, 2))
            << QList<Probe>{{{50, 50}, kRed}, {{150, 50}, kBlue}, {{100, 150}, kWhite}};
        // Source x 2, width 2: only the blue right half of the 4 × 2 bitmap, stretched over the
        // whole page.
        QTest::newRow("stretched 8-bit bitmap, part of it")
            << frame200(canvas200().stretchDib(packedDib(halves(4, 2), 8), 0, 0, 200, 200, 2, 0, 2, 2))
            << QList<Probe>{{{50, 50}, kBlue}, {{150, 150}, kBlue}};
        // The destination starts at x 200 with width −200, so the bitmap is drawn right to left.
        QTest::newRow("bitmap mirrored by a negative width")
            << frame200(canvas200().stretchDib(packedDib(halves(4, 2)), 200, 0, -200, 200, 0, 0, 4, 2))
            << QList<Probe>{{{50, 50}, kBlue}, {{150, 50}, kRed}};
        // The memory-device record puts the same bitmap on the lower half.
        QTest::newRow("bitmap from a memory device")
            << frame200(canvas200().dibStretchBlt(packedDib(halves(4, 2)), 0, 100, 200, 100, 0, 0, 4, 2))
            << QList<Probe>{{{50, 150}, kRed}, {{150, 150}, kBlue}, {{100, 50}, kWhite}};
        // Yellow AND red is red; yellow AND blue is black.
        QTest::newRow("bitmap ANDed onto the drawing")
            << frame200(fill(kYellow).rect(0, 0, 200, 200).stretchDib(packedDib(halves(4, 2)), 0, 0, 200, 200, 0, 0, 4, 2,
                                                                     0x008800C6))
            << QList<Probe>{{{50, 50}, kRed}, {{150, 50}, kBlack}};
        // The clip is part of what a save keeps, whatever the background mode.
        QTest::newRow("clip kept across a save and restore in transparent mode")
            << frame200(fill(kGreen).excludeClip(50, 50, 150, 150).saveDC().bkMode(1).restoreDC().rect(0, 0, 200, 200))
            << QList<Probe>{{{20, 20}, kGreen}, {{100, 100}, kWhite}};
        QTest::newRow("clip set again after a restore, then transparent mode")
            << frame200(fill(kGreen).saveDC().excludeClip(0, 0, 20, 20).restoreDC().excludeClip(50, 50, 150, 150).bkMode(1)
                            .rect(0, 0, 200, 200))
            << QList<Probe>{{{30, 30}, kGreen}, {{10, 10}, kGreen}, {{100, 100}, kWhite}};
        // This clip is set after the save, so the restore drops it and the rectangle fills the
        // page.
        QTest::newRow("clip dropped by the restore in transparent mode")
            << frame200(fill(kGreen).bkMode(1).saveDC().excludeClip(50, 50, 150, 150).restoreDC().rect(0, 0, 200, 200))
            << QList<Probe>{{{20, 20}, kGreen}, {{100, 100}, kGreen}};
        // Words stored y first: the viewport origin moves by x 100, y 50, taking the 50 × 50
        // square to 100..150 × 50..100.
        QTest::newRow("viewport origin moved") << frame200(fill(kRed).add(0x0211, {50, 100}).rect(0, 0, 50, 50))
                                               << QList<Probe>{{{120, 70}, kRed}, {{20, 20}, kWhite}};
        // Viewport origin set to 100, 100: the square lands at 100..150 on both axes.
        QTest::newRow("viewport origin set") << frame200(fill(kRed).add(0x020D, {100, 100}).rect(0, 0, 50, 50))
                                             << QList<Probe>{{{120, 120}, kRed}, {{20, 20}, kWhite}};
        // Viewport extent 100 × 100 over a 200 × 200 window, half a pixel a unit, so the square
        // covers 0..100.
        QTest::newRow("viewport extent halves the drawing")
            << frame200(fill(kRed).mapMode(8).add(0x020E, {100, 100}).rect(0, 0, 200, 200))
            << QList<Probe>{{{90, 90}, kRed}, {{150, 150}, kWhite}, {{150, 50}, kWhite}};
        // The reversed words give y 1/2 and x 1/2, halving the viewport extent.
        QTest::newRow("viewport extent scaled by a half")
            << frame200(fill(kRed).mapMode(8).add(0x0412, {2, 1, 2, 1}).rect(0, 0, 200, 200))
            << QList<Probe>{{{90, 90}, kRed}, {{150, 150}, kWhite}};
        // Raster operations of pens and brushes: a green brush over a blue page, on its left half.
        const auto mixed = [&](int rop) {
            // The mix mode is set before a green rectangle on the left half over a blue page; the
            // right half stays blue.
            return frame200(fill(kBlue).rect(0, 0, 200, 200).add(0x0104, {rop}).brush(0, kGreen).select(2).rect(0, 0, 100, 200));
        };
        constexpr QRgb kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF;
        // Mix 7 XORs green with blue into cyan, mix 4 inverts the pen from green to magenta, and
        // mix 11 leaves the page blue.
        const QList<std::pair<int, QRgb>> mixes = {{1, kBlack}, {4, kMagenta}, {6, kYellow}, {7, kCyan}, {9, kBlack},
                                                   {11, kBlue}, {13, kGreen}, {15, kCyan}, {16, kWhite}};
        for (const auto& [rop, colour] : mixes)
            QTest::addRow("mix %d", rop) << mixed(rop) << QList<Probe>{{{50, 100}, colour}, {{150, 100}, kBlue}};
        // A 20-unit window over 200 pixels gives 10 pixels a unit, so the 4 × 2 bitmap covers 40 ×
        // 20 pixels: red at x 10, blue at x 30.
        QTest::newRow("bitmap set on the device")
            << frame200(Wmf().windowOrg(0, 0).windowExt(20, 20).setDiBitsToDevice(packedDib(halves(4, 2)), 0, 0, 4, 2, 0, 0, 2))
            << QList<Probe>{{{10, 10}, kRed}, {{30, 10}, kBlue}, {{100, 100}, kWhite}};
        // The same picture through the old copy record with a top-down device bitmap.
        QTest::newRow("old bitmap copy")
            << frame200(Wmf().windowOrg(0, 0).windowExt(20, 20).bitBlt(deviceBitmap(halves(4, 2)), 0, 0, 4, 2, 0, 0))
            << QList<Probe>{{{10, 10}, kRed}, {{30, 10}, kBlue}, {{100, 100}, kWhite}};
        // The blue right half sets bits, which read in the background colour yellow; the red left
        // half reads 0, in the text colour green.
        QTest::newRow("old one-bit bitmap stretched: text colour for 0, background for 1")
            << frame200(canvas200().textColour(kGreen).bkColour(kYellow)
                            .stretchBlt(deviceBitmap(halves(8, 2), true), 0, 0, 200, 200, 0, 0, 8, 2))
            << QList<Probe>{{{50, 100}, kGreen}, {{150, 100}, kYellow}};
        // Empty text with option 2 fills the rectangle 20..119 × 20..69 with the background
        // colour.
        QTest::newRow("opaque text box")
            << frame200(canvas200().bkColour(kBlue).extTextOut(0, 0, 2, QRect(20, 20, 100, 50), ""))
            << QList<Probe>{{{60, 40}, kBlue}, {{150, 40}, kWhite}};
    }
    void metafileDrawing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<Probe>, probes);
        const QImage image = renderWmf(bytes);
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(check(image, probes, 0), -1);
        // Only the hatch row has no probes.
        if (probes.isEmpty()) { // the hatch: lines of the colour on the white page
            const int blue = count(image, image.rect(), [](QRgb c) { return c == kBlue; });
            const int white = count(image, image.rect(), [](QRgb c) { return c == kWhite; });
            // More than 2000 blue and 20000 white pixels of the 40000: hatch lines with page
            // between them.
            QVERIFY(blue > 2000);
            QVERIFY(white > 20000);
        }
    }

    void metafileHatchDirections_data()
    {
        QTest::addColumn<int>("hatch");
        QTest::addColumn<QPoint>("step"); // moving along a line stays on the line
        QTest::newRow("horizontal") << 0 << QPoint(1, 0);
        QTest::newRow("vertical") << 1 << QPoint(0, 1);
        QTest::newRow("down to the right") << 2 << QPoint(1, 1);
        QTest::newRow("up to the right") << 3 << QPoint(1, -1);
    }
    void metafileHatchDirections()
    {
        QFETCH(int, hatch);
        QFETCH(QPoint, step);
        // Black hatch over a transparent background and no outline, so only the hatch lines are
        // black.
        const QImage image = renderWmf(frame200(canvas200().pen(5, 0, 0).select(0).bkMode(1).brush(2, kBlack, hatch).select(1).rect(0, 0, 200, 200)));
        int on = 0, along = 0;
        // A 20-pixel margin keeps each stepped pixel inside the picture.
        for (int y = 20; y < 180; ++y)
            for (int x = 20; x < 180; ++x)
                if (image.pixel(x, y) == kBlack) {
                    ++on;
                    along += image.pixel(QPoint(x, y) + step) == kBlack;
                }
        QVERIFY(on > 1000);
        // Every black pixel has a black neighbour one step along, so all lines run in the row's
        // direction.
        QCOMPARE(along, on);
    }

    void metafileText_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<QRect>("inked");
        QTest::addColumn<QRect>("blank");
        // "HHHH", 40 pixels high, anchored at 20, 100.
        QTest::newRow("top left") << 0 << QRect(20, 100, 60, 40) << QRect(0, 0, 200, 98);
        QTest::newRow("baseline") << 24 << QRect(20, 60, 60, 40) << QRect(0, 102, 200, 98);
        QTest::newRow("bottom") << 8 << QRect(20, 60, 60, 40) << QRect(0, 101, 200, 99);
        QTest::newRow("right aligned") << 2 << QRect(0, 100, 19, 40) << QRect(23, 0, 177, 200);
    }
    void metafileText()
    {
        QFETCH(int, align);
        QFETCH(QRect, inked);
        QFETCH(QRect, blank);
        const QImage image = renderWmf(frame200(canvas200().font(-40).select(0).textColour(kBlack).bkMode(1)
                                                    .textAlign(align).textOut(20, 100, "HHHH")));
        QVERIFY(count(image, inked, dark) > 100);
        QCOMPARE(count(image, blank, dark), 0);
    }

    void metafileTextColourAndSpacing()
    {
        // Each letter at its own advance: two letters 120 pixels apart, nothing between them.
        const QImage spaced = renderWmf(frame200(canvas200().font(-40).select(0).textColour(kRed).bkMode(1)
                                                     .extTextOut(10, 50, 0, QRect(), "II", {120, 20})));
        const auto reddish = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100; };
        QVERIFY(count(spaced, QRect(0, 40, 40, 60), reddish) > 20);
        QVERIFY(count(spaced, QRect(125, 40, 40, 60), reddish) > 20);
        // Nothing at all between x 50 and 120, where no letter lies.
        QCOMPARE(count(spaced, QRect(50, 0, 70, 200), [](QRgb c) { return c != kWhite; }), 0);
        // An opaque background paints behind the letters in the background colour.
        const QImage opaque = renderWmf(frame200(canvas200().font(-40).select(0).bkMode(2).bkColour(kGreen)
                                                     .textOut(10, 10, "HH")));
        QVERIFY(count(opaque, QRect(10, 10, 30, 40), [](QRgb c) { return c == kGreen; }) > 200);
        // A transparent background leaves what is under the letters, even after opaque drawing.
        const QImage transparent = renderWmf(frame200(canvas200().pen(5, 0, 0).select(0).brush(0, kBlue).select(1)
                                                          .rect(0, 0, 200, 200).font(-40).select(2).bkMode(1)
                                                          .textOut(10, 10, "HH")));
        QVERIFY(count(transparent, QRect(10, 10, 60, 40), dark) > 100);
        // No white pixel remains: the page is blue and the letters leave it showing.
        QCOMPARE(count(transparent, QRect(0, 0, 200, 200), [](QRgb c) { return c == kWhite; }), 0);
    }

    // Text is read in the character set of the font it is drawn with.
    void metafileTextCharacterSets_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Western") << 0 << QByteArray("\xe9t\xe9 \x80") << QStringLiteral("été €");
        QTest::newRow("Cyrillic") << 204 << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QStringLiteral("Привет");
        QTest::newRow("Central European") << 238 << QByteArray("\xb9\x9c\xe6") << QStringLiteral("ąść");
        QTest::newRow("Greek") << 161 << QByteArray("\xe1\xe2\xe3") << QStringLiteral("αβγ");
        QTest::newRow("Turkish") << 162 << QByteArray("\xfe\xf0\xfd") << QStringLiteral("şğı");
        QTest::newRow("Baltic") << 186 << QByteArray("\xe0\xe8") << QStringLiteral("ąč");
        QTest::newRow("Hebrew") << 177 << QByteArray("\xf9\xec\xe5\xed") << QStringLiteral("שלום");
        QTest::newRow("Arabic") << 178 << QByteArray("\xc7\xe1") << QStringLiteral("ال");
        QTest::newRow("Japanese") << 128 << QByteArray("\x93\xfa\x96\x7b") << QStringLiteral("日本");
        QTest::newRow("Simplified Chinese") << 134 << QByteArray("\xd6\xd0\xce\xc4") << QStringLiteral("中文");
        QTest::newRow("Traditional Chinese") << 136 << QByteArray("\xa4\xa4\xa4\xe5") << QStringLiteral("中文");
        QTest::newRow("Korean") << 129 << QByteArray("\xc7\xd1\xb1\xdb") << QStringLiteral("한글");
        QTest::newRow("unknown set read as Western") << 99 << QByteArray("abc") << QStringLiteral("abc");
    }
    void metafileTextCharacterSets()
    {
        QFETCH(int, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QString joined;
        // The pieces are joined so the result is compared as one string whatever the split.
        for (const detail::TextPiece& piece : detail::decodeCharset(bytes, charset))
            joined += piece.text;
        QCOMPARE(joined, text);
        // Drawn, the text shows those letters: the same ink as the letters drawn directly.
        const QImage drawn = renderWmf(frame200(canvas200().font(-40, "DejaVu Sans", 400, charset).select(0).bkMode(1)
                                                    .textOut(10, 50, bytes)));
        QImage direct(200, 200, QImage::Format_RGB32);
        direct.fill(kWhite);
        {
            QPainter painter(&direct);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(40);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(10, 50 + QFontMetricsF(font).ascent()), text);
        }
        // The bounding box of all pixels darker than gray 128.
        const auto inked = [](const QImage& image) {
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect a = inked(drawn), b = inked(direct);
        // Only the horizontal ink span is compared, within 3 pixels, which shows the right number
        // of letters at about the right width.
        QVERIFY2(std::abs(a.left() - b.left()) <= 3 && std::abs(a.right() - b.right()) <= 3,
                 qPrintable(QStringLiteral("drawn %1..%2, wanted %3..%4").arg(a.left()).arg(a.right()).arg(b.left()).arg(b.right())));
    }

    // A double-byte letter moves by the advances of both its bytes; extra spacing and
    // justification widen the text.
    void metafileTextSpacing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRect>("inked");
        QTest::addColumn<QRect>("blank");
        const auto text = [](Wmf w) { return frame200(w); };
        // The two-byte letter moves by 100 + 20 = 120, so the second letter starts at 10 + 120 =
        // 130.
        QTest::newRow("Japanese letters at their byte advances")
            << text(canvas200().font(-30, "DejaVu Sans", 400, 128).select(0).bkMode(1)
                        .extTextOut(10, 50, 0, QRect(), "\x93\xfa\x96\x7b", {100, 20, 30, 30}))
            << QRect(130, 50, 40, 40) << QRect(50, 0, 70, 200);
        QTest::newRow("extra space after each letter")
            << text(canvas200().font(-30).select(0).bkMode(1).add(0x0108, {80}).textOut(10, 50, "II"))
            << QRect(95, 50, 30, 40) << QRect(30, 0, 55, 200);
        QTest::newRow("justified: the space widened")
            << text(canvas200().font(-30).select(0).bkMode(1).add(0x020A, {1, 100}).textOut(10, 50, "I I"))
            << QRect(125, 50, 35, 40) << QRect(30, 0, 85, 200);
    }
    void metafileTextSpacing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QRect, inked);
        QFETCH(QRect, blank);
        const QImage image = renderWmf(bytes);
        QVERIFY(count(image, inked, dark) > 20);
        QCOMPARE(count(image, blank, dark), 0);
    }

    void windows1252Decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("Abc 1") << QStringLiteral("Abc 1");
        QTest::newRow("Latin-1 letters") << QByteArray("\xe9t\xe9 \xc0") << QStringLiteral("été À");
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
        QTest::newRow("quotes and dashes") << QByteArray("\x91\x92\x93\x94\x96\x97") << QStringLiteral("‘’“”–—");
        QTest::newRow("oe and Y diaeresis") << QByteArray("\x9c\x8c\x9f") << QStringLiteral("œŒŸ");
        // Bytes the code page leaves unassigned become the code points of the same value.
        QTest::newRow("undefined bytes keep their code") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                                         << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
    }
    void windows1252Decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ql::decodeWindows1252(bytes), text);
    }

    // Files made to be slow: each ends quickly, drawn or refused.
    void metafileWorkIsBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        {
            Wmf w;
            w.windowExt(100, 100);
            // 1.1 million records of 8 bytes, 8.8 MB in all.
            for (int i = 0; i < 1'100'000; ++i)
                w.add(0x0102, {1});
            QTest::newRow("a million records") << w.plain() << true;
        }
        {
            Wmf w;
            w.windowExt(4096, 4096).brush(0, kRed).select(0);
            // 200000 rectangles over 4096 × 4096 pixels: about 3.4 million million pixels if all
            // were painted.
            for (int i = 0; i < 200'000; ++i)
                w.rect(0, 0, 4096, 4096);
            QTest::newRow("the whole picture filled 200000 times") << w.placeable(0, 0, 4096, 4096) << true;
        }
        {
            // One logical unit is 4096 pixels: lines and curves reach far outside the picture.
            Wmf w;
            // Pen style 2 draws dots and brush style 1 fills nothing, so each of the 2000 rounds
            // strokes a long dotted line and an ellipse outline reaching past the picture on every
            // side.
            w.windowExt(1, 1).pen(2, 0, kBlack).select(0).brush(1, 0).select(1);
            for (int i = 0; i < 2000; ++i)
                w.moveTo(-32768, -32768 + i).lineTo(32767, 32767 - i).ellipse(-32768, -32768, 32767, 32767);
            QTest::newRow("dotted lines and curves far outside") << w.placeable(0, 0, 1, 1, 1) << false;
        }
        {
            Wmf w;
            // A pen 30000 units wide, drawn along 2000 lines.
            w.windowExt(1, 1).pen(0, 30000, kBlack).select(0);
            for (int i = 0; i < 2000; ++i)
                w.moveTo(-32768, -32768 + i).lineTo(32767, 32767 - i);
            QTest::newRow("very wide pen") << w.placeable(0, 0, 1, 1, 1) << false;
        }
        {
            Wmf w;
            w.windowExt(1000, 1000).brush(0, kBlue).select(0);
            QList<QPoint> zigzag;
            // 16000 points alternating between y 0 and y 1000, drawn 250 times: four million
            // points.
            for (int i = 0; i < 16000; ++i)
                zigzag.append(QPoint(i % 1000, (i % 2) ? 0 : 1000));
            for (int i = 0; i < 250; ++i)
                w.polygon(zigzag);
            QTest::newRow("four million zigzag points") << w.placeable(0, 0, 1000, 1000) << true;
        }
        {
            Wmf w;
            w.windowExt(1000, 1000).font(-3000).select(0).bkMode(1);
            // 2000 W's in a 3000-unit font on a 1000-unit window, drawn 60 times.
            const QByteArray text(2000, 'W');
            for (int i = 0; i < 60; ++i)
                w.textOut(0, 0, text);
            QTest::newRow("huge letters") << w.placeable(0, 0, 1000, 1000) << true;
        }
        {
            Wmf w;
            w.windowExt(100, 100).brush(0, kRed).select(0);
            for (int i = 0; i < 400; ++i)
                w.font(-10 - i, "F" + QByteArray::number(i)).select(1).textOut(0, 50, "Abc").remove(1);
            QTest::newRow("a new font for every text") << w.placeable(0, 0, 100, 100) << true;
        }
        {
            // Windows shrunk or moved without end, a clip region moved far away: the coordinates
            // stay bounded.
            Wmf shrink, move, clip;
            shrink.windowExt(100, 100).brush(0, kRed).select(0);
            move.windowExt(100, 100).brush(0, kRed).select(0);
            clip.windowExt(100, 100).brush(0, kRed).select(0).intersectClip(10, 10, 90, 90);
            for (int i = 0; i < 20000; ++i) {
                // The reversed words give x and y a factor of 1/32767 each time the window extent
                // is scaled.
                shrink.add(0x0410, {32767, 1, 32767, 1}).rect(-32768, -32768, 32767, 32767).ellipse(0, 0, 1, 1);
                // The window origin moves by x −32768 and y 32767 each time.
                move.add(0x020F, {32767, -32768}).rect(-32768, -32768, 32767, 32767).polygon({{0, 0}, {5, 0}, {0, 5}});
                // The clip region moves by 32767 on both axes each time.
                clip.add(0x0220, {32767, 32767}).rect(0, 0, 100, 100);
            }
            QTest::newRow("window shrunk without end") << shrink.placeable(0, 0, 100, 100) << false;
            QTest::newRow("window moved without end") << move.placeable(0, 0, 100, 100) << false;
            QTest::newRow("clip region moved without end") << clip.placeable(0, 0, 100, 100) << false;
        }
        {
            // Run-length bitmaps: a few bytes for 16 million pixels each.
            Wmf w;
            w.windowExt(100, 100);
            // 40 bitmaps of 4096 × 4096, 16.7 million pixels each, coded in two bytes.
            for (int i = 0; i < 40; ++i)
                w.stretchDib(rleDib(4096, 4096), 0, 0, 100, 100, 0, 0, 4096, 4096);
            QTest::newRow("many large bitmaps") << w.placeable(0, 0, 100, 100) << true;
            // A single bitmap of 9000 × 9000, 81 million pixels.
            QTest::newRow("one bitmap over the limit")
                << Wmf().windowExt(100, 100).stretchDib(rleDib(9000, 9000), 0, 0, 100, 100, 0, 0, 9000, 9000).placeable(0, 0, 100, 100)
                << true;
        }
    }
    void metafileWorkIsBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const qint64 start = processorMs();
        const int error = decodeError(bytes);
        const qint64 ms = processorMs() - start;
        QCOMPARE(error, refused ? int(ErrInvalidPicture) : 0);
        // Four seconds of processor time for any row, whether drawn or refused.
        QVERIFY2(ms < 4000, qPrintable(QStringLiteral("%1 ms of processor").arg(ms)));
    }

    void richDrawingRenders()
    {
        // At 15 units a pixel, the 15000 × 12000 frame gives 1000 × 800.
        const QImage image = renderWmf(richDrawing());
        QCOMPARE(image.size(), QSize(1000, 800));
        // The background rectangle, the bitmap's two halves, the text.
        QCOMPARE(image.pixel(5, 790), qRgb(0xEE, 0xEE, 0xAA));
        // Pixel 750 is logical 11250, in the left half of the 24-bit bitmap at 11000..14000; pixel
        // 900 is 13500, in its right half.
        QCOMPARE(image.pixel(750, 100), kRed);
        QCOMPARE(image.pixel(900, 100), kBlue);
        // The text starts at logical 1000, 1500, pixel 67, 100, and is aligned at its baseline, so
        // its blue letters lie just above y 100.
        QVERIFY(count(image, QRect(60, 60, 300, 45), [](QRgb c) { return c == kBlue; }) > 50);
    }

    // -- saving -------------------------------------------------------------------------------

    void saveBmpComposites_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QRgb>("expected");
        QImage transparent(4, 4, QImage::Format_ARGB32);
        // Red channels behind alpha 0 must not show after compositing.
        transparent.fill(qRgba(255, 0, 0, 0)); // red hidden under full transparency
        QImage half(4, 4, QImage::Format_ARGB32);
        half.fill(qRgba(0, 0, 0, 128));
        QImage indexed(4, 4, QImage::Format_Indexed8);
        indexed.setColorTable({qRgba(0, 255, 0, 0), kBlue});
        indexed.fill(0);
        QTest::newRow("transparent over white") << transparent << QColor(Qt::white) << kWhite;
        QTest::newRow("transparent over blue") << transparent << QColor(Qt::blue) << kBlue;
        // Black at 128 / 255 over white leaves 255 × 127 / 255 = 127 in each channel.
        QTest::newRow("half transparent black") << half << QColor(Qt::white) << qRgb(127, 127, 127);
        QTest::newRow("opaque kept") << solid(4, 4, kGreen) << QColor(Qt::white) << kGreen;
        // Index 0 is fully transparent, so the background shows.
        QTest::newRow("transparent palette entry") << indexed << QColor(Qt::white) << kWhite;
        QTest::newRow("no alpha") << halves(4, 4).convertToFormat(QImage::Format_RGB16) << QColor(Qt::white) << kRed;
        QImage opaquePalette(4, 4, QImage::Format_Indexed8);
        opaquePalette.setColorTable({kGreen, kBlue});
        opaquePalette.fill(0);
        QTest::newRow("opaque palette stays 24 bits") << opaquePalette << QColor(Qt::white) << kGreen;
        QImage printed = solid(4, 4, kGreen);
        // 11811 dots a metre is about 300 dpi; the saved file still states 96.
        printed.setDotsPerMeterX(11811); // 300 dpi
        printed.setDotsPerMeterY(11811);
        QTest::newRow("300 dpi saved at 96") << printed << QColor(Qt::white) << kGreen;
    }
    void saveBmpComposites()
    {
        QFETCH(QImage, picture);
        QFETCH(QColor, background);
        QFETCH(QRgb, expected);
        const QString file = path(QStringLiteral("saved.bmp"));
        // An older file is put at the path first, so the save must replace it.
        QVERIFY(writeFile(file, "an older file, replaced"));
        Pictures::saveBmp(picture, file, background);
        const QByteArray bytes = readFile(file);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        QVERIFY(bytes.startsWith("BM"));
        // Byte 28 is the bit count: 24 for every input, indexed and 16-bit ones included.
        QCOMPARE(int(detail::le16(p + 28)), 24);
        QCOMPARE(detail::le32(p + 14), 40u);                    // the plain header
        // 3780 pixels a metre is 96 / 0.0254 rounded.
        QCOMPARE(detail::le32(p + 38), 3780u);                  // 96 dpi, whatever the picture had
        QCOMPARE(detail::le32(p + 42), 3780u);
        // The file header's size field matches the bytes written.
        QCOMPARE(qsizetype(detail::le32(p + 2)), bytes.size());
        // 4 pixels × 3 bytes = 12 bytes a row, already a multiple of four, so 54 + 48 = 102 bytes.
        QCOMPARE(bytes.size(), 54 + 4 * 12); // rows of 12 bytes
        const QImage back = Pictures::load(file);
        QCOMPARE(back.size(), QSize(4, 4));
        // One unit of tolerance for rounding in the compositing.
        QVERIFY(near(back.pixel(1, 1), expected, 1));
        QVERIFY(!back.hasAlphaChannel());
    }

    void saveBmpFailures()
    {
        // A missing folder, a path that is a folder, and a null picture each give their own
        // number; the null picture leaves no file behind.
        QCOMPARE(errorOf([&] { Pictures::saveBmp(solid(4, 4, kRed), path(QStringLiteral("no/such/folder.bmp"))); }),
                 int(ErrPathNotFound));
        QCOMPARE(errorOf([&] { Pictures::saveBmp(solid(4, 4, kRed), dir_.path()); }), int(ErrPathFileAccess));
        QCOMPARE(errorOf([&] { Pictures::saveBmp(QImage(), path(QStringLiteral("nothing.bmp"))); }), int(ErrInvalidPicture));
        QVERIFY(!QFile::exists(path(QStringLiteral("nothing.bmp"))));
    }

    void failedSaveKeepsTheExistingFile()
    {
        // The disk fills up half way: the file size limit makes every write past 8 KB fail.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("keep.bmp"));
        const QByteArray old = encoded(halves(16, 8), "bmp");
        QVERIFY(writeFile(file, old));
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
        const rlimit saved = limit;
        // 8192 bytes, while the 300 × 300 picture needs about 270000.
        limit.rlim_cur = 8192;
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
        const int error = errorOf([&] { Pictures::saveBmp(solid(300, 300, kGreen), file); });
        // The limit and the handler are restored before any QCOMPARE, which returns from the test
        // on failure and would leave them in force.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(error, int(ErrPathFileAccess));
        QCOMPARE(readFile(file), old);
        // The folder holds only the original file: no partial or temporary file is left, hidden
        // ones included.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.bmp")});
    }

    void refusedSaveKeepsTheExistingFile()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("keep.bmp"));
        const QByteArray old = encoded(halves(16, 8), "bmp");
        QVERIFY(writeFile(file, old));
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                         | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // File mode 0644 and a folder others may enter but not write: nobody can neither write the
        // file nor create another beside it.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        int error;
        if (geteuid() == 0) {
            error = errorAsNobody([&] { Pictures::saveBmp(solid(20, 20, kGreen), file); });
            if (error < 0)
                QSKIP("cannot drop to the user nobody");
        } else {
            // Without root, the owner loses write permission on both the folder and the file.
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
            error = errorOf([&] { Pictures::saveBmp(solid(20, 20, kGreen), file); });
            // Write permission is given back so QTemporaryDir can remove the folder.
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(error, int(ErrPathFileAccess));
        QCOMPARE(readFile(file), old);
    }

    // -- clipboard ----------------------------------------------------------------------------

    void clipboardIsTheSystemOne()
    {
        // Other processes can read this clipboard only through an X server, reached here through
        // the xcb platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            QSKIP("xclip is not installed");

        // Another program reads the picture while our event loop serves the selection.
        const auto readBack = [&](QByteArray& out) {
            // QSignalSpy::wait runs an event loop, so this process can serve the selection while
            // xclip asks for it. The result is −1 after 15 seconds, otherwise xclip's exit code.
            QProcess reader;
            QSignalSpy finished(&reader, &QProcess::finished);
            reader.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                 QStringLiteral("image/png"), QStringLiteral("-o")});
            if (!finished.wait(15000))
                return -1;
            out = reader.readAllStandardOutput();
            return reader.exitCode();
        };

        const QImage picture = halves(30, 20);
        Pictures::setClipboardImage(picture);
        QByteArray png;
        QCOMPARE(readBack(png), 0);
        const QImage got = QImage::fromData(png, "PNG");
        QCOMPARE(got.size(), picture.size());
        // Both are compared in RGB32, so the PNG's own format does not matter.
        QCOMPARE(got.convertToFormat(QImage::Format_RGB32), picture);

        Pictures::clearClipboard();
        QByteArray after;
        const int code = readBack(after);
        // After clearing, either xclip fails or what it prints is not a PNG.
        QVERIFY(code != 0 || QImage::fromData(after, "PNG").isNull());

        // A null picture is refused before it reaches the clipboard.
        QCOMPARE(errorOf([] { Pictures::setClipboardImage(QImage()); }), int(ErrInvalidPicture));
    }
};

// Creates the QApplication the clipboard test needs, then runs each slot in order.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
