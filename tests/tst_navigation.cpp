// Back and forward through the active list, the automatic scan and its stop. Ticks are fired
// directly; no test waits for the timer.
#include "support/fixture.h"
#include "support/modal.h"
#include "support/photo.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using qltest::TestProgram;
using qltest::startForTicks;

namespace {

// The folder the viewer opens at start. kResults is a subfolder holding the files a search found,
// and kFailure is the message recorded when an entry cannot be opened.
const QString kData = QStringLiteral("C:\\data");
const QString kResults = QStringLiteral("C:\\data\\sous");
const QString kFailure = QStringLiteral("Quelmar n'est pas autorisé a ouvrir ce fichier, Essayer un autre type !");

// Every text fixture holds this, so a shown text identifies the file that was opened.
QString content(const QString& name)
{
    return QStringLiteral("contenu de ") + name;
}

// For example names("f", 3) gives f0.txt, f1.txt and f2.txt, which the file list shows in that
// order.
QStringList names(const QString& prefix, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("%1%2.txt").arg(prefix).arg(i);
    return out;
}

// Text files in a folder, each holding its own name.
void writeTexts(TestProgram& tp, const QString& folder, const QStringList& files)
{
    tp.mkdir(folder);
    for (const QString& n : files)
        tp.write(folder + QLatin1Char('\\') + n, content(n).toUtf8());
}

// The results of a search on show, as the search leaves them: full paths, total and remaining
// written with a leading blank, the search button offering the reset.
void showResults(TestProgram& tp, const QStringList& paths)
{
    ql::Form1& f = tp.f1();
    f.lstFoundFiles.clear();
    for (const QString& p : paths)
        f.lstFoundFiles.addItem(p);
    f.image2.setVisible(true);
    const QString count = QLatin1Char(' ') + QString::number(paths.size());
    f.Text3.setText(count);
    f.lblCount.setText(count);
    tp.f2().cmdSearch.setCaption(QStringLiteral("&Initialiser"));
}

// Full paths under kResults, as the results list holds them.
QStringList resultPaths(const QStringList& files)
{
    QStringList out;
    for (const QString& n : files)
        out << kResults + QLatin1Char('\\') + n;
    return out;
}

// ---- pictures read ahead

QColor colourOf(int i)
{
    // Hues 47 degrees apart (0, 47, 94 and 141 for the first four) keep the pictures' colours
    // distinct. The colour is rebuilt from its RGB value so that it is held in the same form as a
    // colour read back from an image.
    return QColor(QColor::fromHsv((i * 47) % 360, 200, 210).rgb());
}

QByteArray bmpOf(const QColor& c)
{
    // A solid 40 by 30 picture saved as BMP, which stores pixels without loss, so any pixel read
    // back equals the colour exactly.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return out;
}

// Pictures p0.bmp, p1.bmp, ... each of its own colour. A file read ahead is trusted only when it
// was last changed more than a tick of the file system's clock before the read: the fixtures are
// left to age that long.
QStringList writePictures(TestProgram& tp, const QString& folder, int n)
{
    tp.mkdir(folder);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out << QStringLiteral("p%1.bmp").arg(i);
        tp.write(folder + QLatin1Char('\\') + out.last(), bmpOf(colourOf(i)));
    }
    // Waits past the file system's clock tick so the read-ahead trusts these files.
    QThread::msleep(60);
    return out;
}

// The colour of the picture the viewer shows, in the preview or full screen.
QColor shownColour(ql::Form1& f)
{
    // While picfondz is visible the picture is read from picture2, otherwise from dessin1. Pixel
    // (5,5) lies inside every fixture picture. With no picture an invalid QColor is returned,
    // which matches no colour from colourOf.
    const ql::Image& shown = f.picfondz.visible() ? f.picture2 : f.dessin1;
    return shown.hasPicture() ? shown.picture().pixelColor(5, 5) : QColor();
}

