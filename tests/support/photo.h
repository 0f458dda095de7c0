#pragma once
// A photo-like picture: gradients and noise, so that it compresses and scales as a photo does
// (a flat colour would hide any difference between two ways of decoding it).
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace qltest {

inline QImage photoLike(int w, int h, quint32 seed = 12345)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28);
            line[x] = qRgb((x / 7 + n) & 255, (y / 5 + n) & 255, ((x + y) / 11 + n) & 255);
        }
    }
    return img;
}

// JPEG bytes of a picture. An `exifOrientation` other than 1 is written in an EXIF block (6: the
// picture is to be shown turned a quarter to the right).
inline QByteArray jpegBytes(const QImage& img, int exifOrientation = 1)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(90);
    writer.write(img);
    if (exifOrientation != 1) {
        // APP1: "Exif", a little-endian TIFF header and one entry, the orientation (0x0112).
        QByteArray exif = QByteArray::fromHex("FFE10022") + QByteArray("Exif\0\0", 6)
                          + QByteArray::fromHex("49492A0008000000010012010300010000000000000000000000");
        exif[2 + 2 + 6 + 8 + 2 + 8] = char(exifOrientation);
        out.insert(2, exif);
    }
    return out;
}

// Mean difference of two pictures of one size, in 255ths, over the three colours.
inline double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            sum += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) + std::abs(qBlue(p[c]) - qBlue(q[c]));
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace qltest
