// Starts the real program under the test's X server and checks that its window appears at its
// fixed size (6795 × 6525 twips), centred on the screen.
#include <QGuiApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestSmoke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAppearsAtItsSize();
    void noDisplayIsOneLine();
    void gnomeDesktopLoadsNoToolkit();
    void openWithArgument_data();
    void openWithArgument();
};

namespace {

// The X server's window tree, as xwininfo lists it.
QString windowTree()
{
    QProcess xw;
    xw.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    xw.waitForFinished();
    return QString::fromLocal8Bit(xw.readAllStandardOutput());
}

} // namespace

void TestSmoke::windowAppearsAtItsSize()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("xwininfo (x11-utils) is not installed");
    QProcess prog;
    prog.setProgram(QStringLiteral(QUELMAR_BINARY_DIR "/quelmar"));
    prog.start();
    QVERIFY(prog.waitForStarted());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString expected = QStringLiteral("453x435+%1+%2").arg((screen.width() - 453) / 2).arg((screen.height() - 435) / 2);
    QString tree;
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        QTest::qWait(100);
        tree = windowTree();
        found = tree.contains(expected);
    }
    QVERIFY(prog.state() == QProcess::Running);
    prog.kill();
    prog.waitForFinished();
    if (!found)
        qWarning().noquote() << tree;
    QVERIFY2(found, qPrintable(QStringLiteral("no window %1").arg(expected)));
}

void TestSmoke::noDisplayIsOneLine()
{
    QProcess prog;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    prog.setProcessEnvironment(env);
    prog.start(QStringLiteral(QUELMAR_BINARY_DIR "/quelmar"), {});
    QVERIFY(prog.waitForFinished(10000));
    QVERIFY(prog.exitCode() != 0);
    const QString err = QString::fromLocal8Bit(prog.readAllStandardError()).trimmed();
    QVERIFY(!err.isEmpty());
    QVERIFY(!err.contains(QLatin1Char('\n')));
}

// The windows draw their own look: on a GNOME desktop the program must not pay for loading GTK
// through the desktop's platform theme (tens of milliseconds at every start).
void TestSmoke::gnomeDesktopLoadsNoToolkit()
{
    const QString gtkTheme = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    if (!QFile::exists(gtkTheme))
        QSKIP("the GTK platform theme is not installed, so nothing could load GTK");
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("xwininfo (x11-utils) is not installed");
    QProcess prog;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    prog.setProcessEnvironment(env);
    prog.start(QStringLiteral(QUELMAR_BINARY_DIR "/quelmar"), {});
    QVERIFY(prog.waitForStarted());
    // Once the window is on the screen the platform theme has long been chosen.
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        QTest::qWait(100);
        shown = windowTree().contains(QStringLiteral("453x435"));
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(prog.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    prog.kill();
    prog.waitForFinished();
    QVERIFY(shown);
    QVERIFY(mapped.contains("libQt6Widgets"));
    QVERIFY2(!mapped.contains("libgtk-3"), "GTK was loaded on a GNOME desktop");
}

void TestSmoke::openWithArgument_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("a text file") << true;
    QTest::newRow("a missing file") << false;
}

// The program started with one argument, as a file manager does: a file that exists opens with
// no message; a missing one gets its message box (titled "Quelmar") over the started viewer.
void TestSmoke::openWithArgument()
{
    QFETCH(bool, exists);
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("xwininfo (x11-utils) is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lettre.txt"));
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Bonjour");
    }
    QProcess prog;
    prog.start(QStringLiteral(QUELMAR_BINARY_DIR "/quelmar"), {file});
    QVERIFY(prog.waitForStarted());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString viewer = QStringLiteral("453x435+%1+%2").arg((screen.width() - 453) / 2).arg((screen.height() - 435) / 2);
    const QString message = QStringLiteral("\"Quelmar\": (\"quelmar\"");
    QString tree;
    // A loaded machine may take a while to start it.
    const bool shown = QTest::qWaitFor([&] { return (tree = windowTree()).contains(viewer); }, 20000);
    QVERIFY2(shown, qPrintable(tree));
    if (!exists)
        QVERIFY2(QTest::qWaitFor([&] { return (tree = windowTree()).contains(message); }, 20000), qPrintable(tree));
    else
        QTest::qWait(1000);
    tree = windowTree();
    QCOMPARE(prog.state(), QProcess::Running);
    prog.kill();
    prog.waitForFinished();
    QVERIFY2(tree.contains(message) == !exists, qPrintable(tree));
}

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
