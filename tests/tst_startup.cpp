// Start-up of the viewer, its activation, the counters and the small shared routines (banner,
// text-view switches, button group, focus rule).
#include "support/fixture.h"

#include "platform/pictures.h"

#include <QDir>
#include <QFontMetrics>
#include <QtTest>

using qltest::TestProgram;

// Each test builds its own TestProgram and starts the viewer from it, so nothing carries over from
// one test to the next.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countersAtStart_data();
    void countersAtStart();
    void workingFolderIsTheProgramFolder();
    void startupPicture();
    void withoutStartupPicture_data();
    void withoutStartupPicture();
    void stateAfterStart();
    void activationFollowsTheDialog();
    void activationStopsAtARemovedDrive();
    void pathChangeFollowsTheDialogFolder();
    void focusRule_data();
    void focusRule();
    void bannerFitsTheStatusLine();
    void textViewSwitches();
    void buttonGroup();
    void recomputeRemaining_data();
    void recomputeRemaining();
    void unloadEndsTheProgram();
    void openWith_data();
    void openWith();
};

// The counters describe the folder current when the window is created (here D:\start), even
// though the activation moves the file list on to the program's folder right after.
void TestStartup::countersAtStart_data()
{
    // The number of ordinary files written into D:\start; every row also gets a subfolder and a
    // dot-file, and the expected counters still equal this number.
    QTest::addColumn<int>("files");
    QTest::newRow("empty folder") << 0;
    QTest::newRow("one file") << 1;
    QTest::newRow("seven files") << 7;
}

void TestStartup::countersAtStart()
{
    QFETCH(int, files);
    TestProgram tp(1);
    tp.mkdir(QStringLiteral("D:\\start\\sub"));
    for (int i = 0; i < files; ++i)
        tp.write(QStringLiteral("D:\\start\\f%1.txt").arg(i));
    // Written in every row, yet all three counters must equal `files`, so neither a name starting
    // with a dot nor the subfolder "sub" may be counted.
    tp.write(QStringLiteral("D:\\start\\.hidden"));
    // Drive first, then folder: the working folder must already be D:\start when start() runs,
    // because the counters describe that folder.
    tp.sys().fs.chDrive(QStringLiteral("D:"));
    tp.sys().fs.chDir(QStringLiteral("D:\\start"));

    ql::Form1& f = tp.start();
    // On screen and given the events of its showing (activation, focus), as the real program.
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));
    // Gives the events queued by the showing (activation, focus) time to run before anything is
    // read.
    QTest::qWait(100);
    // With nothing selected Text4 is "0", so the remaining count in lblCount equals the total,
    // e.g. 7 files give 7, 7, "0".
    const QString n = QString::number(files);
    QCOMPARE(f.Text3.text(), n);
    QCOMPARE(f.Text4.text(), QStringLiteral("0"));
    QCOMPARE(f.lblCount.text(), n);
    // The activation moved the list but did not recount.
    QCOMPARE(f.Fichier1.path(), TestProgram::appFolder());
    // The moved list has no selection, which is why Text4 stays at "0".
    QCOMPARE(f.Fichier1.listIndex(), -1);
}

void TestStartup::workingFolderIsTheProgramFolder()
{
    TestProgram tp(1);
    tp.mkdir(QStringLiteral("D:\\ailleurs"));
    tp.sys().fs.chDrive(QStringLiteral("D:"));
    tp.sys().fs.chDir(QStringLiteral("D:\\ailleurs"));
    ql::Form1& f = tp.start();
    // Start-up left D:\ailleurs and went to drive C and the program folder, whatever the working
    // folder was before.
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'C'));
    QCOMPARE(tp.sys().fs.curDir(), TestProgram::appFolder());
    // The dialog was created during start-up, after the change: it starts on the program folder.
    QVERIFY(tp.program().hasForm2());
    QCOMPARE(f.dialog().répertoire1.path(), TestProgram::appFolder());
    QCOMPARE(f.dialog().lecteur1.drive().at(0).toUpper(), QChar(u'C'));
}

