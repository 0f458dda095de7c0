// Cost of opening files in the viewer and of starting it, each as a ratio to a baseline timed in
// the same run (medians of several runs):
//   24-megapixel JPEG in the preview, centred      / a bare QImageReader::read        (goal <= 0.35)
//   the same stretched to the frame                 / a bare QImageReader::read        (goal <= 0.5)
//     each also drawn from the whole picture, as before the preview decoded only its share
//   a forward step to the next 24 MP JPEG, read ahead / the same step without it
//     in the preview (and <= 5 ms on the UI thread), and full screen (goal <= 0.2)
//   10 MB text in the text view, time               / read + setPlainText + repaint    (goal <= 1.2)
//   the same, peak memory (separate processes)      / the same baseline                (goal <= 1.2)
//   start-up to the first painted window            / a minimal Qt window              (goal <= 1.5)
//     against two minimal windows: a bare one, which never loads a font, and one showing a
//     label, which loads the font database and a font as any window with words on it must
// Each time is given as wall-clock time and as processor time of the process: on a busy machine
// (other builds sharing the cores) the processor time is the figure to trust.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_open [--pictures | --text-scaling | --long-lines]
// --pictures measures the pictures alone.
// --text-scaling also prints the time to open texts of growing size in the text view.
// --long-lines only measures texts of one long line and of lines at the text view's line limit,
// time and peak memory each in its own process, against a bare text edit showing 18 MiB of
// ordinary lines.
#include "../tests/support/peak_memory.h"
#include "dialog/Form2.h"
#include "platform/artwork.h"
#include "platform/msgbox.h"
#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time of this process since it started, in milliseconds.
double cpuMs()
{
    struct timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Cost {
    double wall = 0, cpu = 0;
};

Cost timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    const double c = cpuMs();
    f();
    return {double(t.nsecsElapsed()) / 1e6, cpuMs() - c};
}

// The machine's monotonic clock, the same in every process, in milliseconds.
double monotonicMs()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A photo-like 6000 × 4000 picture: gradients and noise, so that it compresses as a photo does.
void writeJpeg(const QString& path)
{
    QImage img(6000, 4000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28);
            line[x] = qRgb((x / 24 + n) & 255, (y / 16 + n) & 255, ((x + y) / 40 + n) & 255);
        }
    }
    img.save(path, "JPG", 90);
}

// French-looking text lines of about 70 characters with CR LF ends.
void writeText(const QString& path, qint64 bytes)
{
    static const char* words[] = {"le", "fichier", "est", "ouvert", "dans", "la", "vue", "de", "texte", "avec",
                                  "une", "ligne", "par", "enregistrement", "et", "des", "chiffres", "1998", "été", "à"};
    QByteArray out;
    out.reserve(bytes + 128);
    quint32 seed = 7;
    QByteArray line;
    while (out.size() < bytes) {
        line.clear();
        while (line.size() < 70) {
            seed = seed * 1664525u + 1013904223u;
            line += words[(seed >> 16) % 20];
            line += ' ';
        }
        line += "\r\n";
        out += line;
    }
    out.truncate(bytes);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
}