int threadsOfThisProcess()
{
    // On Linux each thread of the process has one directory under /proc/self/task, so their count
    // is the thread count.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

// Each test builds its own TestProgram, starts the viewer on a folder with startForTicks and fires
// Timer1 by hand, so every tick is one deliberate step.
class tst_navigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanOpensEachEntryOncePerTick_data();
    void scanOpensEachEntryOncePerTick();
    void scanRefusedWithoutRemainingEntries_data();
    void scanRefusedWithoutRemainingEntries();
    void backAndForward_data();
    void backAndForward();
    void stopTakesCountersFromFileList_data();
    void stopTakesCountersFromFileList();
    void intervalReadAtEveryTick_data();
    void intervalReadAtEveryTick();
    void changedIntervalTakesEffectAtNextTick();
    void reactivationDuringScanMakesOneExtraStep();
    void scanGoesOnPastAFileThatCannotBeOpened();
    void tickAfterUserSelectedLastEntryEndsWithoutOpening();
    void tickDuringAStepsMessageMakesNoStep();
    void forwardStepShowsWhatWasReadAhead_data();
    void forwardStepShowsWhatWasReadAhead();
    void fileChangedAfterReadAheadShowsItsNewContent_data();
    void fileChangedAfterReadAheadShowsItsNewContent();
    void backAndForthShowsEachEntry_data();
    void backAndForthShowsEachEntry();
    void listChangeDropsWhatWasReadAhead_data();
    void listChangeDropsWhatWasReadAhead();
    void closingWhileReadingAheadLeavesNoThread();
};

// ---------------------------------------------------------------- the scan

void tst_navigation::scanOpensEachEntryOncePerTick_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("results");
    QTest::newRow("file list, one entry") << 1 << false;
    QTest::newRow("file list, four entries") << 4 << false;
    QTest::newRow("results list, three entries") << 3 << true;
}

void tst_navigation::scanOpensEachEntryOncePerTick()
{
    QFETCH(int, count);
    QFETCH(bool, results);
    TestProgram tp;
    // The prefix tells the lists apart: f files go in the file list, r files in the results.
    const QStringList files = names(results ? QStringLiteral("r") : QStringLiteral("f"), count);
    if (results) {
        // The file list shows another folder with other files.
        writeTexts(tp, kData, {QStringLiteral("autre1.txt"), QStringLiteral("autre2.txt")});
        writeTexts(tp, kResults, files);
    } else {
        writeTexts(tp, kData, files);
    }
    ql::Form1& f = startForTicks(tp, kData);
    if (results)
        showResults(tp, resultPaths(files));
    // Both lists share the RowList base, so one reference serves whichever list the scan walks:
    // the results list once results are on show, else the file list.
    ql::RowList& active = results ? static_cast<ql::RowList&>(f.lstFoundFiles) : f.Fichier1;
    QCOMPARE(active.listIndex(), -1);
    // A marker text; the checks below expect it untouched after the start.
    f.Text1.setText(QStringLiteral("témoin"));

    // Command5 starts the scan. It sets the remaining counter to the list's size with no leading
    // blank, and enables and focuses Stop (Command6) while the other commands are disabled.
    f.Command5.click();
    QCOMPARE(f.option1.value(), 1);
    QCOMPARE(f.lblCount.text(), QString::number(count));
    QVERIFY(f.Command6.enabled());
    QVERIFY(f.Command6.hasFocus());
    for (ql::CommandButton* b : {&f.Command5, &f.Command9, &f.Command8, &f.Command1, &f.Commande4, &f.Commande6})
        QVERIFY(!b->enabled());
    // The start itself opens nothing.
    QCOMPARE(active.listIndex(), -1);
    QCOMPARE(f.Text1.text(), QStringLiteral("témoin"));
    QVERIFY(!f.Txtedit.visible());

    // Tick i opens entry i, so with four entries the counter reads 3, 2 and 1 after the first
    // three ticks: count - 1 - i.
    for (int i = 0; i < count; ++i) {
        f.Timer1.fire();
        QCOMPARE(f.Txtedit.text(), content(files.at(i)));
        // The last step also ends the scan, which re-reads or empties the list.
        if (i < count - 1) {
            QCOMPARE(active.listIndex(), i);
            QCOMPARE(f.option1.value(), 1);
            QVERIFY(f.Txtedit.visible());
            QCOMPARE(f.lblCount.text(), QString::number(count - 1 - i));
        }
    }
    // The tick that opened the last entry ended the scan and cleared the viewer.
    QCOMPARE(f.option1.value(), 0);
    QVERIFY(!f.Txtedit.visible());
    QVERIFY(!f.dessin1.hasPicture());
    // Total and remaining end equal. The check trims because a total written by showResults starts
    // with a blank.
    QCOMPARE(f.lblCount.text(), f.Text3.text());
    QCOMPARE(f.lblCount.text().trimmed(), QString::number(count));
    QVERIFY(f.Command5.enabled());
    QVERIFY(!f.Command6.enabled());
    QVERIFY(f.Command1.enabled());
    QVERIFY(!f.Commande6.enabled());
    // Ending the scan also resets the search button's caption. With results on show it also
    // empties the results list and hides image2.
    QCOMPARE(tp.f2().cmdSearch.caption(), QStringLiteral("&chercher"));
    if (results) {
        QCOMPARE(f.lstFoundFiles.listCount(), 0);
        QVERIFY(!f.image2.visible());
    }

    // Idle: a further tick opens nothing.
    const int index = f.Fichier1.listIndex();
    f.Txtedit.setText(QStringLiteral("témoin"));
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), index);
    QVERIFY(!f.Txtedit.visible());
    QCOMPARE(f.Txtedit.text(), QStringLiteral("témoin"));
}

