// The about box: its texts, how it closes, the registry reader and the system-information launcher.
#include "support/fixture.h"
#include "support/modal.h"

#include "about/aide.h"
#include "platform/registry.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using qltest::TestProgram;

namespace {

// The first key holds the value PATH and the second the value MSINFO in startSysInfo.
const QString kFirstKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kSecondKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
// The exact text of the box shown when nothing is launched.
const QString kUnavailable = QStringLiteral("Les informations système ne sont pas disponibles actuellement");

struct Launch {
    QString program;
    QStringList args;
};

// A registry value as the tests store it: type -1 for none.
struct Value {
    // Type -1 stores nothing. The rows use 1 for text, 4 for a number and 3 for another type.
    int type = -1;
    QByteArray data;
};

void store(ql::Registry& reg, const QString& key, const QString& name, const Value& v)
{
    if (v.type >= 0)
        reg.setValue(ql::HKEY_LOCAL_MACHINE_, key, name, uint32_t(v.type), v.data);
}

// An executable file at a program-form path.
void makeExecutable(const TestProgram& tp, const QString& programPath)
{
    // The script only exits 0; it is made executable so the about box's check finds a runnable
    // file.
    tp.write(programPath, "#!/bin/sh\nexit 0\n");
    QVERIFY(::chmod(QFile::encodeName(tp.native(programPath)).constData(), 0755) == 0);
}

} // namespace

// Lets Value serve as a QTest data column.
Q_DECLARE_METATYPE(Value)

class TestAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textsAtLoad();
    void closing_data();
    void closing();
    void eachShowingLoadsAfresh();
    void getKeyValue_data();
    void getKeyValue();
    void getKeyValueEmptyData();
    void startSysInfo_data();
    void startSysInfo();
};

void TestAbout::textsAtLoad()
{
    TestProgram tp;
    ql::aide box(tp.program());
    // load() without showing, so the captions are read as load sets them.
    box.load();

    QCOMPARE(box.caption(), QStringLiteral("À propos de Quelmar"));
    // Compared as bytes, so À must be the single precomposed UTF-8 character.
    QCOMPARE(box.caption().toUtf8(), QByteArray("\xc3\x80 propos de Quelmar"));
    QCOMPARE(box.lblVersion.caption(), QStringLiteral("Version 4.3.51"));
    // Lines are separated by bare carriage returns and compared character for character.
    const QString disclaimer = QString::fromUtf8(
        "Avertissement.."
        "\rAucune responsabilit\xc3\xa9 ne peut etre retenue"
        "\rA la suite de probl\xc3\xa9mes que vous pourriez rencontr\xc3\xa9s"
        "\rA la suite ou pendant l'utilisation de ce programme"
        "\rVous utilisez ce programme en toute connaissance de cause");
    QCOMPARE(box.lblDisclaimer.caption(), disclaimer);
    QVERIFY(box.lblDescription.caption().startsWith(QStringLiteral("Visionneur /  Editeur .. ")));
    QCOMPARE(box.Label1.caption(), QStringLiteral("Q u e l m a r"));
    QCOMPARE(box.cmdOK.caption(), QStringLiteral("OK"));
    QCOMPARE(box.cmdSysInfo.caption(), QStringLiteral("&Infos système..."));
    QVERIFY(box.cmdOK.isDefault());
    QVERIFY(box.cmdOK.isCancel());
    // OK is both the default and the cancel button, so Enter and Escape each press it, which
    // closing() relies on.
    QCOMPARE(box.defaultButton, &box.cmdOK);
    QCOMPARE(box.cancelButton, &box.cmdOK);
}

void TestAbout::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << QStringLiteral("ok");
    QTest::newRow("Enter") << QStringLiteral("enter");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close button") << QStringLiteral("close");
}

void TestAbout::closing()
{
    QFETCH(QString, how);
    TestProgram tp;
    ql::Form1& f1 = tp.start();
    bool shown = false;
    // The step exists before showAbout, which stays in the box's modal loop until the step closes
    // it.
    qltest::ModalStep user(qltest::aboutBoxOf(tp.program()), [&](ql::Form& f) {
        auto& box = dynamic_cast<ql::aide&>(f);
        shown = box.visible();
        if (how == u"ok")
            QTest::mouseClick(box.cmdOK.widget(), Qt::LeftButton);
        else if (how == u"enter")
            QTest::keyClick(box.widget()->windowHandle(), Qt::Key_Return);
        else if (how == u"escape")
            QTest::keyClick(box.widget()->windowHandle(), Qt::Key_Escape);
        else
            box.widget()->close();
        // Not closed: leave anyway so that a fault cannot block the suite.
        if (box.visible()) {
            // Cleared so that QVERIFY(shown) reports a box that did not close.
            shown = false;
            box.hide();
        }
    });

    tp.program().showAbout();

    QVERIFY(user.ran());
    QVERIFY(shown);
    // Once closed, the box is discarded and f1 is active again.
    QVERIFY(tp.program().about() == nullptr);
    QCOMPARE(tp.program().active(), static_cast<ql::Form*>(&f1));
}

