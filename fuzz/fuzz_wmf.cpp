// The metafile player on arbitrary bytes (placeable and plain metafiles), with fonts available
// so that text records are drawn. It must end with a picture no larger than its output limit or
// with the "invalid picture" error (481), within libFuzzer's time and memory limits.
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "platform/pictures.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qlfuzz::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QImage image = ql::renderWmf(bytes);
        if (image.isNull() || image.width() > 4096 || image.height() > 4096) {
            fprintf(stderr, "fuzz_wmf: picture %dx%d\n", image.width(), image.height());
            abort();
        }
        volatile unsigned sink = qlfuzz::touchPixels(image);
        (void)sink;
    } catch (const ql::PlatformError& e) {
        if (e.number() != ql::ErrInvalidPicture) {
            fprintf(stderr, "fuzz_wmf: error %d\n", e.number());
            abort();
        }
    }
    return 0;
}