// Only a remaining counter that reads as a whole number above zero, with blanks allowed around it,
// lets the scan start. A number followed by letters is refused.
void tst_navigation::scanRefusedWithoutRemainingEntries_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("selected");   // entry selected before "Scan", -1 none
    QTest::addColumn<QString>("typed");  // text typed into the remaining counter, or null
    QTest::addColumn<bool>("starts");
    QTest::newRow("empty folder") << 0 << -1 << QString() << false;
    QTest::newRow("last entry opened") << 3 << 2 << QString() << false;
    QTest::newRow("typed letters") << 3 << -1 << QStringLiteral("abc") << false;
    QTest::newRow("typed nothing") << 3 << -1 << QStringLiteral("") << false;
    QTest::newRow("typed a number then letters") << 3 << -1 << QStringLiteral("2x") << false;
    QTest::newRow("typed zero between blanks") << 3 << -1 << QStringLiteral(" 0 ") << false;
    QTest::newRow("typed a number between blanks") << 3 << -1 << QStringLiteral("  2 ") << true;
}

void tst_navigation::scanRefusedWithoutRemainingEntries()
{
    QFETCH(int, files);
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(bool, starts);
    TestProgram tp;
    tp.mkdir(kData);
    writeTexts(tp, kData, names(QStringLiteral("f"), files));
    ql::Form1& f = startForTicks(tp, kData);
    // Selecting the last entry leaves nothing after it, so no entry remains.
    if (selected >= 0)
        f.Fichier1.setListIndex(selected);
    if (!typed.isNull())
        f.lblCount.setText(typed);
    const QString remaining = f.lblCount.text();
    // Only the messages from the click below are counted.
    tp.msgs().boxes.clear();

    f.Command5.click();
    if (starts) {
        QCOMPARE(f.option1.value(), 1);
        // On start the counter is rewritten from the list's size, so a typed 2 becomes 3.
        QCOMPARE(f.lblCount.text(), QString::number(files));
        QVERIFY(tp.msgs().boxes.isEmpty());
        return;
    }
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.at(0).text, QStringLiteral(" Pas de fichier "));
    QCOMPARE(tp.msgs().boxes.at(0).style, 0);
    QCOMPARE(tp.msgs().boxes.at(0).title, QString());
    QCOMPARE(f.option1.value(), 0);
    QCOMPARE(f.lblCount.text(), remaining);
    QVERIFY(f.Command5.enabled());
    QVERIFY(!f.Command6.enabled());
    QVERIFY(f.Command1.enabled());
    // Still idle: a tick moves nothing.
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), selected);
}

// ---------------------------------------------------------------- back and forward

void tst_navigation::backAndForward_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<int>("fileIndex");   // selected in the file list before the move
    QTest::addColumn<int>("start");       // selected in the active list before the move
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("index");       // selected in the active list after the move
    QTest::addColumn<QString>("text4");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("opened");  // "" nothing opened, "!" the open's failure path

    // Command8 moves forward (Avance) and Command9 moves back (Arriere). Text4 is the position
    // counted from one, and remaining is the number of entries after it. For example, with three
    // entries, moving from nothing selected to the first gives 1 and 2.
    QTest::newRow("Avance with nothing selected") << false << -1 << -1 << true << 0 << "1" << "2" << "f0.txt";
    QTest::newRow("Avance in the middle") << false << 0 << 0 << true << 1 << "2" << "1" << "f1.txt";
    // On the last entry Avance moves nowhere and opens nothing.
    QTest::newRow("Avance on the last entry") << false << 2 << 2 << true << 2 << "3" << "0" << "";
    QTest::newRow("Arriere in the middle") << false << 2 << 2 << false << 1 << "2" << "1" << "f1.txt";
    QTest::newRow("Arriere on the first entry") << false << 0 << 0 << false << -1 << "0" << "3" << "!";
    QTest::newRow("results: Avance in the middle") << true << 2 << 0 << true << 1 << "2" << "1" << "r1.txt";
    // The counters are written from the file list and stay so when the move fails.
    QTest::newRow("results: Avance on the last entry") << true << 0 << 2 << true << 2 << "1" << "2" << "";
    QTest::newRow("results: Arriere on the first entry") << true << 1 << 0 << false << -1 << "0" << "3" << "!";
}

