// The installed program: its layout, the launcher and metadata files, the Debian package, and a
// start of the installed program through its bin/ link.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one child run: code stays -1 when the program timed out or did not exit normally, and
// out holds its standard output and error together.
struct Run {
    int code = -1;
    QString out;
};

// Starts program with args and waits up to timeoutMs, five minutes by default; an empty cwd keeps
// the test's own working folder. On timeout the child is killed and reaped before returning, so no
// process outlives the call.
Run run(const QString& program, const QStringList& args, const QString& cwd = {}, int timeoutMs = 300000)
{
    QProcess p;
    // Merging the channels lets one readAll collect error messages too, and the callers print that
    // text in their failure messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    Run r;
    // waitForFinished also returns false when the program could not be started, so that case
    // reports "timed out" with code -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("timed out");
        return r;
    }
    // A crash maps to -1, so it can never pass a check for exit code 0, whatever exitCode would
    // report.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

} // namespace

// QtTest runs initTestCase first and then the slots in declaration order. Every slot reads the
// tree that initTestCase installs under prefix_.
class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layout();
    void metadataValidates();
    void installedProgramStartsWithItsPicture();
    void debianPackage();

private:
    // Created with the test object and removed when it is destroyed; it serves as the install
    // prefix for all slots.
    QTemporaryDir prefix_;
};

void TestInstall::initTestCase()
{
    // QUELMAR_CMAKE and QUELMAR_BINARY_DIR are string-literal macros; this runs "cmake --install
    // <build dir> --prefix <temp dir>", and every later slot depends on its success.
    const Run r = run(QStringLiteral(QUELMAR_CMAKE), {QStringLiteral("--install"), QStringLiteral(QUELMAR_BINARY_DIR),
                                                      QStringLiteral("--prefix"), prefix_.path()});
    QVERIFY2(r.code == 0, qPrintable(r.out));
}

