// Memory of the full-screen zoom: a 1000 x 750 picture shown full screen, then "+" clicked again
// and again (each click enlarges it by a tenth), the window painted after each click. Prints the
// process's peak memory after every ten clicks as a ratio to the peak with the picture shown at
// its own size, measured in the same run (goal: stays near 1 whatever the zoom).
// Run on a display or offscreen: QT_QPA_PLATFORM=offscreen bench_zoom [clicks, 40 by default]
#include "dialog/Form2.h"
#include "platform/msgbox.h"
#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

#include "../tests/support/peak_memory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using qltest::peakMemoryKb;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("app"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    QImage photo(1000, 750, QImage::Format_RGB32);
    for (int y = 0; y < 750; ++y)
        for (int x = 0; x < 1000; ++x)
            photo.setPixel(x, y, qRgb(x / 4, y / 3, (x + y) / 7));
    photo.save(dir.filePath(QStringLiteral("data/photo.jpg")), "JPEG", 90);

    auto services = std::make_unique<ql::Services>(ql::FileSystem({{QLatin1Char('C'), dir.path(), QString()}}),
                                                   std::make_unique<ql::MessageRecorder>());
    ql::Program program(std::move(services), dir.filePath(QStringLiteral("app")));
    program.onEnd = [] {};
    program.start();
    ql::Form1& f = program.form1();
    program.form2().répertoire1.setPath(QStringLiteral("C:\\data"));
    f.Fichier1.setPath(QStringLiteral("C:\\data"));
    f.Form_Activate();
    f.Fichier1.setListIndex(0);
    f.Commande4.click();
    f.widget()->repaint();
    QCoreApplication::processEvents();

    const qint64 baseline = peakMemoryKb();
    std::printf("picture at its own size, full screen: peak %lld KiB (baseline)\n", qlonglong(baseline));
    for (int i = 1; i <= clicks; ++i) {
        f.zomplus.click();
        f.widget()->repaint();
        QCoreApplication::processEvents();
        if (i % 10 == 0 || i == clicks) {
            const qint64 peak = peakMemoryKb();
            std::printf("%2d clicks on \"+\" (element %.0f x %.0f px): peak %lld KiB, %.2f x baseline\n", i,
                        f.picture2.width() / 15, f.picture2.height() / 15, qlonglong(peak), double(peak) / baseline);
        }
    }
    return 0;
}