void tst_navigation::backAndForward()
{
    QFETCH(bool, results);
    QFETCH(int, fileIndex);
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(int, index);
    QFETCH(QString, text4);
    QFETCH(QString, remaining);
    QFETCH(QString, opened);
    TestProgram tp;
    writeTexts(tp, kData, names(QStringLiteral("f"), 3));
    writeTexts(tp, kResults, names(QStringLiteral("r"), 3));
    ql::Form1& f = startForTicks(tp, kData);
    // Checked on Form2, as in every test here that expects kFailure among the recorded messages.
    tp.f2().erreurcoche.setValue(1);
    if (fileIndex >= 0)
        f.Fichier1.setListIndex(fileIndex);
    // The results list becomes the active list. The file list keeps fileIndex, from which the
    // counters may be taken.
    if (results) {
        showResults(tp, resultPaths(names(QStringLiteral("r"), 3)));
        if (start >= 0)
            f.lstFoundFiles.setListIndex(start);
    }
    ql::RowList& active = results ? static_cast<ql::RowList&>(f.lstFoundFiles) : f.Fichier1;
    QCOMPARE(active.listIndex(), start);
    // Markers that stay only if the move opens nothing.
    f.Text1.setText(QStringLiteral("témoin"));
    f.Txtedit.setText(QStringLiteral("témoin"));
    // Enabled here so the check below shows that the move leaves it enabled.
    f.Command9.setEnabled(true);
    tp.msgs().boxes.clear();

    (forward ? f.Command8 : f.Command9).click();

    QCOMPARE(active.listIndex(), index);
    // A move in the results list must not change the file list's selection.
    if (results)
        QCOMPARE(f.Fichier1.listIndex(), fileIndex);
    QCOMPARE(f.Text4.text(), text4);
    QCOMPARE(f.lblCount.text(), remaining);
    QVERIFY(f.Command9.enabled());
    if (opened.isEmpty()) {
        QCOMPARE(f.Text1.text(), QStringLiteral("témoin"));
        QCOMPARE(f.Txtedit.text(), QStringLiteral("témoin"));
        QVERIFY(tp.msgs().boxes.isEmpty());
    } else if (opened == QLatin1String("!")) {
        // Nothing selected: the open operation takes its failure path.
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
        QVERIFY(!f.Txtedit.visible());
        QCOMPARE(qltest::lastMessage(tp.msgs()), kFailure);
    } else {
        QVERIFY(f.Txtedit.visible());
        QCOMPARE(f.Txtedit.text(), content(opened));
        QVERIFY(tp.msgs().boxes.isEmpty());
    }
}

// ---------------------------------------------------------------- stop

void tst_navigation::stopTakesCountersFromFileList_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("results");
    QTest::addColumn<int>("fileIndex");
    QTest::addColumn<QString>("text4");
    QTest::addColumn<QString>("remaining");
    // Idle: the flag does not change, so the file list keeps its selection.
    QTest::newRow("idle, second file selected") << false << false << 1 << "2" << "1";
    // Running: clearing the flag re-reads the file list, which leaves nothing selected.
    QTest::newRow("running over the file list") << true << false << -1 << "0" << "3";
    QTest::newRow("running over the results list") << true << true << 1 << "0" << "3";
}