void TestStartup::startupPicture()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    // With the default fixture the preview holds the start-up picture unchanged: 64 × 48, and the
    // pixel at (10, 10) keeps its colour.
    QVERIFY(f.dessin1.hasPicture());
    QCOMPARE(f.dessin1.picture().size(), QSize(64, 48));
    QCOMPARE(f.dessin1.picture().pixelColor(10, 10), QColor(30, 90, 200));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// No "pubm.bmp", or one that is not a picture: a black, empty preview and no message; the rest
// of the start-up runs (the dialog exists, the editor choice was made, the timer has its period).
void TestStartup::withoutStartupPicture_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    // Three ways to have no usable picture: no file, a file that starts like a bitmap but is not
    // one, and a zero-length file.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("BM this is no bitmap") << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestStartup::withoutStartupPicture()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    // This fixture is built with false as its second argument; in the "missing" row nothing writes
    // pubm.bmp, and the preview must come up empty.
    TestProgram tp(0, false);
    if (present)
        tp.write(QStringLiteral("C:\\app\\pubm.bmp"), content);
    // With a fake gimp installed and isolate() called, the dialog's imagepsp box is expected to be
    // set once start-up has run.
    tp.fakes.install(QStringLiteral("gimp"));
    tp.fakes.isolate();
    ql::Form1& f = tp.start();
    QVERIFY(tp.msgs().boxes.isEmpty());
    QVERIFY(!f.dessin1.hasPicture());
    QVERIFY(f.visible());
    QVERIFY(tp.program().hasForm2());
    QVERIFY(f.dialog().imagepsp.value());
    // 3000 is the period the activation's last step gives the timer, so this proves start-up ran
    // to its end.
    QCOMPARE(f.Timer1.interval(), 3000);
    QCOMPARE(f.Text1.text(), ql::Form1::banner());
    // The program did not end itself over the bad picture.
    QCOMPARE(tp.ends, 0);
}

void TestStartup::stateAfterStart()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    QCOMPARE(f.Text1.text(), ql::Form1::banner());
    QCOMPARE(f.etiquette1.caption(), QStringLiteral("QUELMAR"));
    QVERIFY(!f.Txtedit.visible());
    QVERIFY(!f.image2.visible());
    QCOMPARE(f.lstFoundFiles.listCount(), 0);
    // Buttons that need a file or a result stay disabled until one exists; the tooltip names the
    // button when a check fails.
    for (ql::CommandButton* b : {&f.Command10, &f.Command9, &f.Commande8, &f.Command6, &f.Commande4, &f.Commande6, &f.Commande1})
        QVERIFY2(!b->enabled(), qPrintable(b->toolTip()));
    for (ql::CommandButton* b : {&f.Command5, &f.Command8, &f.pub, &f.Command1, &f.Commande5, &f.Command4, &f.Commande3})
        QVERIFY2(b->enabled(), qPrintable(b->toolTip()));
    QCOMPARE(f.diapl.value(), 0);
    QCOMPARE(f.Check1.value(), 0);
    QCOMPARE(f.option1.value(), 0);
    QVERIFY(f.Fichier1.hasFocus());
    // 0 is the pointer value the program is expected to hold after start-up.
    QCOMPARE(tp.sys().mousePointer(), 0);
}

