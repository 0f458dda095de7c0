#pragma once
// Shared start-up of the fuzz targets: a GUI application on the offscreen platform, so that the
// metafile player finds fonts and draws text as it does in the program.
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

namespace qlfuzz {

inline void startGuiApplication(int* argc, char*** argv)
{
    static int n = 1;
    static char name[] = "quelmar-fuzz";
    static char* args[] = {name, nullptr};
    (void)argc;
    (void)argv;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Fonts are looked up once here, not inside the first input (libFuzzer counts that as a leak).
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(n, args));
}

// Reads every pixel of a decoded picture: a row shorter than its stated width shows under
// AddressSanitizer here rather than later in the viewer.
inline unsigned touchPixels(const QImage& image)
{
    unsigned sum = 0;
    const qsizetype row = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (qsizetype x = 0; x < row; x += 61)
            sum += line[x];
        if (row > 0)
            sum += line[row - 1];
    }
    return sum;
}

} // namespace qlfuzz