void tst_navigation::stopTakesCountersFromFileList()
{
    QFETCH(bool, running);
    QFETCH(bool, results);
    QFETCH(int, fileIndex);
    QFETCH(QString, text4);
    QFETCH(QString, remaining);
    TestProgram tp;
    writeTexts(tp, kData, names(QStringLiteral("f"), 3));
    // Two results against three files, so the total of 3 checked below shows it comes from the
    // file list.
    writeTexts(tp, kResults, names(QStringLiteral("r"), 2));
    ql::Form1& f = startForTicks(tp, kData);
    // Selecting an entry opens it, so in the idle case the viewer shows f1.txt.
    if (fileIndex >= 0)
        f.Fichier1.setListIndex(fileIndex);
    if (results)
        showResults(tp, resultPaths(names(QStringLiteral("r"), 2)));
    // One tick into the scan, the first entry is open.
    if (running) {
        f.Command5.click();
        f.Timer1.fire();
        QCOMPARE(f.option1.value(), 1);
        QVERIFY(f.Txtedit.visible());
    }
    // Enabled only so the check below shows that the stop disables it.
    f.Commande8.setEnabled(true);

    // "Stop" is enabled only while a scan runs; idle, other commands run it directly.
    if (running)
        f.Command6.click();
    else
        f.Command6_Click();

    QCOMPARE(f.option1.value(), 0);
    QCOMPARE(f.Text3.text(), QStringLiteral("3"));
    QCOMPARE(f.Text4.text(), text4);
    QCOMPARE(f.lblCount.text(), remaining);
    QVERIFY(f.Command1.enabled());
    QVERIFY(!f.Command6.enabled());
    QVERIFY(f.Command5.enabled());
    QVERIFY(f.Command9.enabled());
    QVERIFY(f.Command8.enabled());
    QVERIFY(!f.Commande8.enabled());
    if (running) {
        // The flag's change cleared the viewer.
        QVERIFY(!f.Txtedit.visible());
        QVERIFY(!f.dessin1.hasPicture());
        QVERIFY(!f.Commande6.enabled());
    } else {
        QVERIFY(f.Txtedit.visible());
        QCOMPARE(f.Txtedit.text(), content(QStringLiteral("f1.txt")));
    }
    // The results stay on show; only the scan stopped.
    QCOMPARE(f.image2.visible(), results);
    // After the stop, a tick moves nothing.
    const int index = f.Fichier1.listIndex();
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), index);
}

// ---------------------------------------------------------------- the interval

void tst_navigation::intervalReadAtEveryTick_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");  // -1: the previous interval stays
    // Text2 on Form2 is read as milliseconds at each tick. Blanks are skipped anywhere, reading
    // stops at the first other character, and a fraction is rounded half to even: 1234.5 gives
    // 1234 and 1235.5 gives 1236. No number reads as 0. Negative values and values above 70000
    // leave the previous interval.
    QTest::newRow("plain") << "2500" << 2500;
    QTest::newRow("blanks inside and around") << "  1 500 ms" << 1500;
    QTest::newRow("stops at a letter") << "750x" << 750;
    QTest::newRow("stops at a comma") << "1200,9" << 1200;
    QTest::newRow("half to even, down") << "1234.5" << 1234;
    QTest::newRow("half to even, up") << "1235.5" << 1236;
    QTest::newRow("above a half") << "99.51" << 100;
    QTest::newRow("exponent") << "2e3" << 2000;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("beyond the longest period") << "70000" << -1;
}

void tst_navigation::intervalReadAtEveryTick()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    TestProgram tp;
    tp.mkdir(kData);
    ql::Form1& f = startForTicks(tp, kData);
    // A first tick sets a known interval, 4000, to compare against.
    tp.f2().Text2.setText(QStringLiteral("4000"));
    f.Timer1.fire();
    QCOMPARE(f.Timer1.interval(), 4000);
    QVERIFY(f.Timer1.running());

    tp.f2().Text2.setText(text);
    f.Timer1.fire();
    const int expected = interval < 0 ? 4000 : interval;
    QCOMPARE(f.Timer1.interval(), expected);
    // 0 stops the timer.
    QCOMPARE(f.Timer1.running(), expected != 0);
    // Puts the interval back to 0, the value that stops the timer, before the program is
    // destroyed.
    f.Timer1.setInterval(0);
}

void tst_navigation::changedIntervalTakesEffectAtNextTick()
{
    TestProgram tp;
    writeTexts(tp, kData, names(QStringLiteral("f"), 3));
    ql::Form1& f = startForTicks(tp, kData);
    tp.f2().Text2.setText(QStringLiteral("1000"));
    f.Command5.click();
    f.Timer1.fire();
    QCOMPARE(f.Timer1.interval(), 1000);
    QCOMPARE(f.Fichier1.listIndex(), 0);

    // The interval is taken at a tick, not when Text2 changes. The change to 200 shows only after
    // the next tick, which also steps on to f1.txt.
    tp.f2().Text2.setText(QStringLiteral("200"));
    QCOMPARE(f.Timer1.interval(), 1000);
    f.Timer1.fire();
    QCOMPARE(f.Timer1.interval(), 200);
    QCOMPARE(f.Fichier1.listIndex(), 1);
    QCOMPARE(f.option1.value(), 1);
    f.Timer1.setInterval(0);
}

// ---------------------------------------------------------------- scan and other events