void TestInstall::layout()
{
    const QString p = prefix_.path();
    // bin/quelmar must be a symbolic link whose resolved target is the real executable in
    // lib/quelmar.
    const QFileInfo link(p + QStringLiteral("/bin/quelmar"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.canonicalFilePath(), QFileInfo(p + QStringLiteral("/lib/quelmar/quelmar")).canonicalFilePath());
    QVERIFY(QFileInfo(p + QStringLiteral("/lib/quelmar/quelmar")).isExecutable());
    QVERIFY(QFileInfo::exists(p + QStringLiteral("/lib/quelmar/pubm.bmp")));
    // The launcher starts the program in its own folder.
    QFile entry(p + QStringLiteral("/share/applications/org.quelmar.Quelmar.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The newlines on both sides make this match a whole Path= line carrying this exact prefix,
    // not merely a line that begins with it.
    QVERIFY2(text.contains(QStringLiteral("\nPath=%1/lib/quelmar\n").arg(p)), qPrintable(text));
    // File managers offer it for the files it shows, and hand it the one file.
    QVERIFY2(text.contains(QStringLiteral("\nExec=quelmar %f\n")), qPrintable(text));
    // Each MIME type must appear followed by ';', the separator of a desktop entry list.
    for (const char* type : {"image/bmp", "image/gif", "image/jpeg", "image/vnd.microsoft.icon", "image/wmf", "text/plain"})
        QVERIFY2(text.contains(QLatin1String(type) + u';'), type);
    // Debian's documentation folder is named after the package and holds its copyright file.
    QVERIFY(QFileInfo::exists(p + QStringLiteral("/share/doc/quelmar/copyright")));
    QVERIFY(QFileInfo::exists(p + QStringLiteral("/share/metainfo/org.quelmar.Quelmar.metainfo.xml")));
    // Each PNG must load and be exactly side × side pixels, so a 32 px file in the 16x16 folder
    // fails.
    for (int side : {16, 32, 48, 64, 128, 256}) {
        const QString icon = p + QStringLiteral("/share/icons/hicolor/%1x%1/apps/org.quelmar.Quelmar.png").arg(side);
        QImage img(icon);
        QVERIFY2(!img.isNull(), qPrintable(icon));
        QCOMPARE(img.size(), QSize(side, side));
    }
    QVERIFY(QFileInfo::exists(p + QStringLiteral("/share/icons/hicolor/scalable/apps/org.quelmar.Quelmar.svg")));
}

void TestInstall::metadataValidates()
{
    // Both validators are needed; if either is missing, the slot is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        QSKIP("desktop-file-utils or appstream is not installed");
    const QString p = prefix_.path();
    Run r = run(QStringLiteral("desktop-file-validate"), {p + QStringLiteral("/share/applications/org.quelmar.Quelmar.desktop")});
    // Exit code 0 is not enough: any printed output, warnings included, fails the check.
    QVERIFY2(r.code == 0 && r.out.trimmed().isEmpty(), qPrintable(r.out));
    // --no-net keeps appstreamcli from checking URLs over the network, so the result does not
    // depend on connectivity.
    r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             p + QStringLiteral("/share/metainfo/org.quelmar.Quelmar.metainfo.xml")});
    QVERIFY2(r.code == 0, qPrintable(r.out));
}

void TestInstall::installedProgramStartsWithItsPicture()
{
    QProcess prog;
    prog.start(prefix_.path() + QStringLiteral("/bin/quelmar"), {});
    QVERIFY(prog.waitForStarted());
    // The window is taken as 453 × 435 and centred on the primary screen; on 1920 × 1080 the
    // origin is (733, 322), so the frame starts at (767, 346).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint origin((screen.width() - 453) / 2, (screen.height() - 435) / 2);
    // The preview frame lies at 34, 24 inside the window, 385 × 285 pixels, black when empty;
    // the start-up picture is centred in it.
    const QRect frame(origin + QPoint(34, 24), QSize(385, 285));
    bool shown = false;
    // Polls at most 100 times with 100 ms waits, giving the program about ten seconds to show the
    // picture.
    for (int i = 0; i < 100 && !shown; ++i) {
        QTest::qWait(100);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int coloured = 0;
        // Samples every 8th pixel and skips a 20 px margin: 43 columns × 31 rows = 1333 samples.
        // More than 100 samples brighter than grey 40 count as a shown picture.
        for (int y = frame.top() + 20; y < frame.bottom() - 20; y += 8)
            for (int x = frame.left() + 20; x < frame.right() - 20; x += 8)
                if (qGray(shot.pixel(x, y)) > 40)
                    ++coloured;
        shown = coloured > 100;
    }
    // Checked while the program is still up: it must not have exited during the wait.
    QCOMPARE(prog.state(), QProcess::Running);
    prog.kill();
    prog.waitForFinished();
    // Checked only after the kill, so the program is already stopped when a failure returns from
    // the slot.
    QVERIFY2(shown, "the start-up picture is not shown in the preview frame");
}

void TestInstall::debianPackage()
{
    // Without dpkg-shlibdeps the slot is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
        QSKIP("dpkg-dev is not installed");
    QTemporaryDir out;
    // Builds the package from the build tree's CPack configuration into a fresh temporary folder,
    // so any .deb found there comes from this run.
    const Run r = run(QStringLiteral(QUELMAR_CPACK), {QStringLiteral("--config"), QStringLiteral(QUELMAR_BINARY_DIR "/CPackConfig.cmake"),
                                                      QStringLiteral("-B"), out.path()});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")});
    // Exactly one package is expected; debs.first() below relies on it.
    QCOMPARE(debs.size(), 1);
    // dpkg-deb -f prints only the Depends field; the checks below are substring matches on that
    // text.
    const Run f = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), out.path() + QLatin1Char('/') + debs.first(), QStringLiteral("Depends")});
    QCOMPARE(f.code, 0);
    for (const char* dep : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-qpa-plugins", "qt6-translations-l10n"})
        QVERIFY2(f.out.contains(QLatin1String(dep)), qPrintable(f.out));
    // The pictures are rendered during the build: the program does not read SVG.
    QVERIFY2(!f.out.contains(QLatin1String("libqt6svg6")), qPrintable(f.out));
    // dpkg-deb -c lists the archive contents with "./" paths and shows links as "name -> target".
    // The bin link must be the relative ../lib/quelmar/quelmar.
    const Run c = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), out.path() + QLatin1Char('/') + debs.first()});
    QVERIFY(c.out.contains(QLatin1String("./usr/lib/quelmar/pubm.bmp")));
    QVERIFY(c.out.contains(QLatin1String("./usr/bin/quelmar -> ../lib/quelmar/quelmar")));
    QVERIFY2(c.out.contains(QLatin1String("./usr/share/doc/quelmar/copyright")), qPrintable(c.out));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