void TestStartup::activationFollowsTheDialog()
{
    TestProgram tp(1);
    tp.write(QStringLiteral("D:\\photos\\a.bmp"));
    tp.write(QStringLiteral("D:\\photos\\b.bmp"));
    ql::Form1& f = tp.start();
    const QString total = f.Text3.text();
    ql::Form2& d = f.dialog();
    // The dialog is put on D:\photos, then the drive is changed away from it, so only
    // Form_Activate can bring it back.
    d.lecteur1.setDrive(QStringLiteral("d:"));
    d.répertoire1.setPath(QStringLiteral("D:\\photos"));
    // Somebody moved the working folder meanwhile; the activation puts it back on the dialog's.
    tp.sys().fs.chDrive(QStringLiteral("C:"));
    f.Form_Activate();
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'D'));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("D:\\photos"));
    QCOMPARE(f.Fichier1.path(), QStringLiteral("D:\\photos"));
    // The two bitmaps written to D:\photos, listed by the file list once it follows the dialog.
    QCOMPARE(f.Fichier1.listCount(), 2);
    QVERIFY(f.Fichier1.hasFocus());
    // The counters are not recomputed at activation.
    QCOMPARE(f.Text3.text(), total);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TestStartup::activationStopsAtARemovedDrive()
{
    TestProgram tp(1);
    tp.write(QStringLiteral("D:\\photos\\a.bmp"));
    ql::Form1& f = tp.start();
    ql::Form2& d = f.dialog();
    d.lecteur1.setDrive(QStringLiteral("d:"));
    d.répertoire1.setPath(QStringLiteral("D:\\photos"));
    tp.sys().fs.chDrive(QStringLiteral("C:"));
    tp.sys().fs.chDir(QStringLiteral("C:\\app"));
    f.Fichier1.setPath(QStringLiteral("C:\\app"));
    // Set to 0 so that a value of 3000 afterwards would show the activation reached its last step.
    f.Timer1.setInterval(0);
    // The volume goes away.
    QVERIFY(QDir(tp.root() + QStringLiteral("/d")).removeRecursively());
    f.Form_Activate();
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'C'));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\app"));
    QCOMPARE(f.Fichier1.path(), QStringLiteral("C:\\app"));
    // It stopped before its last step, which gives the timer its period.
    QCOMPARE(f.Timer1.interval(), 0);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TestStartup::pathChangeFollowsTheDialogFolder()
{
    TestProgram tp;
    tp.mkdir(QStringLiteral("C:\\a"));
    tp.mkdir(QStringLiteral("C:\\b"));
    ql::Form1& f = tp.start();
    f.dialog().répertoire1.setPath(QStringLiteral("C:\\a"));
    // Reset to C:\app, so that C:\a can only come from the handler run by the path change below.
    tp.sys().fs.chDir(QStringLiteral("C:\\app"));
    // The file list moves elsewhere: the working folder is the dialog's, not the list's.
    f.Fichier1.setPath(QStringLiteral("C:\\b"));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\a"));
    // A dialog folder that has gone: silently nothing.
    QVERIFY(QDir(tp.native(QStringLiteral("C:\\a"))).removeRecursively());
    // Reset again, and the list is moved to C:\app: with the dialog folder gone, the handler
    // changes nothing and shows no message.
    tp.sys().fs.chDir(QStringLiteral("C:\\app"));
    f.Fichier1.setPath(QStringLiteral("C:\\app"));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\app"));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TestStartup::focusRule_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("results");
    const char* names[] = {"diapl", "lblCount", "Text1"};
    for (int s = 0; s < 3; ++s) {
        // Three click sources times two states of image2 give six rows, named like "diapl, file
        // list".
        QTest::newRow(qPrintable(QStringLiteral("%1, file list").arg(QLatin1String(names[s])))) << s << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, results list").arg(QLatin1String(names[s])))) << s << true;
    }
}

void TestStartup::focusRule()
{
    QFETCH(int, source);
    QFETCH(bool, results);
    TestProgram tp;
    ql::Form1& f = tp.start();
    // image2 being visible decides which list the click sends focus to: lstFoundFiles when
    // visible, Fichier1 when not.
    f.image2.setVisible(results);
    // Focus is moved away first, so a pass proves the click moved it rather than it staying where
    // start-up left it.
    f.Command1.setFocus();
    QVERIFY(f.Command1.hasFocus());
    const QString status = f.Text1.text();
    switch (source) {
    // diapl takes a user click, while lblCount and Text1 get a fired click event.
    case 0: f.diapl.userClick(); break;
    case 1: f.lblCount.fireClick(); break;
    case 2: f.Text1.fireClick(); break;
    }
    QCOMPARE(f.lstFoundFiles.hasFocus(), results);
    QCOMPARE(f.Fichier1.hasFocus(), !results);
    // Nothing else: no open, no change of the status line.
    QCOMPARE(f.Text1.text(), status);
    QCOMPARE(f.Text4.text(), QStringLiteral("0"));
}