void tst_navigation::reactivationDuringScanMakesOneExtraStep()
{
    TestProgram tp;
    writeTexts(tp, kData, names(QStringLiteral("f"), 4));
    ql::Form1& f = startForTicks(tp, kData);
    f.Command5.click();
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), 0);

    // The about box closes: the viewer is activated again and steps at once.
    qltest::ModalStep close(qltest::aboutBoxOf(tp.program()), [](ql::Form& box) { box.hide(); });
    tp.program().showAbout();
    QVERIFY(close.ran());
    QCOMPARE(f.Fichier1.listIndex(), 1);
    QCOMPARE(f.Txtedit.text(), content(QStringLiteral("f1.txt")));
    QCOMPARE(f.option1.value(), 1);

    // Idle: an activation makes no step.
    f.Command6.click();
    const int index = f.Fichier1.listIndex();
    qltest::ModalStep closeAgain(qltest::aboutBoxOf(tp.program()), [](ql::Form& box) { box.hide(); });
    tp.program().showAbout();
    QVERIFY(closeAgain.ran());
    QCOMPARE(f.Fichier1.listIndex(), index);
    QVERIFY(!f.Txtedit.visible());
}

void tst_navigation::scanGoesOnPastAFileThatCannotBeOpened()
{
    TestProgram tp;
    writeTexts(tp, kData, {QStringLiteral("a.txt"), QStringLiteral("c.txt")});
    // Not a picture. b.bmp sorts between a.txt and c.txt, so the second tick must fail on it.
    tp.write(kData + QStringLiteral("\\b.bmp"), "pas une image");
    ql::Form1& f = startForTicks(tp, kData);
    tp.f2().erreurcoche.setValue(1);
    f.Command5.click();
    f.Timer1.fire();
    QCOMPARE(f.Txtedit.text(), content(QStringLiteral("a.txt")));
    tp.msgs().boxes.clear();

    // The failed open still counts as a step: the index moves on, the scan keeps running and one
    // entry remains.
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), 1);
    QCOMPARE(qltest::lastMessage(tp.msgs()), kFailure);
    QCOMPARE(f.option1.value(), 1);
    QCOMPARE(f.lblCount.text(), QStringLiteral("1"));

    // Opening the last entry ends the scan.
    f.Timer1.fire();
    QCOMPARE(f.Txtedit.text(), content(QStringLiteral("c.txt")));
    QCOMPARE(f.option1.value(), 0);
}

void tst_navigation::tickAfterUserSelectedLastEntryEndsWithoutOpening()
{
    TestProgram tp;
    writeTexts(tp, kData, names(QStringLiteral("f"), 3));
    ql::Form1& f = startForTicks(tp, kData);
    f.Command5.click();
    f.Timer1.fire();
    // The user clicks the last entry meanwhile.
    f.Fichier1.setListIndex(2);
    QCOMPARE(f.Txtedit.text(), content(QStringLiteral("f2.txt")));
    f.Txtedit.setText(QStringLiteral("témoin"));

    // Nothing follows the selected entry, so this tick ends the scan without opening anything. The
    // viewer is hidden with its text kept, and both counters read 3.
    f.Timer1.fire();
    QCOMPARE(f.option1.value(), 0);
    QCOMPARE(f.Txtedit.text(), QStringLiteral("témoin"));
    QVERIFY(!f.Txtedit.visible());
    QCOMPARE(f.lblCount.text(), QStringLiteral("3"));
    QCOMPARE(f.Text3.text(), QStringLiteral("3"));
    QCOMPARE(tp.f2().cmdSearch.caption(), QStringLiteral("&chercher"));
}

// Message boxes that let the timer tick while they are shown, as a real modal box does.
class TickingBoxes : public ql::MessageBoxes {
public:
    // Records the text and runs during as if the timer fired while the box was open, then answers
    // 1.
    int show(const QString& text, int, const QString&) override
    {
        texts << text;
        if (during)
            during();
        return 1;
    }
    QStringList texts;
    // Set by the test to fire Timer1 from inside the box; empty means no tick.
    std::function<void()> during;
};