void TestAbout::eachShowingLoadsAfresh()
{
    TestProgram tp;
    tp.start();
    QList<ql::aide*> boxes;
    QStringList versions;
    auto look = [&](ql::Form& f) {
        auto& box = dynamic_cast<ql::aide&>(f);
        boxes.append(&box);
        versions.append(box.lblVersion.caption());
        // The caption is changed, so a second showing that reads "Version 4.3.51" must have loaded
        // a new box.
        box.lblVersion.setCaption(QStringLiteral("changé"));
        QTest::mouseClick(box.cmdOK.widget(), Qt::LeftButton);
    };

    // Each showing gets its own step, because a step acts only once.
    for (int showing = 0; showing < 2; ++showing) {
        qltest::ModalStep user(qltest::aboutBoxOf(tp.program()), look);
        tp.program().showAbout();
        QVERIFY(user.ran());
    }

    QCOMPARE(boxes.size(), 2);
    QCOMPARE(versions, (QStringList{QStringLiteral("Version 4.3.51"), QStringLiteral("Version 4.3.51")}));
}

void TestAbout::getKeyValue_data()
{
    QTest::addColumn<Value>("stored");        // under the first key, value "PATH"
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("text");        // the result text afterwards (it starts as "avant")

    const QString path = QStringLiteral("PATH");
    // A trailing NUL is dropped; 18 characters plus NUL give the 18-character path.
    QTest::newRow("string ending in its NUL") << Value{1, QByteArray("C:\\outils\\info.exe", 18) + '\0'} << kFirstKey
                                             << path << true << QStringLiteral("C:\\outils\\info.exe");
    QTest::newRow("string without NUL keeps its last character")
        << Value{1, QByteArray("C:\\outils\\info.exe")} << kFirstKey << path << true
        << QStringLiteral("C:\\outils\\info.exe");
    QTest::newRow("only a NUL") << Value{1, QByteArray(1, '\0')} << kFirstKey << path << true << QString();
    // The key path and the value name are found regardless of letter case.
    QTest::newRow("key path in other letter case") << Value{1, QByteArray("x\0", 2)}
                                                   << QStringLiteral("software\\microsoft\\shared tools\\msinfo")
                                                   << QStringLiteral("path") << true << QStringLiteral("x");
    // 12 bytes are "C:\donn" (7), é in UTF-8 (2), "es" (2) and the NUL (1), which give
    // "C:\données".
    QTest::newRow("accented ANSI text") << Value{1, QByteArray("C:\\donn\xc3\xa9" "es\0", 12)} << kFirstKey << path
                                        << true << QStringLiteral("C:\\données");
    // 1024 bytes is the largest accepted; 1025 fails and leaves the result empty.
    QTest::newRow("exactly 1024 bytes") << Value{1, QByteArray(1024, 'a')} << kFirstKey << path << true
                                        << QString(1024, u'a');
    QTest::newRow("too large") << Value{1, QByteArray(1025, 'a')} << kFirstKey << path << false << QString();
    // Little-endian numbers: 2a 00 00 00 is 42, and 01 10 00 00 is 0x1001, or 4097.
    QTest::newRow("number") << Value{4, QByteArray("\x2a\x00\x00\x00", 4)} << kFirstKey << path << true
                            << QStringLiteral("42");
    QTest::newRow("number over two bytes") << Value{4, QByteArray("\x01\x10\x00\x00", 4)} << kFirstKey << path
                                           << true << QStringLiteral("4097");
    // Another type counts as read but leaves the caller's text untouched.
    QTest::newRow("another type leaves the text") << Value{3, QByteArray("C:\\x\0", 5)} << kFirstKey << path << true
                                                  << QStringLiteral("avant");
    // A missing value or key gives false and an empty result.
    QTest::newRow("missing value") << Value{1, QByteArray("x\0", 2)} << kFirstKey << QStringLiteral("AUTRE") << false
                                   << QString();
    QTest::newRow("missing key") << Value{1, QByteArray("x\0", 2)} << QStringLiteral("SOFTWARE\\Autre") << path << false
                                 << QString();
}

void TestAbout::getKeyValue()
{
    QFETCH(Value, stored);
    QFETCH(QString, key);
    QFETCH(QString, valueName);
    QFETCH(bool, read);
    QFETCH(QString, text);
    TestProgram tp;
    store(tp.sys().registry, kFirstKey, QStringLiteral("PATH"), stored);
    ql::aide box(tp.program());
    box.load();

    uint32_t root = ql::HKEY_LOCAL_MACHINE_;
    QString result = QStringLiteral("avant");
    QCOMPARE(box.GetKeyValue(root, key, valueName, result), read);
    QCOMPARE(result, text);
    // The machine-wide key is opened for reading only: it is found again, nothing was left locked.
    QString again = QStringLiteral("avant");
    // A second read gives the same answer.
    QCOMPARE(box.GetKeyValue(root, key, valueName, again), read);
}