// The viewer on a drive C: mapped onto `root`, its dialog and file list on C:\<folder>.
struct Viewer {
    explicit Viewer(const QString& root, const QString& folder)
    {
        QDir(root).mkpath(QStringLiteral("app"));
        auto services = std::make_unique<ql::Services>(ql::FileSystem({{QLatin1Char('C'), root, QString()}}),
                                                       std::make_unique<ql::MessageRecorder>());
        program = std::make_unique<ql::Program>(std::move(services), root + QStringLiteral("/app"));
        program->onEnd = [] {};
        program->start();
        ql::Form1& f = program->form1();
        const QString path = QStringLiteral("C:\\") + folder;
        program->form2().répertoire1.setPath(path);
        f.Fichier1.setPath(path);
        f.Form_Activate();
        QCoreApplication::processEvents();
    }
    ql::Form1& f() { return program->form1(); }
    bool open(const QString& name)
    {
        for (int i = 0; i < f().Fichier1.listCount(); ++i) {
            if (f().Fichier1.list(i) == name) {
                f().Fichier1.setListIndex(i);
                f().widget()->repaint();
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<ql::Program> program;
};

// The bare text baseline: a window holding a text edit of the text view's size and settings.
struct BareText {
    BareText()
    {
        window.resize(453, 435);
        edit = new QPlainTextEdit(&window);
        edit->setGeometry(34, 24, 387, 287);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        window.show();
        QCoreApplication::processEvents();
    }
    void load(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(f.readAll());
        edit->setPlainText(text);
        window.repaint();
    }
    QWidget window;
    QPlainTextEdit* edit;
};

// One line of `bytes` letters, or lines of `line` letters each, up to `bytes` in all.
void writeLines(const QString& path, qint64 bytes, qint64 line)
{
    QByteArray out(bytes, 'a');
    for (qint64 i = line; i + 2 <= bytes; i += line + 2) {
        out[i] = '\r';
        out[i + 1] = '\n';
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
}

// ---- child processes: one measurement each, printed on stdout

// Opens one text file in the viewer (or in a bare text edit): "processor-ms wall-ms peak-kB shown".
int childLongOpen(const QString& root, const QString& name, bool bare)
{
    std::unique_ptr<Viewer> v;
    std::unique_ptr<BareText> b;
    if (bare)
        b = std::make_unique<BareText>();
    else
        v = std::make_unique<Viewer>(root, QStringLiteral("txt"));
    const Cost c = timeMs([&] {
        if (bare)
            b->load(root + QStringLiteral("/txt/") + name);
        else if (!v->open(name))
            std::exit(2);
    });
    const bool shown = bare || v->f().Txtedit.visible();
    std::printf("%.1f %.1f %lld %d\n", c.cpu, c.wall, qlonglong(qltest::peakMemoryKb()), shown ? 1 : 0);
    return 0;
}

int childTextOpen(const QString& root)
{
    Viewer v(root, QStringLiteral("txt"));
    if (!v.open(QStringLiteral("dix.txt")) || !v.f().Txtedit.visible())
        return 2;
    std::printf("%lld\n", qlonglong(qltest::peakMemoryKb()));
    return 0;
}

int childTextBare(const QString& root)
{
    BareText b;
    b.load(root + QStringLiteral("/txt/dix.txt"));
    std::printf("%lld\n", qlonglong(qltest::peakMemoryKb()));
    return 0;
}

// Leaves as soon as `w` has been painted once.
void quitOnFirstPaint(QWidget* w)
{
    struct Filter : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !done) {
                done = true;
                QTimer::singleShot(0, qApp, [] {
                    // Processor time of the process, and the machine's monotonic clock, both at
                    // the first paint: the parent takes the wall time from its own reading
                    // before it started the process.
                    std::printf("%.3f %.3f\n", cpuMs(), monotonicMs());
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
        bool done = false;
    };
    w->installEventFilter(new Filter);
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
}

int childStartQuelmar(QApplication& app, const QString& programFolder)
{
    // As the program's own main does.
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setWindowIcon(ql::appIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    ql::Program program(ql::Services::system(), programFolder);
    program.onEnd = [] {};
    program.start();
    quitOnFirstPaint(program.form1().widget());
    return app.exec();
}

// A minimal window, bare or showing one line of text: the least any window with words on it
// pays for the font system's start.
int childStartMinimal(QApplication& app, bool labelled)
{
    QWidget w;
    w.setWindowFlag(Qt::FramelessWindowHint);
    w.resize(453, 435);
    if (labelled)
        (new QLabel(QStringLiteral("Quelmar"), &w))->move(20, 20);
    w.show();
    quitOnFirstPaint(&w);
    return app.exec();
}

// ---- the parent

QString self;

QString runChild(const QStringList& args, const QString& cwd = {})
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(self, args);
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        std::exit(1);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

void report(const char* what, double value, double baseline, double goal, const char* unit)
{
    const double ratio = value / baseline;
    std::printf("%-46s %9.1f %s / %9.1f %s = %5.2fx  (goal <= %.2fx) %s\n", what, value, unit, baseline, unit, ratio,
                goal, ratio <= goal ? "ok" : "OVER");
    std::fflush(stdout);
}

// Medians of both clocks.
void report(const char* what, const QList<Cost>& value, const QList<Cost>& baseline, double goal)
{
    QList<double> vw, vc, bw, bc;
    for (const Cost& c : value) {
        vw.append(c.wall);
        vc.append(c.cpu);
    }
    for (const Cost& c : baseline) {
        bw.append(c.wall);
        bc.append(c.cpu);
    }
    report(qPrintable(QString::fromUtf8(what) + QStringLiteral(", wall")), median(vw), median(bw), goal, "ms");
    report(qPrintable(QString::fromUtf8(what) + QStringLiteral(", cpu")), median(vc), median(bc), goal, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args[1] == QLatin1String("--child")) {
        const QString mode = args[2];
        if (mode == QLatin1String("text-open"))
            return childTextOpen(args.value(3));
        if (mode == QLatin1String("text-bare"))
            return childTextBare(args.value(3));
        if (mode == QLatin1String("long-open") || mode == QLatin1String("long-bare"))
            return childLongOpen(args.value(3), args.value(4), mode == QLatin1String("long-bare"));
        if (mode == QLatin1String("start-quelmar"))
            return childStartQuelmar(app, args.value(3));
        if (mode == QLatin1String("start-minimal"))
            return childStartMinimal(app, false);
        if (mode == QLatin1String("start-labelled"))
            return childStartMinimal(app, true);
        return 2;
    }

    QTemporaryDir tmp;
    const QString root = tmp.path();
    if (args.contains(QLatin1String("--long-lines"))) {
        QDir(root).mkpath(QStringLiteral("txt"));
        QDir(root).mkpath(QStringLiteral("app"));
        const qint64 mib = 1024 * 1024, limit = ql::Form1::textLineLimit;
        writeText(root + QStringLiteral("/txt/lignes.txt"), 18 * mib);
        writeLines(root + QStringLiteral("/txt/une18.txt"), 18 * mib, 18 * mib);
        writeLines(root + QStringLiteral("/txt/une4.txt"), 4000000, 4000000);
        writeLines(root + QStringLiteral("/txt/limite.txt"), 18 * mib, limit);
        writeLines(root + QStringLiteral("/txt/plus.txt"), 18 * mib, limit + 1);
        std::printf("Quelmar long lines bench (platform %s), line limit %lld bytes\n",
                    qPrintable(QGuiApplication::platformName()), (long long)limit);
        struct Shape {
            const char* what;
            const char* file;
            bool bare;
        };
        const Shape shapes[] = {
            {"bare edit, 18 MiB of ordinary lines (baseline)", "lignes.txt", true},
            {"bare edit, 4 MB on one line", "une4.txt", true},
            {"18 MiB of ordinary lines", "lignes.txt", false},
            {"18 MiB of lines at the limit", "limite.txt", false},
            {"18 MiB of lines one byte over", "plus.txt", false},
            {"4 MB on one line", "une4.txt", false},
            {"18 MiB on one line", "une18.txt", false},
        };
        double baseCpu = 0, baseWall = 0, baseKb = 0;
        for (const Shape& sh : shapes) {
            QList<double> cpu, wall, kb;
            int shown = 0;
            for (int i = 0; i < 3; ++i) {
                const QStringList out = runChild({QStringLiteral("--child"),
                                                  QString::fromLatin1(sh.bare ? "long-bare" : "long-open"), root,
                                                  QString::fromLatin1(sh.file)}).split(u' ');
                cpu.append(out.value(0).toDouble());
                wall.append(out.value(1).toDouble());
                kb.append(out.value(2).toDouble());
                shown = out.value(3).toInt();
            }
            if (baseKb == 0) {
                baseCpu = median(cpu);
                baseWall = median(wall);
                baseKb = median(kb);
            }
            std::printf("%-48s %-7s wall %7.0f ms (%4.2fx)  cpu %7.0f ms (%4.2fx)  peak %5.0f MB (%4.2fx)\n", sh.what,
                        shown ? "shown" : "refused", median(wall), median(wall) / baseWall, median(cpu),
                        median(cpu) / baseCpu, median(kb) / 1024, median(kb) / baseKb);
            std::fflush(stdout);
        }
        return 0;
    }
    QDir(root).mkpath(QStringLiteral("pics"));
    QDir(root).mkpath(QStringLiteral("txt"));
    QDir(root).mkpath(QStringLiteral("app"));
    const QString jpeg = root + QStringLiteral("/pics/photo.jpg");
    writeJpeg(jpeg);
    writeText(root + QStringLiteral("/txt/dix.txt"), 10 * 1024 * 1024);
    {
        QImage pubm(300, 200, QImage::Format_RGB32);
        pubm.fill(Qt::darkBlue);
        pubm.save(root + QStringLiteral("/app/pubm.bmp"), "BMP");
    }
    std::printf("Quelmar open bench (platform %s)\n", qPrintable(QGuiApplication::platformName()));

    // ---- pictures
    {
        Viewer v(root, QStringLiteral("pics"));
        const auto bare = [&] {
            QImageReader r(jpeg);
            const QImage img = r.read();
            if (img.isNull())
                std::exit(1);
        };
        const auto open = [&] {
            if (!v.open(QStringLiteral("photo.jpg")) || !v.f().dessin1.hasPicture())
                std::exit(1);
        };
        // The preview as it was drawn before it decoded only its share: the whole picture.
        const auto wholeFirst = [&] {
            ql::Form1& f = v.f();
            f.dessin1.clearPicture();
            f.verifst();
            f.dessin1.setPicture(f.sys.loadPicture(f.selectionFile()));
            f.dessin1.setTop((f.cadre2.height() - f.dessin1.height()) / 2);
            f.dessin1.setLeft((f.cadre2.width() - f.dessin1.width()) / 2);
            f.widget()->repaint();
        };
        // The load for the view alone, without the open operation and the repaint around it.
        const auto viewLoad = [&] {
            if (v.f().sys.loadPictureView(v.f().selectionFile(), false, v.f().previewRequest()).shown.isNull())
                std::exit(1);
        };
        const int runs = 7;
        for (int stretched : {0, 1}) {
            v.f().Check1.setValue(stretched);
            bare();
            open();
            QList<Cost> b, o, w, l;
            for (int i = 0; i < runs; ++i) {
                b.append(timeMs(bare));
                o.append(timeMs(open));
                w.append(timeMs(wholeFirst));
                l.append(timeMs(viewLoad));
            }
            report(stretched ? "24 MP JPEG stretched, the load alone" : "24 MP JPEG centred, the load alone", l, b,
                   stretched ? 0.5 : 0.35);
            report(stretched ? "24 MP JPEG stretched, whole decoded (before)" : "24 MP JPEG centred, whole decoded (before)", w, b,
                   stretched ? 1.3 : 1.2);
            report(stretched ? "24 MP JPEG stretched to the frame" : "24 MP JPEG centred in the preview", o, b,
                   stretched ? 0.5 : 0.35);
        }
    }

    // ---- a forward step to the next 24 MP picture, read ahead or not, on the UI thread
    {
        QDir(root).mkpath(QStringLiteral("suite"));
        for (const char* n : {"a0.jpg", "a1.jpg", "a2.jpg"})
            QFile::copy(jpeg, root + QStringLiteral("/suite/") + QString::fromLatin1(n));
        QThread::msleep(100);  // a file changed within a clock tick of its read is not trusted
        Viewer v(root, QStringLiteral("suite"));
        ql::Form1& f = v.f();
        // Opens a1 (which reads a2 ahead) and lets the read end, as the time a picture is looked
        // at does; then the timed step to a2, with what was read ahead or without it.
        const auto step = [&](bool ahead) {
            f.Fichier1.setListIndex(0);
            f.Command8.click();
            f.prefetch.waitIdle();
            if (!ahead)
                f.prefetch.drop();
            const int served = f.prefetch.served();
            const Cost c = timeMs([&] {
                f.Command8.click();
                f.widget()->repaint();
            });
            if (f.Fichier1.listIndex() != 2 || (f.prefetch.served() > served) != ahead) {
                std::fprintf(stderr, "the step did not go as measured\n");
                std::exit(1);
            }
            return c;
        };
        for (int full : {0, 1}) {
            f.Check1.setValue(0);
            const int runs = 5;
            QList<Cost> cold, warm;
            for (int i = 0; i < runs; ++i) {
                f.diapl.setValue(full);
                cold.append(step(false));
                f.diapl.setValue(full);
                warm.append(step(true));
            }
            report(full ? "forward step, full screen, read ahead / cold" : "forward step, preview, read ahead / cold", warm,
                   cold, full ? 0.2 : 0.1);
            QList<double> wall, cpu;
            for (const Cost& c : warm) {
                wall.append(c.wall);
                cpu.append(c.cpu);
            }
            // Processor time decides on a busy machine (see above).
            std::printf("%-46s %7.2f ms wall, %5.2f ms cpu on the UI thread  (goal <= 5 ms%s) %s\n",
                        full ? "forward step, full screen, read ahead" : "forward step, preview, read ahead", median(wall),
                        median(cpu), full ? ", preview only" : "", median(cpu) <= 5 || full ? "ok" : "OVER");
            std::fflush(stdout);
        }
        f.fermepleinecran();
    }
    if (args.contains(QLatin1String("--pictures")))
        return 0;

    // ---- text, time
    {
        Viewer v(root, QStringLiteral("txt"));
        BareText bt;
        const QString path = root + QStringLiteral("/txt/dix.txt");
        QList<Cost> b, o;
        for (int i = 0; i < 5; ++i) {
            // Each side starts from an empty view, as an opening after another file does.
            bt.edit->setPlainText(QString());
            b.append(timeMs([&] { bt.load(path); }));
            v.f().Txtedit.setText(QString());
            o.append(timeMs([&] {
                if (!v.open(QStringLiteral("dix.txt")))
                    std::exit(1);
            }));
        }
        report("10 MB text in the text view", o, b, 1.2);
    }

    // ---- text, peak memory in separate processes
    {
        QList<double> b, o;
        for (int i = 0; i < 3; ++i) {
            b.append(runChild({QStringLiteral("--child"), QStringLiteral("text-bare"), root}).toDouble() / 1024);
            o.append(runChild({QStringLiteral("--child"), QStringLiteral("text-open"), root}).toDouble() / 1024);
        }
        report("10 MB text, peak memory", median(o), median(b), 1.2, "MB");
    }

    // ---- start-up to the first painted window, in separate processes started in a small folder.
    // Wall time runs from just before the process is started to its first paint (its end, which
    // nobody waits for, is left out); processor time is the process's own until that paint.
    // Two baselines: a bare window, and a window showing one label, which also pays for the font
    // system's start as any window with words on it does.
    {
        const auto startUp = [&](const QStringList& args) {
            const double before = monotonicMs();
            const QStringList out = runChild(args, root + QStringLiteral("/app")).split(u' ');
            Cost c;
            c.cpu = out.value(0).toDouble();
            c.wall = out.value(1).toDouble() - before;
            return c;
        };
        QList<Cost> bare, labelled, o;
        for (int i = 0; i < 25; ++i) {
            bare.append(startUp({QStringLiteral("--child"), QStringLiteral("start-minimal")}));
            labelled.append(startUp({QStringLiteral("--child"), QStringLiteral("start-labelled")}));
            o.append(startUp({QStringLiteral("--child"), QStringLiteral("start-quelmar"), root + QStringLiteral("/app")}));
        }
        report("start-up to the first paint / bare window", o, bare, 1.5);
        report("start-up to the first paint / labelled window", o, labelled, 1.5);
    }

    // ---- how the time to show a text grows with its size (to set the text view's limit)
    if (args.contains(QLatin1String("--text-scaling"))) {
        const qint64 saved = ql::Form1::textViewLimit;
        ql::Form1::textViewLimit = qint64(1) << 40;
        for (int mb : {8, 12, 16, 18, 20, 24}) {
            const QString name = QStringLiteral("t%1.txt").arg(mb);
            writeText(root + QStringLiteral("/txt/") + name, qint64(mb) * 1024 * 1024);
            Viewer v(root, QStringLiteral("txt"));
            QList<double> w, c;
            for (int i = 0; i < 3; ++i) {
                v.f().Txtedit.setText(QString());
                const Cost cost = timeMs([&] {
                    if (!v.open(name))
                        std::exit(1);
                });
                w.append(cost.wall);
                c.append(cost.cpu);
            }
            std::printf("text of %2d MB: %7.1f ms to show, %7.1f ms of processor (%.1f ms per MB)\n", mb, median(w),
                        median(c), median(c) / mb);
            std::fflush(stdout);
            QFile::remove(root + QStringLiteral("/txt/") + name);
        }
        ql::Form1::textViewLimit = saved;
    }
    return 0;
}