void tst_navigation::tickDuringAStepsMessageMakesNoStep()
{
    TestProgram tp;
    writeTexts(tp, kData, {QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")});
    tp.write(kData + QStringLiteral("\\b.bmp"), "pas une image");
    ql::Form1& f = startForTicks(tp, kData);
    // The program takes ownership of the boxes. shown stays valid because tp outlives every use of
    // it in this test.
    auto boxes = std::make_unique<TickingBoxes>();
    TickingBoxes& shown = *boxes;
    tp.sys().messages = std::move(boxes);
    tp.f2().erreurcoche.setValue(1);
    f.Command5.click();
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), 0);

    // The tick that fails on b.bmp shows kFailure, and a second tick fires during that message.
    // That nested tick must make no step, so only one message is recorded and the index stays at
    // 1, with two of the four entries remaining.
    shown.during = [&] { f.Timer1.fire(); };
    f.Timer1.fire();
    QCOMPARE(shown.texts, QStringList{kFailure});
    QCOMPARE(f.Fichier1.listIndex(), 1);
    QCOMPARE(f.lblCount.text(), QStringLiteral("2"));
    QCOMPARE(f.option1.value(), 1);

    // With no nested tick, the scan carries on normally to c.txt.
    shown.during = nullptr;
    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), 2);
    QCOMPARE(f.Txtedit.text(), content(QStringLiteral("c.txt")));
}

// ---------------------------------------------------------------- pictures read ahead

void tst_navigation::forwardStepShowsWhatWasReadAhead_data()
{
    QTest::addColumn<bool>("scan");
    QTest::addColumn<int>("view");  // 0 centred, 1 stretched, 2 full screen
    QTest::addColumn<bool>("results");
    // Every mix of step kind (scan tick or Avance), view and active list: twelve rows.
    for (const bool scan : {false, true})
        for (const int view : {0, 1, 2})
            for (const bool results : {false, true})
                QTest::addRow("%s, %s%s", scan ? "scan" : "Avance", view == 0 ? "centred" : view == 1 ? "stretched" : "full screen",
                              results ? ", results" : "")
                    << scan << view << results;
}

// The entry a step opens next is read ahead while the current one is shown, and the step shows
// that entry's picture from what was read.
void tst_navigation::forwardStepShowsWhatWasReadAhead()
{
    QFETCH(bool, scan);
    QFETCH(int, view);
    QFETCH(bool, results);
    TestProgram tp;
    const QStringList files = writePictures(tp, results ? kResults : kData, 4);
    if (results)
        writeTexts(tp, kData, {QStringLiteral("autre.txt")});
    ql::Form1& f = startForTicks(tp, kData);
    if (results)
        showResults(tp, resultPaths(files));
    // Setting Check1 gives the stretched view and diapl the full screen; with both off the view is
    // centred.
    f.Check1.setValue(view == 1 ? 1 : 0);
    f.diapl.setValue(view == 2 ? 1 : 0);
    if (scan)
        f.Command5.click();  // the first step's entry is known from the start
    for (int i = 0; i < 3; ++i) {
        // Waiting for the read-ahead to finish makes served() rise by one exactly when a step uses
        // what was read.
        f.prefetch.waitIdle();
        const int before = f.prefetch.served();
        if (scan)
            f.Timer1.fire();
        else
            f.Command8.click();
        // After step i the colour shown is picture i's, whatever the view.
        QCOMPARE(shownColour(f), colourOf(i));
        QCOMPARE(f.picfondz.visible(), view == 2);
        // Avance from nothing selected had nothing read ahead.
        QCOMPARE(f.prefetch.served(), before + (scan || i > 0 ? 1 : 0));
    }
}

void tst_navigation::fileChangedAfterReadAheadShowsItsNewContent_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place") << "rewrite";
    QTest::newRow("rewritten, modification time put back") << "backdate";
    QTest::newRow("replaced under its name") << "replace";
    QTest::newRow("removed") << "remove";
}

// What a step shows is the file's content at the moment of the step, whatever was read ahead.
void tst_navigation::fileChangedAfterReadAheadShowsItsNewContent()
{
    QFETCH(QString, change);
    TestProgram tp;
    writePictures(tp, kData, 3);
    ql::Form1& f = startForTicks(tp, kData);
    f.Command8.click();  // p0 shown, p1 read ahead
    f.prefetch.waitIdle();
    // native() turns the program's path into one that the file system calls below accept.
    const QString next = tp.native(kData + QStringLiteral("\\p1.bmp"));
    const QByteArray name = QFile::encodeName(next);
    const QColor fresh(10, 250, 30);
    // The file's times before the change, put back in the backdate case.
    struct stat old {};
    QCOMPARE(::stat(name.constData(), &old), 0);
    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(next));
    } else if (change == QLatin1String("replace")) {
        const QString other = tp.native(kData + QStringLiteral("\\neuf.tmp"));
        // The new picture is written under another name and renamed over p1.bmp, so the name now
        // points at a different file.
        tp.write(kData + QStringLiteral("\\neuf.tmp"), bmpOf(fresh));
        QCOMPARE(::rename(QFile::encodeName(other).constData(), name.constData()), 0);
    } else {
        QFile file(next);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bmpOf(fresh)), qint64(bmpOf(fresh).size()));
        file.close();
        if (change == QLatin1String("backdate")) {
            // Restores the access and modification times read before the write, so the
            // modification time alone cannot show the change.
            const struct timespec times[2] = {old.st_atim, old.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        }
    }
    const int before = f.prefetch.served();
    f.Command8.click();
    // served() is unchanged: the step read p1.bmp afresh instead of using what was read ahead.
    QCOMPARE(f.prefetch.served(), before);
    if (change == QLatin1String("remove")) {
        QVERIFY(!f.dessin1.hasPicture());
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
    } else {
        QCOMPARE(shownColour(f), fresh);
    }
}