void TestAbout::getKeyValueEmptyData()
{
    TestProgram tp;
    // A text value with no bytes at all.
    store(tp.sys().registry, kFirstKey, QStringLiteral("PATH"), Value{1, QByteArray()});
    ql::aide box(tp.program());
    box.load();
    uint32_t root = ql::HKEY_LOCAL_MACHINE_;
    QString key = kFirstKey;
    QString name = QStringLiteral("PATH");
    QString result;
    // Data of no length cannot be trimmed: the failure goes to the caller's handler.
    QVERIFY_THROWS_EXCEPTION(ql::PlatformError, box.GetKeyValue(root, key, name, result));
}

void TestAbout::startSysInfo_data()
{
    QTest::addColumn<Value>("first");
    QTest::addColumn<Value>("second");
    QTest::addColumn<bool>("toolInstalled");   // a system-information program on PATH
    QTest::addColumn<QString>("launched");     // "tool": the installed one; a program path; "" nothing

    const Value none;
    // In every row where this second value leads to a launch, what is launched is the hardinfo
    // fake on PATH, not a file under C:\tools.
    const Value tools{1, QByteArray("C:\\tools\0", 9)};
    const QString own = QStringLiteral("C:\\tools\\sysinfo");
    // A first value naming the executable file launches its native path.
    QTest::newRow("first found") << Value{1, QByteArray("C:\\tools\\sysinfo\0", 17)} << none << false << own;
    QTest::newRow("first found without NUL") << Value{1, QByteArray("C:\\tools\\sysinfo")} << none << false << own;
    QTest::newRow("first found wins over second") << Value{1, QByteArray("C:\\tools\\sysinfo\0", 17)} << tools << true
                                                  << own;
    // A first value naming a file that does not exist launches nothing and shows kUnavailable,
    // even though the tool is installed.
    QTest::newRow("first stale, second not tried") << Value{1, QByteArray("C:\\tools\\parti\0", 15)} << tools << true
                                                   << QString();
    QTest::newRow("first of another type, second not tried") << Value{3, QByteArray("C:\\tools\\sysinfo\0", 17)}
                                                             << tools << true << QString();
    QTest::newRow("first of no length, second not tried") << Value{1, QByteArray()} << tools << true << QString();
    // 2000 bytes is over the 1024-byte limit, so the first read fails as a missing value would,
    // and the second key is used.
    QTest::newRow("first too large, second tried") << Value{1, QByteArray(2000, 'a')} << tools << true
                                                   << QStringLiteral("tool");
    QTest::newRow("only second, tool there") << none << tools << true << QStringLiteral("tool");
    QTest::newRow("only second without NUL, tool there") << none << Value{1, QByteArray("C:\\tools")} << true
                                                         << QStringLiteral("tool");
    QTest::newRow("only second, tool missing") << none << tools << false << QString();
    QTest::newRow("neither") << none << none << true << QString();
}

void TestAbout::startSysInfo()
{
    QFETCH(Value, first);
    QFETCH(Value, second);
    QFETCH(bool, toolInstalled);
    QFETCH(QString, launched);
    TestProgram tp;
    // Only the fakes are on PATH, so whether hardinfo is installed decides the row.
    tp.fakes.isolate();
    if (toolInstalled)
        tp.fakes.install(QStringLiteral("hardinfo"));
    // The file the first key can name exists in every row, and is executable.
    makeExecutable(tp, QStringLiteral("C:\\tools\\sysinfo"));
    store(tp.sys().registry, kFirstKey, QStringLiteral("PATH"), first);
    store(tp.sys().registry, kSecondKey, QStringLiteral("MSINFO"), second);
    QList<Launch> launches;
    // Collects each launch's program and arguments.
    tp.sys().launcher.onLaunch = [&](const QString& p, const QStringList& a, const QString&) { launches.append({p, a}); };
    tp.start();
    // Boxes from start() are cleared, so only those caused by the click are counted.
    tp.msgs().boxes.clear();
    bool stayedOpen = false;
    qltest::ModalStep user(qltest::aboutBoxOf(tp.program()), [&](ql::Form& f) {
        auto& box = dynamic_cast<ql::aide&>(f);
        QTest::mouseClick(box.cmdSysInfo.widget(), Qt::LeftButton);
        // The box stays open after the click whether or not anything was launched.
        stayedOpen = box.visible();
        QTest::mouseClick(box.cmdOK.widget(), Qt::LeftButton);
    });

    tp.program().showAbout();

    QVERIFY(user.ran());
    QVERIFY(stayedOpen);
    if (launched.isEmpty()) {
        QCOMPARE(launches.size(), 0);
        QCOMPARE(tp.msgs().boxes.size(), 1);
        QCOMPARE(tp.msgs().boxes.first().text, kUnavailable);
        QCOMPARE(tp.msgs().boxes.first().style, 0);
        QCOMPARE(tp.msgs().boxes.first().title, QString());
        return;
    }
    QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
    QCOMPARE(launches.size(), 1);
    // "tool" stands for the fake in the bin folder; any other value is a program path made native.
    const QString expected = launched == u"tool" ? tp.fakes.binDir() + QStringLiteral("/hardinfo") : tp.native(launched);
    QCOMPARE(launches.first().program, expected);
    QCOMPARE(launches.first().args, QStringList());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
