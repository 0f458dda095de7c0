// The picture loader on arbitrary bytes, one target per format: the input's first bytes are
// overwritten with the format's signature, so that every input reaches that format's decoder.
// Any outcome but a picture within the limits or the "invalid picture" error (481) is a fault.
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "platform/pictures.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>

namespace {

#if defined(QUELMAR_FUZZ_FORMAT_bmp)
const QByteArray kSignature("BM", 2);
#elif defined(QUELMAR_FUZZ_FORMAT_ico)
const QByteArray kSignature("\x00\x00\x01\x00", 4);
#elif defined(QUELMAR_FUZZ_FORMAT_gif)
const QByteArray kSignature("GIF89a", 6);
#elif defined(QUELMAR_FUZZ_FORMAT_jpeg)
const QByteArray kSignature("\xFF\xD8\xFF", 3);
#else
#error "QUELMAR_FUZZ_FORMAT_<format> not set"
#endif

#if defined(QUELMAR_FUZZ_FORMAT_bmp)
constexpr qint64 kBmpFuzzPixels = 4'000'000;

qint64 declaredPixels(const QByteArray& b)
{
    auto u = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | uchar(b[at + i]);
        return v;
    };
    if (b.size() < 26)
        return 0;
    if (u(14, 4) == 12)
        return qint64(qint16(u(18, 2))) * qint16(u(20, 2));
    if (b.size() < 26 + 4)
        return 0;
    return std::abs(qint64(qint32(u(18, 4)))) * std::abs(qint64(qint32(u(22, 4))));
}
#endif

#if defined(QUELMAR_FUZZ_FORMAT_gif)
constexpr qint64 kGifFuzzPixels = 4'000'000;

// The largest canvas the first frame of a GIF can be painted on: its logical screen, or the
// reach of the frame where that is larger. Such pictures are shown when only their first frame
// is whole, so short inputs of a screen near the limit (hundreds of megabytes, cleared) would slow
// the run to a crawl; the viewer's hostile-file test opens them instead.
qint64 gifCanvas(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    if (n < 13)
        return 0;
    const qint64 w = p[6] | (p[7] << 8), h = p[8] | (p[9] << 8);
    qsizetype pos = 13 + ((p[10] & 0x80) ? 3 * (qsizetype(1) << ((p[10] & 7) + 1)) : 0);
    while (pos < n && p[pos] == 0x21) { // extensions before the frame
        pos += 2;
        while (pos < n && p[pos] != 0)
            pos += p[pos] + 1;
        ++pos;
    }
    if (pos + 9 > n || p[pos] != 0x2C)
        return w * h;
    const qint64 reachW = qint64(p[pos + 1] | (p[pos + 2] << 8)) + (p[pos + 5] | (p[pos + 6] << 8));
    const qint64 reachH = qint64(p[pos + 3] | (p[pos + 4] << 8)) + (p[pos + 7] | (p[pos + 8] << 8));
    return std::max(w, reachW) * std::max(h, reachH);
}
#endif

[[noreturn]] void fail(const char* what)
{
    fprintf(stderr, "fuzz_pictures: %s\n", what);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qlfuzz::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if defined(QUELMAR_FUZZ_FORMAT_gif)
    const bool keep = bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
#else
    const bool keep = bytes.startsWith(kSignature);
#endif
    if (!keep) {
        if (bytes.size() < kSignature.size())
            bytes.resize(kSignature.size(), '\0');
        bytes.replace(0, kSignature.size(), kSignature);
    }
#if defined(QUELMAR_FUZZ_FORMAT_bmp)
    // A run-length bitmap of a hundred bytes may declare the full pixel limit (200 megapixels,
    // all allocated and cleared): such inputs would slow the run to a crawl, and the viewer's
    // hostile-file test opens them instead.
    if (declaredPixels(bytes) > kBmpFuzzPixels)
        return 0;
#elif defined(QUELMAR_FUZZ_FORMAT_gif)
    if (gifCanvas(bytes) > kGifFuzzPixels)
        return 0;
#endif
    try {
        const QImage image = ql::Pictures::decode(bytes);
        if (image.isNull())
            fail("a null picture came back without an error");
        if (qint64(image.width()) * image.height() > ql::Pictures::kMaxPixels)
            fail("a picture beyond the pixel limit came back");
        volatile unsigned sink = qlfuzz::touchPixels(image);
        (void)sink;
    } catch (const ql::PlatformError& e) {
        if (e.number() != ql::ErrInvalidPicture)
            fail("an error other than 481 from bytes in memory");
    }
    return 0;
}