void TestStartup::bannerFitsTheStatusLine()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    const QString b = ql::Form1::banner();
    QVERIFY(b.startsWith(QStringLiteral(" Visionneur /  Editeur .. ")));
    // The banner has more after the fixed prefix.
    QVERIFY(b.size() > QStringLiteral(" Visionneur /  Editeur .. ").size());
    f.Text1.setText(QStringLiteral("x"));
    // promo() puts the banner back over whatever the status line held.
    f.promo();
    QCOMPARE(f.Text1.text(), b);
    QLineEdit* line = f.Text1.line();
    // Width the text may use: the line edit's contents rectangle less 4 pixels.
    const int room = line->contentsRect().width() - 4;
    QVERIFY2(QFontMetrics(line->font()).horizontalAdvance(b) <= room,
             qPrintable(QStringLiteral("%1 px of text in %2 px").arg(QFontMetrics(line->font()).horizontalAdvance(b)).arg(room)));
}

void TestStartup::textViewSwitches()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    f.desactiver();
    QVERIFY(f.Txtedit.visible());
    f.activer();
    QVERIFY(!f.Txtedit.visible());
    // A second activer() leaves the editor hidden: calling it twice is harmless.
    f.activer();
    QVERIFY(!f.Txtedit.visible());
}

void TestStartup::buttonGroup()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    // The order matters: desactivebouton() is expected to disable exactly the first six of these
    // and leave the other six enabled.
    QList<ql::CommandButton*> all = {&f.Commande4, &f.Command5, &f.Commande8, &f.Command6, &f.Command8, &f.Command9,
                                     &f.Command10, &f.Commande1, &f.Commande6, &f.Command1, &f.Commande5, &f.pub};
    for (ql::CommandButton* b : all)
        b->setEnabled(true);
    f.desactivebouton();
    for (int i = 0; i < all.size(); ++i)
        QVERIFY2(all[i]->enabled() == (i >= 6), qPrintable(all[i]->toolTip()));
}

void TestStartup::recomputeRemaining_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("remaining");
    // lblCount is total minus index, e.g. 10 − 3 = 7; an index past the total gives a negative
    // count, 2 − 4 = −2.
    QTest::newRow("middle") << "10" << "3" << "7";
    QTest::newRow("last entry") << "5" << "5" << "0";
    QTest::newRow("nothing selected") << "12" << "0" << "12";
    QTest::newRow("empty list") << "0" << "0" << "0";
    QTest::newRow("index past total") << "2" << "4" << "-2";
    // The result carries no thousands separators: 1234567 − 1 gives "1234566".
    QTest::newRow("large, no separators") << "1234567" << "1" << "1234566";
}

void TestStartup::recomputeRemaining()
{
    QFETCH(QString, total);
    QFETCH(QString, index);
    QFETCH(QString, remaining);
    TestProgram tp;
    ql::Form1& f = tp.start();
    f.Text3.setText(total);
    f.Text4.setText(index);
    // A value the routine must overwrite, so a call that leaves the label alone fails.
    f.lblCount.setText(QStringLiteral("stale"));
    f.recomputeRemaining();
    QCOMPARE(f.lblCount.text(), remaining);
}

void TestStartup::unloadEndsTheProgram()
{
    TestProgram tp;
    ql::Form1& f = tp.start();
    f.Form_Unload();
    // Exactly one end request, and the form is hidden afterwards.
    QCOMPARE(tp.ends, 1);
    QVERIFY(tp.program().ended());
    QVERIFY(!f.visible());
}

// ---------------------------------------------------------------- "Open with"