void tst_navigation::backAndForthShowsEachEntry_data()
{
    QTest::addColumn<bool>("wait");  // let each read ahead end before the next move
    QTest::newRow("reads ahead finished") << true;
    QTest::newRow("reads ahead under way") << false;
}

void tst_navigation::backAndForthShowsEachEntry()
{
    QFETCH(bool, wait);
    TestProgram tp;
    writePictures(tp, kData, 4);
    ql::Form1& f = startForTicks(tp, kData);
    // The index walks -1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 3 and stays within the four pictures, so each
    // move lands on an entry and shows its colour.
    const QList<int> moves = {+1, +1, -1, +1, +1, -1, -1, +1, +1, +1};
    int index = -1;
    for (const int move : moves) {
        // Without the wait, a move can come while the read-ahead started by the previous move is
        // still running.
        if (wait)
            f.prefetch.waitIdle();
        (move > 0 ? f.Command8 : f.Command9).click();
        index += move;
        QCOMPARE(f.Fichier1.listIndex(), index);
        QCOMPARE(shownColour(f), colourOf(index));
    }
}

void tst_navigation::listChangeDropsWhatWasReadAhead_data()
{
    QTest::addColumn<bool>("stop");  // the list re-read by the scan's stop, else another folder and back
    QTest::newRow("folder changed") << false;
    QTest::newRow("list re-read at the scan's stop") << true;
}

void tst_navigation::listChangeDropsWhatWasReadAhead()
{
    QFETCH(bool, stop);
    TestProgram tp;
    writePictures(tp, kData, 3);
    writePictures(tp, QStringLiteral("C:\\autre"), 1);
    ql::Form1& f = startForTicks(tp, kData);
    if (stop) {
        f.Command5.click();
        f.Timer1.fire();  // p0 shown, p1 read ahead
    } else {
        f.Command8.click();
    }
    f.prefetch.waitIdle();
    // Either way the list is rebuilt while p1 is held read ahead. The selection goes back to p0,
    // so the next Avance targets p1 again.
    if (stop) {
        f.Command6.click();
        f.Fichier1.setListIndex(0);
    } else {
        f.Fichier1.setPath(QStringLiteral("C:\\autre"));
        f.Fichier1.setPath(kData);
        f.Fichier1.setListIndex(0);
    }
    const int before = f.prefetch.served();
    f.Command8.click();
    QCOMPARE(f.Fichier1.listIndex(), 1);
    QCOMPARE(shownColour(f), colourOf(1));
    // served() is unchanged: what was read ahead before the list changed is not used.
    QCOMPARE(f.prefetch.served(), before);
}

// The worker that reads ahead ends with the window, even in the middle of a read.
void tst_navigation::closingWhileReadingAheadLeavesNoThread()
{
    // A large JPEG, so that reading p1.jpg is still under way when tp is destroyed at the end of
    // run.
    const QByteArray large = qltest::jpegBytes(qltest::photoLike(3000, 2000));
    const auto run = [&](bool read) {
        TestProgram tp;
        writePictures(tp, kData, 1);
        tp.write(kData + QStringLiteral("\\p1.jpg"), large);
        // Ages p1.jpg like the pictures so the read-ahead trusts it.
        QThread::msleep(60);
        ql::Form1& f = startForTicks(tp, kData);
        f.Command8.click();  // p0 shown, p1 read ahead
        // Counted while the program and its worker are alive.
        return read ? threadsOfThisProcess() : 0;
    };
    run(false);  // whatever the program starts once for all is running from here on
    const int before = threadsOfThisProcess();
    const int during = run(true);
    // One extra thread while reading ahead, and none left once run has returned and tp is gone.
    QCOMPARE(during, before + 1);
    QCOMPARE(threadsOfThisProcess(), before);
}

QTEST_MAIN(tst_navigation)
#include "tst_navigation.moc"