void TestStartup::openWith_data()
{
    QTest::addColumn<QString>("argument");  // program form, under the test drives
    QTest::addColumn<QString>("folder");    // where the dialog and the file list end up
    QTest::addColumn<QString>("selected");  // the file list's selection
    QTest::addColumn<QString>("shown");     // "text", "picture", "player" or "" (nothing opened)
    QTest::addColumn<QString>("message");   // start of the message shown, "" for none
    const QString data = QStringLiteral("C:\\data");
    QTest::newRow("text file") << "C:\\data\\lettre.txt" << data << "lettre.txt" << "text" << "";
    QTest::newRow("picture") << "C:\\data\\photo.bmp" << data << "photo.bmp" << "picture" << "";
    QTest::newRow("media, fake player") << "C:\\data\\son.wav" << data << "son.wav" << "player" << "";
    QTest::newRow("folder") << "C:\\data" << data << "" << "" << "";
    QTest::newRow("file on another drive") << "D:\\docs\\note.txt" << "D:\\docs" << "note.txt" << "text" << "";
    // A missing file leaves the dialog and the list on the program folder, nothing selected, and
    // one message.
    QTest::newRow("missing file") << "C:\\data\\absent.txt" << "C:\\app" << "" << ""
                                  << "Impossible d'ouvrir « ";
    // The folder is followed, but a dot-file is not in the list, so nothing is selected and a
    // message says so.
    QTest::newRow("hidden file, not listed") << "C:\\data\\.cache.txt" << data << "" << ""
                                             << "« .cache.txt » n'apparaît pas";
}

// The file manager's "Open with": the dialog and the viewer on the file's folder, the file
// selected and opened as a click would; a missing one gets a message and the normal start.
void TestStartup::openWith()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TestProgram tp(1);
    tp.write(QStringLiteral("C:\\data\\lettre.txt"), "Bonjour");
    tp.write(QStringLiteral("C:\\data\\son.wav"), "RIFF");
    tp.write(QStringLiteral("C:\\data\\.cache.txt"), "x");
    tp.write(QStringLiteral("D:\\docs\\note.txt"), "Sur D");
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    // A real 30 × 20 bitmap, so an opened picture can be told apart by its size from the 64 × 48
    // start-up one.
    ql::Pictures::saveBmp(img, tp.native(QStringLiteral("C:\\data\\photo.bmp")));
    // vlc is installed as a fake whose calls are recorded, so the media row can check how the
    // player was called.
    tp.fakes.install(QStringLiteral("vlc"));
    tp.fakes.isolate();
    ql::Form1& v = tp.start();
    // Only messages raised by openWith are counted below.
    tp.msgs().boxes.clear();
    // The argument goes in as a host path, as a file manager passes it, not in the program's drive
    // form.
    tp.program().openWith(tp.native(argument));

    QCOMPARE(tp.f2().répertoire1.path(), folder);
    QCOMPARE(v.Fichier1.path(), folder);
    // The selected file's name, or an empty string when listIndex() is -1.
    QCOMPARE(v.Fichier1.listIndex() >= 0 ? v.Fichier1.list(v.Fichier1.listIndex()) : QString(), selected);
    if (message.isEmpty())
        QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
    else
        QVERIFY2(tp.msgs().boxes.size() == 1 && tp.msgs().boxes.first().text.startsWith(message),
                 qPrintable(qltest::lastMessage(tp.msgs())));
    QCOMPARE(v.Txtedit.visible(), shown == u"text");
    if (shown == u"text")
        QCOMPARE(v.Txtedit.text(), argument.startsWith(u'D') ? QStringLiteral("Sur D") : QStringLiteral("Bonjour"));
    // The start-up picture is 64 × 48, so only a 30 × 20 picture counts as the opened one.
    QCOMPARE(v.dessin1.hasPicture() && v.dessin1.picture().size() == QSize(30, 20), shown == u"picture");
    if (shown == u"player") {
        // The player may be called after openWith returns, so the count is polled until it reaches
        // one.
        QTRY_COMPARE(tp.fakes.calls(QStringLiteral("vlc")).size(), 1);
        // The player gets the bare file name, so it relies on the working folder being C:\data.
        QCOMPARE(tp.fakes.calls(QStringLiteral("vlc")).first(), QStringList{QStringLiteral("son.wav")});
    } else {
        // Waits a little so that a late, unwanted player call would still be seen.
        QTest::qWait(100);
        QCOMPARE(tp.fakes.calls(QStringLiteral("vlc")).size(), 0);
    }
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
