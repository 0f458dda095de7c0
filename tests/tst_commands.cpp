// The viewer's file commands: delete, copy picture, external editor, format information,
// minimise, quit and the about box.
#include "support/fixture.h"
#include "support/modal.h"

#include "about/aide.h"
#include "platform/pictures.h"
#include "platform/launcher.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using qltest::TestProgram;
using qltest::indexOf;

namespace {

// Every test keeps its files in this Windows-style folder; tp.native turns such a path into one
// that QFile and QDir can check.
const QString kData = QStringLiteral("C:\\data");

// Copies the list's entries in order, so callers can test membership with QStringList::contains.
QStringList listed(const ql::FileListBox& list)
{
    QStringList out;
    for (int i = 0; i < list.listCount(); ++i)
        out.append(list.list(i));
    return out;
}

// Starts the program on C:\data holding the given files.
ql::Form1& startOn(TestProgram& tp, const QStringList& files)
{
    // The folder and its files must exist before start, so the first listing already shows them.
    tp.mkdir(kData);
    for (const QString& f : files)
        tp.write(kData + u'\\' + f, "contenu");
    // Each file holds the same seven-byte text, so only names tell the files apart.
    ql::Form1& f1 = tp.start();
    tp.browse(kData);
    // Start-up and browsing may show messages; clearing them leaves only the boxes the tested
    // command shows.
    tp.msgs().boxes.clear();
    return f1;
}

// Selects an entry of the file list by name (-1 for none).
void selectFile(ql::Form1& f1, const QString& name)
{
    // An empty name clears the selection with index -1 rather than searching the list for "".
    if (name.isEmpty()) {
        f1.Fichier1.setListIndex(-1);
        return;
    }
    // Selects by index after a lookup by name, so a name missing from the list fails at once
    // instead of selecting nothing.
    const int i = indexOf(f1.Fichier1, name);
    QVERIFY2(i >= 0, qPrintable(name));
    f1.Fichier1.setListIndex(i);
}

// Puts the search results on show with one full path selected.
void showResult(ql::Form1& f1, const QString& fullPath, const QString& searchCaption)
{
    // Shows the results view holding exactly one entry, selected at index 0; the search button's
    // caption is set as well, since callers pass a different caption for a search running, idle or
    // finished.
    f1.image2.setVisible(true);
    f1.lstFoundFiles.clear();
    f1.lstFoundFiles.addItem(fullPath);
    f1.lstFoundFiles.setListIndex(0);
    f1.dialog().cmdSearch.setCaption(searchCaption);
}

// The editor preference as the user left it, without running its detection again.
void setPspPreference(ql::Form2& d, bool psp)
{
    // The click handlers are saved and detached before the values are set, so setting a box's
    // value does not run the editor detection; they are put back afterwards so later clicks still
    // reach them.
    const ql::Handler onPsp = d.imagepsp.onClick;
    const ql::Handler onPaint = d.imagepaint.onClick;
    d.imagepsp.onClick = nullptr;
    d.imagepaint.onClick = nullptr;
    // The two boxes are set to opposite values, so exactly one editor preference is on.
    d.imagepsp.setValue(psp);
    d.imagepaint.setValue(!psp);
    d.imagepsp.onClick = onPsp;
    d.imagepaint.onClick = onPaint;
}

// An opaque picture of one colour; RGB32 has no alpha, so saving it in any format keeps it fully
// drawn.
QImage solid(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Compares red, green and blue each within tolerance and ignores alpha; a tolerance of 0 demands
// exact equality.
bool near(QRgb a, const QColor& b, int tolerance)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// One recorded launch request: the program path, its argument list and the folder it is asked to
// start in.
struct Launch {
    QString program;
    QStringList args;
    QString workingDir;
};

// Runs a tool and returns its standard output as text, or a marker starting with '<' when it fails
// to start within 5 s or does not end within 15 s; callers tell the two apart with startsWith.
QString runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Returns before any output is read, so out stays untouched when the program never started.
    if (!p.waitForStarted(5000))
        return QStringLiteral("<not started>");
    // The event loop keeps running: the program may ask us for the clipboard's content.
    QElapsedTimer t;
    t.start();
    // Polling with qWait rather than waitForFinished keeps this process's event loop running, so
    // it can answer clipboard requests from the tool.
    while (p.state() != QProcess::NotRunning && t.elapsed() < 15000)
        QTest::qWait(20);
    // A timed-out process is killed and reaped before returning, so no child outlives the test.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("<timed out>");
    }
    // Output is read only once the process has ended; everything it wrote is then in the buffer.
    const QByteArray o = p.readAllStandardOutput();
    if (out)
        *out = o;
    return QString::fromUtf8(o);
}

} // namespace

// Slots are grouped by command: delete, copy, external editor, then information, minimise, quit
// and the about box.
class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deleteConfirmation_data();
    void deleteConfirmation();
    void deleteEmptySelection_data();
    void deleteEmptySelection();
    void deleteClearsViews_data();
    void deleteClearsViews();
    void deleteTakesTheNameLiterally_data();
    void deleteTakesTheNameLiterally();
    void listedNamesEditAndDeleteTheirEntry_data();
    void listedNamesEditAndDeleteTheirEntry();
    void deleteStopsScanOnlyOnFileList_data();
    void deleteStopsScanOnlyOnFileList();
    void deleteSearchResultEndsSearch();
    void deleteWritesBanner();
    void deleteWhenListFolderIsGone();
    void deleteNamesTheFileTheQuestionNamed_data();
    void deleteNamesTheFileTheQuestionNamed();

    void copyPutsPictureOnSystemClipboard_data();
    void copyPutsPictureOnSystemClipboard();
    void copyRefusesWhatIsNoPicture_data();
    void copyRefusesWhatIsNoPicture();

    void editorTable_data();
    void editorTable();
    void editorPassesNameAsOneArgument();
    void editorFailure_data();
    void editorFailure();
    void editorWhenListFolderIsGone();

    void formatInformation();
    void minimiseCaption();
    void minimisedWindowReachable();
    void quitGuard_data();
    void quitGuard();
    void aboutBoxFromViewer_data();
    void aboutBoxFromViewer();
};

// ------------------------------------------------------------------ delete

void TestCommands::deleteConfirmation_data()
{
    // confirm is the confirmation box's value, answer is the queued reply to a question, and asked
    // and deleted are the expected outcomes.
    QTest::addColumn<int>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    // Going by the row names, answer 6 is Yes and 7 is No; with confirmation off the queued No is
    // never consumed.
    QTest::newRow("confirmed, Yes") << 1 << 6 << true << true;
    QTest::newRow("confirmed, No") << 1 << 7 << true << false;
    QTest::newRow("no confirmation") << 0 << 7 << false << true;
}

void TestCommands::deleteConfirmation()
{
    QFETCH(int, confirm);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    f1.dialog().oksup.setValue(confirm);
    selectFile(f1, QStringLiteral("b.txt"));
    f1.Txtedit.setVisible(true);
    // Clearing after the selection drops any message the selection itself raised, so only the
    // delete's boxes are counted.
    tp.msgs().boxes.clear();
    tp.msgs().answers = {answer};

    f1.commande1_Click();

    if (asked) {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        const auto& box = tp.msgs().boxes.first();
        // The question names the bare file name between \r and \n, not its full path.
        QCOMPARE(box.text, QStringLiteral("Attention  Vous allez SUPPRIMER :\rb.txt\n\r\n\rVoulez vous continuer ? "));
        QCOMPARE(box.style, 276);
        QCOMPARE(box.title, QStringLiteral(" Suppréssion Fichier ?"));
    } else {
        QCOMPARE(tp.msgs().boxes.size(), 0);
    }
    QCOMPARE(QFile::exists(tp.native(QStringLiteral("C:\\data\\b.txt"))), !deleted);
    // The other file must always survive, so the delete removes only the selected entry.
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\a.txt"))));
    // The list re-reads its folder after a deletion; a refused question changes nothing.
    QCOMPARE(listed(f1.Fichier1).contains(QStringLiteral("b.txt")), !deleted);
    // The text view is hidden only when the file is really gone.
    QCOMPARE(f1.Txtedit.visible(), !deleted);
}

void TestCommands::deleteEmptySelection_data()
{
    QTest::addColumn<bool>("results");
    // The same empty-selection refusal is expected from both the file list and the results list.
    QTest::newRow("file list") << false;
    QTest::newRow("search results") << true;
}

void TestCommands::deleteEmptySelection()
{
    QFETCH(bool, results);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    if (results) {
        // The results list holds a real file but nothing is selected in it, so the refusal comes
        // from the missing selection, not from a missing file.
        showResult(f1, tp.native(QStringLiteral("C:\\data\\a.txt")), QStringLiteral("&Initialiser"));
        f1.lstFoundFiles.setListIndex(-1);
    } else {
        selectFile(f1, QString());
    }
    tp.msgs().boxes.clear();
    // A Yes is queued in case a question came first; the single-box check below proves only the
    // refusal was shown.
    tp.msgs().answers = {6};

    f1.commande1_Click();

    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Vous n'avez pas sélectionné de fichier"));
    // The refusal carries its own style and title, unlike the untitled style-0 failures elsewhere.
    QCOMPARE(tp.msgs().boxes.first().style, 16);
    QCOMPARE(tp.msgs().boxes.first().title, QStringLiteral(" Suppréssion Fichier impossible "));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\a.txt"))));
}

void TestCommands::deleteClearsViews_data()
{
    QTest::addColumn<bool>("results");
    QTest::newRow("file list") << false;
    QTest::newRow("search results") << true;
}

void TestCommands::deleteClearsViews()
{
    QFETCH(bool, results);
    TestProgram tp;
    // The file in the subfolder is written before start, so it exists when the program starts.
    tp.write(QStringLiteral("C:\\data\\sub\\c.txt"));
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    // Confirmation is off, so no question comes and the delete proceeds without a box.
    f1.dialog().oksup.setValue(0);
    if (results)
        showResult(f1, QStringLiteral("C:\\data\\sub\\c.txt"), QStringLiteral("Chercher"));
    else
        selectFile(f1, QStringLiteral("a.txt"));
    f1.Txtedit.setVisible(true);
    // A picture is put in the picture view so its removal can be checked; the text view is shown
    // for the same reason.
    f1.picture2.setPicture(solid(8, 8, Qt::red));
    tp.msgs().boxes.clear();

    f1.commande1_Click();

    QVERIFY(tp.msgs().boxes.isEmpty());
    QVERIFY(!QFile::exists(tp.native(results ? QStringLiteral("C:\\data\\sub\\c.txt") : QStringLiteral("C:\\data\\a.txt"))));
    // Both views are emptied after a delete, whether the entry came from the file list or from the
    // results.
    QVERIFY(!f1.Txtedit.visible());
    QVERIFY(!f1.picture2.hasPicture());
}

void TestCommands::deleteTakesTheNameLiterally_data()
{
    QTest::addColumn<QStringList>("files");       // in C:\data
    QTest::addColumn<QString>("listed");          // selected in the file list ("" = none)
    QTest::addColumn<QString>("result");          // selected in the results ("" = none)
    QTest::addColumn<QString>("vanish");          // removed behind the program's back
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("refused");

    // The file named *.txt really exists, so the row checks that the star is not read as a
    // wildcard that would also take a.txt and b.txt.
    const QStringList three = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("*.txt")};
    QTest::newRow("a star in a listed name")
        << three << QStringLiteral("*.txt") << QString() << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << false;
    // A result path holding a pattern that matches two files but names no real file is refused,
    // and both files stay.
    QTest::newRow("a pattern that names no file")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << QString()
        << QStringLiteral("C:\\data\\*.txt") << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << true;
    // a?.txt exists beside ab.txt; only the literal entry may go.
    QTest::newRow("a question mark")
        << QStringList{QStringLiteral("ab.txt"), QStringLiteral("a?.txt")} << QStringLiteral("a?.txt") << QString()
        << QString() << QStringList{QStringLiteral("ab.txt")} << false;
    // b.txt is removed after selection, so the program's delete fails and is refused.
    QTest::newRow("a file that vanished")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << QStringLiteral("b.txt") << QString()
        << QStringLiteral("b.txt") << QStringList{QStringLiteral("a.txt")} << true;
}

void TestCommands::deleteTakesTheNameLiterally()
{
    QFETCH(QStringList, files);
    QFETCH(QString, listed);
    QFETCH(QString, result);
    QFETCH(QString, vanish);
    QFETCH(QStringList, remaining);
    QFETCH(bool, refused);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, files);
    f1.dialog().oksup.setValue(0);
    if (!result.isEmpty())
        showResult(f1, result, QStringLiteral("Chercher"));
    else
        selectFile(f1, listed);
    // The vanishing file is removed after selection but before the command, as another program
    // could.
    if (!vanish.isEmpty())
        QVERIFY(QFile::remove(tp.native(kData + u'\\' + vanish)));
    f1.Txtedit.setVisible(true);
    tp.msgs().boxes.clear();

    f1.commande1_Click();

    // Hidden and system entries are listed too, so a file left behind under such attributes would
    // still show up.
    QStringList left = QDir(tp.native(kData)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    remaining.sort();
    QCOMPARE(left, remaining);
    // A refusal shows a single untitled box of style 0, and the steps after the failing deletion
    // did not run.
    if (refused) {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Quelmar.exe n'ai pas autorisé a supprimer ce fichier "));
        QCOMPARE(tp.msgs().boxes.first().style, 0);
        QCOMPARE(tp.msgs().boxes.first().title, QString());
        // The steps after the failing deletion did not run.
        QVERIFY(f1.Txtedit.visible());
    } else {
        QVERIFY(tp.msgs().boxes.isEmpty());
    }
}

// A listed name is that entry of the list's folder whatever it reads like: the editor gets the
// entry's native path and the delete removes the entry, never the file a path reading names.
void TestCommands::listedNamesEditAndDeleteTheirEntry_data()
{
    // The rows come from the shared fixture: each gives a name and a decoy as raw bytes, and an
    // empty decoy means none.
    qltest::awkwardNameRows(".txt");
}

void TestCommands::listedNamesEditAndDeleteTheirEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, decoy);
    TestProgram tp;
    // Only the text editor is made available, and isolate keeps the others from being found.
    tp.fakes.install(QStringLiteral("gedit"));
    tp.fakes.isolate();
    tp.mkdir(kData);
    const QString folder = tp.native(kData);
    // The listed entry holds "entrée" and the decoy "leurre", so the checks below can tell the two
    // files apart by content.
    qltest::plantAwkward(folder, {"", name, decoy}, "entrée", "leurre");
    // The raw byte paths are kept so nativeContents can read them back even when the name is not
    // valid text.
    const QByteArray entry = ql::FileSystem::encodeName(folder) + '/' + name;
    const QByteArray decoyPath = ql::FileSystem::encodeName(folder) + '/' + decoy;
    ql::Form1& f1 = startOn(tp, {});
    const QString shown = ql::FileSystem::decodeName(name);
    selectFile(f1, shown);
    QVERIFY(f1.Txtedit.visible());
    // Selecting the entry loads its own content, not the decoy's, into the text view.
    QCOMPARE(f1.Txtedit.text(), QStringLiteral("entrée"));
    QList<Launch> launches;
    tp.sys().launcher.onLaunch = [&](const QString& p, const QStringList& a, const QString& wd) {
        launches.append({p, a, wd});
    };
    tp.msgs().boxes.clear();

    f1.commande6_Click();

    // A name whose bytes are not UTF-8 cannot reach a program unchanged: nothing is started.
    if (QString::fromUtf8(name).toUtf8() == name) {
        QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches.first().args, QStringList{qltest::launchArg(shown)});
    } else {
        QCOMPARE(launches.size(), 0);
        QCOMPARE(qltest::lastMessage(tp.msgs()),
                 QStringLiteral(" Format fichier non reconnue  Désolé édition impossible ,ou vous n'avez pas sélectionné de fichier"));
    }

    // The edit attempt may have changed the selection, so the entry is selected again before the
    // delete.
    selectFile(f1, shown);
    tp.msgs().boxes.clear();
    tp.msgs().answers = {6};
    f1.commande1_Click();

    QCOMPARE(tp.msgs().boxes.size(), 1);
    // The question names the name as shown in the list, framed by \r and \n.
    QVERIFY(tp.msgs().boxes.first().text.contains(u'\r' + shown + u'\n'));
    // The entry is gone, and the decoy, when there is one, still holds its content.
    QCOMPARE(qltest::nativeContents(entry), QByteArray("<missing>"));
    if (!decoy.isEmpty())
        QCOMPARE(qltest::nativeContents(decoyPath), QByteArray("leurre"));
    // The list no longer shows the entry after its folder is re-read.
    QCOMPARE(indexOf(f1.Fichier1, shown), -1);
}

void TestCommands::deleteStopsScanOnlyOnFileList_data()
{
    QTest::addColumn<bool>("results");
    QTest::newRow("file list active") << false;
    QTest::newRow("search results active") << true;
}

void TestCommands::deleteStopsScanOnlyOnFileList()
{
    QFETCH(bool, results);
    TestProgram tp;
    tp.write(QStringLiteral("C:\\data\\sub\\c.txt"));
    // Three files in the list, plus one in the subfolder for the results case.
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("d.txt")});
    if (results)
        showResult(f1, QStringLiteral("C:\\data\\sub\\c.txt"), QStringLiteral("Chercher"));
    else
        selectFile(f1, QStringLiteral("b.txt"));
    // Text3 and Text4 are preset, so the check below shows whether the stop step rewrote them.
    f1.Text3.setText(QStringLiteral("77"));
    f1.Text4.setText(QStringLiteral("70"));
    // Answering No leaves both files in place, so only the stop's effect remains to observe.
    tp.msgs().answers = {7};

    f1.commande1_Click();

    // Answer No: of the command only the stop took effect, and only on the file list.
    QCOMPARE(tp.msgs().boxes.size(), 1);
    // With results active the preset values stay untouched; with the file list active they are
    // rewritten to 3 and 2 and lblCount shows 1.
    if (results) {
        QCOMPARE(f1.Text3.text(), QStringLiteral("77"));
        QCOMPARE(f1.Text4.text(), QStringLiteral("70"));
    } else {
        QCOMPARE(f1.Text3.text(), QStringLiteral("3"));
        QCOMPARE(f1.Text4.text(), QStringLiteral("2"));
        QCOMPARE(f1.lblCount.text(), QStringLiteral("1"));
    }
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\b.txt"))));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\sub\\c.txt"))));
}

void TestCommands::deleteSearchResultEndsSearch()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\data\\sub\\c.txt"));
    tp.write(QStringLiteral("C:\\data\\sub\\e.txt"));
    // Two results are listed and the second one is selected, so the check below shows that the
    // entry at index 1 was removed and not the first.
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    f1.image2.setVisible(true);
    f1.lstFoundFiles.addItem(QStringLiteral("C:\\data\\sub\\c.txt"));
    f1.lstFoundFiles.addItem(QStringLiteral("C:\\data\\sub\\e.txt"));
    f1.lstFoundFiles.setListIndex(1);
    // "&Initialiser" is the caption with results on show; the delete sets it back to "&chercher".
    f1.dialog().cmdSearch.setCaption(QStringLiteral("&Initialiser"));
    tp.msgs().answers = {6};

    f1.commande1_Click();

    QVERIFY(!QFile::exists(tp.native(QStringLiteral("C:\\data\\sub\\e.txt"))));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\sub\\c.txt"))));
    // After the delete the results are cleared, their picture hidden and the results view no
    // longer active, even though c.txt still exists.
    QCOMPARE(f1.lstFoundFiles.listCount(), 0);
    QVERIFY(!f1.image2.visible());
    QVERIFY(!f1.resultsActive());
    QCOMPARE(f1.dialog().cmdSearch.caption(), QStringLiteral("&chercher"));
}

void TestCommands::deleteWritesBanner()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    f1.dialog().oksup.setValue(0);
    selectFile(f1, QStringLiteral("a.txt"));
    // Text1 is given a different text first, so the comparison shows the delete rewrote it.
    f1.Text1.setText(QStringLiteral("a.txt  7 octets"));

    f1.commande1_Click();

    // A non-empty banner keeps the comparison from passing with both sides empty.
    QVERIFY(!ql::Form1::banner().isEmpty());
    QCOMPARE(f1.Text1.text(), ql::Form1::banner());
}

void TestCommands::deleteWhenListFolderIsGone()
{
    // The list's folder was renamed behind the program's back: its bare name must not be taken
    // in whatever folder happens to be current, where a file of the same name lies.
    TestProgram tp;
    // A same-named file in the subfolder gets distinct content; it is the one the list shows after
    // browsing there.
    tp.write(QStringLiteral("C:\\data\\sub\\a.txt"), "dans sub");
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    tp.browse(QStringLiteral("C:\\data\\sub"));
    f1.dialog().oksup.setValue(0);
    selectFile(f1, QStringLiteral("a.txt"));
    // After the rename, the current folder holds another a.txt that the bare name could wrongly
    // reach.
    QVERIFY(QDir().rename(tp.native(QStringLiteral("C:\\data\\sub")), tp.native(QStringLiteral("C:\\data\\ailleurs"))));
    tp.sys().fs.chDir(kData);
    tp.msgs().boxes.clear();

    f1.commande1_Click();

    // Neither file was touched, and the usual untitled refusal was shown.
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\a.txt"))));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\data\\ailleurs\\a.txt"))));
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Quelmar.exe n'ai pas autorisé a supprimer ce fichier "));
}

void TestCommands::deleteNamesTheFileTheQuestionNamed_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("working drive changed") << "drive";
    QTest::newRow("working folder changed") << "folder";
}

// While the question waits, something else makes another drive or folder current (where a file
// of the same bare name lies): the answer Yes deletes the file the question named, no other.
void TestCommands::deleteNamesTheFileTheQuestionNamed()
{
    QFETCH(QString, meanwhile);
    // The fixture is built with 1 as its argument; the test relies on a D: drive being usable.
    TestProgram tp(1);
    tp.write(QStringLiteral("D:\\data\\a.txt"), "sur D");
    tp.write(QStringLiteral("C:\\autre\\a.txt"), "ailleurs");
    ql::Form1& f1 = startOn(tp, {QStringLiteral("a.txt")});
    // Confirmation is on, so the whileShown callback runs while the question is up.
    f1.dialog().oksup.setValue(1);
    selectFile(f1, QStringLiteral("a.txt"));
    tp.msgs().boxes.clear();
    tp.msgs().answers = {6};
    // Runs while the question is shown and moves the working drive or folder, before Yes is
    // answered.
    tp.msgs().whileShown = [&](const ql::MessageRecorder::Box&) {
        if (meanwhile == u"drive") {
            tp.sys().fs.chDrive(QStringLiteral("D:"));
            tp.sys().fs.chDir(QStringLiteral("D:\\data"));
        } else {
            tp.sys().fs.chDir(QStringLiteral("C:\\autre"));
        }
    };

    f1.commande1_Click();

    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral("Attention  Vous allez SUPPRIMER :\ra.txt\n\r\n\rVoulez vous continuer ? "));
    // Only C:\data\a.txt, the file the question named, is removed; the same-named files on D: and
    // in C:\autre remain.
    QVERIFY(!QFile::exists(tp.native(QStringLiteral("C:\\data\\a.txt"))));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("D:\\data\\a.txt"))));
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\autre\\a.txt"))));
}

// ------------------------------------------------------------------ copy

void TestCommands::copyPutsPictureOnSystemClipboard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("tolerance");
    // JPG is lossy, so its pixels may be off by up to 12 per channel; BMP and ICO must match
    // exactly.
    QTest::newRow("bmp") << QStringLiteral("image.bmp") << QByteArray("BMP") << 0;
    QTest::newRow("jpg") << QStringLiteral("photo.jpg") << QByteArray("JPG") << 12;
    QTest::newRow("ico") << QStringLiteral("icone.ico") << QByteArray("ICO") << 0;
}

void TestCommands::copyPutsPictureOnSystemClipboard()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, tolerance);
    // The clipboard is read back by an outside tool, which needs an X server; other platforms
    // skip.
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("the system clipboard is checked on an X server (xvfb-run)");
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        QSKIP("xclip is not installed");

    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});
    const QColor colour(10, 200, 30);
    // The picture is saved in the row's format under the row's name, then the list is refreshed so
    // it appears.
    QVERIFY(solid(32, 24, colour).save(tp.native(kData + u'\\' + name), format.constData()));
    f1.Fichier1.refresh();
    selectFile(f1, name);
    // The working folder as the open operation leaves it.
    tp.sys().fs.chDrive(QStringLiteral("C:"));
    tp.sys().fs.chDir(kData);
    tp.msgs().boxes.clear();

    // The copy command is expected to show no box and to leave the selected name in nomfichier.
    f1.Command10_Click();

    QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
    QCOMPARE(f1.nomfichier, name);
    // Another program reads the picture back while our event loop serves the clipboard.
    QByteArray png;
    // The tool asks for a PNG of the clipboard; runTool keeps serving events so this process can
    // answer.
    const QString outcome = runTool(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")},
                                    &png);
    // A reply starting with '<' is runTool's marker for a failed start or a timeout.
    QVERIFY2(!outcome.startsWith(u'<'), qPrintable(outcome));
    const QImage back = QImage::fromData(png, "PNG");
    QVERIFY2(!back.isNull(), "no PNG picture on the clipboard");
    QCOMPARE(back.size(), QSize(32, 24));
    // One inner pixel and the bottom-right corner, the last of 32 x 24, are compared.
    QVERIFY(near(back.pixel(5, 5), colour, tolerance));
    QVERIFY(near(back.pixel(31, 23), colour, tolerance));
}

void TestCommands::copyRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("name");  // selected in the file list
    QTest::addColumn<bool>("vanish");
    // Rows cover a text file, a text file with a picture's suffix, no selection, and a picture
    // that vanished after selection.
    QTest::newRow("a text file") << QStringLiteral("notes.txt") << false;
    QTest::newRow("a text file named as a picture") << QStringLiteral("faux.bmp") << false;
    QTest::newRow("nothing selected") << QString() << false;
    QTest::newRow("a file that vanished") << QStringLiteral("parti.bmp") << true;
}

void TestCommands::copyRefusesWhatIsNoPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, vanish);
    TestProgram tp;
    // faux.bmp holds text, so the copy must judge a file by its content rather than its suffix.
    ql::Form1& f1 = startOn(tp, {QStringLiteral("notes.txt"), QStringLiteral("faux.bmp"), QStringLiteral("parti.bmp")});
    selectFile(f1, name);
    if (vanish)
        QVERIFY(QFile::remove(tp.native(kData + u'\\' + name)));
    tp.sys().fs.chDrive(QStringLiteral("C:"));
    tp.sys().fs.chDir(kData);
    // Text is put on the clipboard first, so the check below shows it was cleared.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    tp.msgs().boxes.clear();

    f1.Command10_Click();

    // Every case shows the same untitled refusal of style 0.
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Copie impossible "));
    QCOMPARE(tp.msgs().boxes.first().style, 0);
    QCOMPARE(tp.msgs().boxes.first().title, QString());
    // The clipboard was emptied before the picture was tried.
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

// ------------------------------------------------------------------ external editor

void TestCommands::editorTable_data()
{
    // Each row sets the text view's visibility, the editor preference and the selected name, and
    // gives the fake expected to start; an empty program means nothing may be launched.
    QTest::addColumn<bool>("textView");
    QTest::addColumn<bool>("psp");
    QTest::addColumn<QString>("name");     // selected ("" = nothing)
    QTest::addColumn<QString>("program");  // fake expected to start ("" = nothing launched)

    const QString notepad = QStringLiteral("gedit");
    const QString paint = QStringLiteral("kolourpaint");
    const QString pspro = QStringLiteral("gimp");
    const QString write = QStringLiteral("lowriter");
    // With the text view shown, the text editor is used whatever the name or preference, even with
    // nothing selected.
    QTest::newRow("text view, a picture name") << true << false << QStringLiteral("photo.bmp") << notepad;
    QTest::newRow("text view, Paint Shop Pro, a document") << true << true << QStringLiteral("lettre.doc") << notepad;
    QTest::newRow("text view, nothing selected") << true << false << QString() << notepad;
    // With the picture preference off, only the BMP suffix in either letter case goes to the paint
    // fake; JPG, GIF, WMF and ICO launch nothing.
    QTest::newRow("Paint, BMP") << false << false << QStringLiteral("photo.bmp") << paint;
    QTest::newRow("Paint, Bmp in mixed case") << false << false << QStringLiteral("photo.Bmp") << paint;
    QTest::newRow("Paint, JPG") << false << false << QStringLiteral("photo.jpg") << QString();
    QTest::newRow("Paint, GIF") << false << false << QStringLiteral("anim.gif") << QString();
    QTest::newRow("Paint, WMF") << false << false << QStringLiteral("dessin.wmf") << QString();
    QTest::newRow("Paint, ICO") << false << false << QStringLiteral("icone.ico") << QString();
    // DOC and WRI go to the word processor fake under either preference.
    QTest::newRow("Paint, DOC") << false << false << QStringLiteral("lettre.doc") << write;
    QTest::newRow("Paint, WRI") << false << false << QStringLiteral("note.WRI") << write;
    QTest::newRow("Paint, TXT") << false << false << QStringLiteral("notes.txt") << QString();
    // A name too short to carry a suffix launches nothing.
    QTest::newRow("Paint, two-letter name") << false << false << QStringLiteral("ab") << QString();
    QTest::newRow("Paint, nothing selected") << false << false << QString() << QString();
    // With the preference on, BMP, GIF, JPG and WMF go to the picture editor fake; ICO and TXT
    // launch nothing.
    QTest::newRow("Paint Shop Pro, BMP") << false << true << QStringLiteral("photo.bmp") << pspro;
    QTest::newRow("Paint Shop Pro, GIF") << false << true << QStringLiteral("anim.gif") << pspro;
    QTest::newRow("Paint Shop Pro, jpg") << false << true << QStringLiteral("photo.jpg") << pspro;
    QTest::newRow("Paint Shop Pro, WMF") << false << true << QStringLiteral("dessin.wmf") << pspro;
    QTest::newRow("Paint Shop Pro, ICO") << false << true << QStringLiteral("icone.ico") << QString();
    QTest::newRow("Paint Shop Pro, DOC") << false << true << QStringLiteral("lettre.doc") << write;
    QTest::newRow("Paint Shop Pro, TXT") << false << true << QStringLiteral("notes.txt") << QString();
}

void TestCommands::editorTable()
{
    QFETCH(bool, textView);
    QFETCH(bool, psp);
    QFETCH(QString, name);
    QFETCH(QString, program);
    TestProgram tp;
    // All four fakes are installed and isolate keeps the real programs from being found, so the
    // launched path shows which program was chosen.
    for (const char* fake : {"gedit", "kolourpaint", "gimp", "lowriter"})
        tp.fakes.install(QString::fromLatin1(fake));
    tp.fakes.isolate();
    // Every name any row selects exists in the list, so selectFile always finds it.
    ql::Form1& f1 = startOn(tp, {QStringLiteral("photo.bmp"), QStringLiteral("photo.Bmp"), QStringLiteral("photo.jpg"),
                                 QStringLiteral("anim.gif"), QStringLiteral("dessin.wmf"), QStringLiteral("icone.ico"),
                                 QStringLiteral("lettre.doc"), QStringLiteral("note.WRI"), QStringLiteral("notes.txt"),
                                 QStringLiteral("ab")});
    setPspPreference(f1.dialog(), psp);
    selectFile(f1, name);
    f1.Txtedit.setVisible(textView);
    // The working folder is elsewhere on the same drive: the command makes the list's folder current.
    tp.sys().fs.chDir(TestProgram::appFolder());
    QList<Launch> launches;
    tp.sys().launcher.onLaunch = [&](const QString& p, const QStringList& a, const QString& wd) {
        launches.append({p, a, wd});
    };
    tp.msgs().boxes.clear();

    f1.commande6_Click();

    // No row expects a box, even when nothing is launched.
    QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
    QCOMPARE(f1.nomfichier, name);
    if (program.isEmpty()) {
        QCOMPARE(launches.size(), 0);
        return;
    }
    QCOMPARE(launches.size(), 1);
    // The program path is the fake in the fake binary folder.
    QCOMPARE(launches.first().program, tp.fakes.binDir() + u'/' + program);
    // The program gets the entry by its bare name, in the folder it starts in.
    QCOMPARE(launches.first().args, name.isEmpty() ? QStringList() : QStringList{qltest::launchArg(name)});
    // The launch starts in the list's folder, not in the folder made current before the command.
    QCOMPARE(launches.first().workingDir, tp.native(kData));
}

void TestCommands::editorPassesNameAsOneArgument()
{
    // A real start of the fake editor: the name arrives whole, nothing in it interpreted.
    // The fake is the first text editor looked for and lies first on PATH; the rest of PATH
    // stays, since the fake itself needs the usual tools to record its arguments.
    TestProgram tp;
    // The first candidate program for "NOTEPAD" is used, so the fake replaces what the command
    // would actually start.
    const QString editor = ql::Launcher::candidates(QStringLiteral("NOTEPAD")).first().program;
    tp.fakes.install(editor);
    // The name holds a blank, a semicolon, a command substitution, quotes and a star; passed
    // through a shell, any of them would split or run something.
    const QString name = QStringLiteral("mon fichier; $(touch x) 'a' *.txt");
    ql::Form1& f1 = startOn(tp, {name, QStringLiteral("b.txt")});
    selectFile(f1, name);
    f1.Txtedit.setVisible(true);

    f1.commande6_Click();

    QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
    // The fake is really started and records its calls; QTRY waits up to 10 seconds for the
    // record.
    QTRY_COMPARE_WITH_TIMEOUT(tp.fakes.calls(editor).size(), 1, 10000);
    QCOMPARE(tp.fakes.calls(editor).first(), QStringList{qltest::launchArg(name)});
    // No x file was created, so the substitution in the name was never run.
    QVERIFY(!QFile::exists(tp.native(QStringLiteral("C:\\data\\x"))));
}

void TestCommands::editorFailure_data()
{
    QTest::addColumn<bool>("textView");
    QTest::addColumn<bool>("psp");
    QTest::addColumn<QString>("name");
    // No fake is installed and isolate leaves nothing to find, so every editor lookup fails.
    QTest::newRow("no text editor") << true << false << QStringLiteral("notes.txt");
    QTest::newRow("no paint program") << false << false << QStringLiteral("photo.bmp");
    QTest::newRow("no image editor") << false << true << QStringLiteral("photo.jpg");
    QTest::newRow("no word processor") << false << false << QStringLiteral("lettre.doc");
}

void TestCommands::editorFailure()
{
    QFETCH(bool, textView);
    QFETCH(bool, psp);
    QFETCH(QString, name);
    TestProgram tp;
    tp.fakes.isolate();
    ql::Form1& f1 = startOn(tp, {QStringLiteral("notes.txt"), QStringLiteral("photo.bmp"), QStringLiteral("photo.jpg"),
                                 QStringLiteral("lettre.doc")});
    setPspPreference(f1.dialog(), psp);
    selectFile(f1, name);
    f1.Txtedit.setVisible(textView);
    tp.msgs().boxes.clear();

    f1.commande6_Click();

    QCOMPARE(tp.msgs().boxes.size(), 1);
    // The expected text is two pieces joined without a separator; the contains check pins the
    // double blank where they meet.
    QCOMPARE(tp.msgs().boxes.first().text,
             QStringLiteral(" Format fichier non reconnue ")
                 + QStringLiteral(" Désolé édition impossible ,ou vous n'avez pas sélectionné de fichier"));
    QVERIFY(tp.msgs().boxes.first().text.contains(QStringLiteral("reconnue  Désolé")));
    QCOMPARE(tp.msgs().boxes.first().style, 0);
    QCOMPARE(tp.msgs().boxes.first().title, QString());
}

void TestCommands::editorWhenListFolderIsGone()
{
    TestProgram tp;
    // Only the paint fake exists, so a launch would happen if the command went ahead.
    tp.fakes.install(QStringLiteral("kolourpaint"));
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\data\\sub\\photo.bmp"));
    ql::Form1& f1 = startOn(tp, {QStringLiteral("photo.bmp")});
    tp.browse(QStringLiteral("C:\\data\\sub"));
    setPspPreference(f1.dialog(), false);
    selectFile(f1, QStringLiteral("photo.bmp"));
    f1.Txtedit.setVisible(false);
    // The list's folder is renamed after selection and the current folder moved to C:\data, which
    // also holds a photo.bmp.
    QVERIFY(QDir().rename(tp.native(QStringLiteral("C:\\data\\sub")), tp.native(QStringLiteral("C:\\data\\ailleurs"))));
    tp.sys().fs.chDir(kData);
    int launches = 0;
    tp.sys().launcher.onLaunch = [&](const QString&, const QStringList&, const QString&) { ++launches; };
    tp.msgs().boxes.clear();

    f1.commande6_Click();

    // Nothing is launched and the usual edit failure is shown instead.
    QCOMPARE(launches, 0);
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text,
             QStringLiteral(" Format fichier non reconnue  Désolé édition impossible ,ou vous n'avez pas sélectionné de fichier"));
}

// ------------------------------------------------------------------ information, minimise, quit

void TestCommands::formatInformation()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});

    f1.commande5_Click();

    QCOMPARE(tp.msgs().boxes.size(), 1);
    const auto& box = tp.msgs().boxes.first();
    // The expected text is built from UTF-8 bytes, so accented letters are compared as text.
    const QString expected = QString::fromUtf8(
        "\rInformation :"
        "\n\r\n\rImage valide : format *.BMP  *.WMF  *.JPG *.GIF *.ICO"
        "\rFichiers texte valide : txt / doc / cfg / bat / dat / ini /  ect.."
        "\n\r\n\rAvertissement.."
        "\n\r\n\rAucune responsabilit\xc3\xa9 ne peut etre retenue"
        "\rA la suite de probl\xc3\xa9mes que vous pourriez rencontrer"
        "\rA la suite ou pendant l'utilisation de ce programme"
        "\rVous utilisez ce programme en toute connaissance de cause"
        "\n\r\n\rProbl\xc3\xa8me connu :"
        "\rBlocage en position < SCAN > "
        "\rAvec certains fichiers extention .GIF");
    QCOMPARE(box.text, expected);
    // The UTF-8 comparison also catches a difference in how the accented characters are encoded.
    QCOMPARE(box.text.toUtf8(), expected.toUtf8());
    QCOMPARE(box.style, 320);
    QCOMPARE(box.title, QStringLiteral("Information Quelmar"));
}

void TestCommands::minimiseCaption()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});

    f1.Command4_Click();

    // The minimise command sets the caption and window state 1.
    QCOMPARE(f1.caption(), QStringLiteral(" Quelmar  V.4.3.51"));
    QCOMPARE(f1.windowState(), 1);
    // The caption stays after the window is restored.
    f1.setWindowState(0);
    QCOMPARE(f1.caption(), QStringLiteral(" Quelmar  V.4.3.51"));
}

void TestCommands::minimisedWindowReachable()
{
    // Window types and states are read from the X server with a tool; other platforms skip.
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("window properties are read from an X server (xvfb-run)");
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        QSKIP("xprop is not installed");
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});
    // Waiting for exposure makes the window exist on the server before its id and properties are
    // read.
    QVERIFY(QTest::qWaitForWindowExposed(f1.widget()));
    const QString id = QString::number(f1.widget()->winId());
    const QStringList props = {QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE"),
                               QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_HINTS")};

    const QString normal = runTool(xprop, QStringList{QStringLiteral("-id"), id} + props);
    // The normal window keeps out of the task bar.
    QVERIFY2(normal.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))
                 || normal.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
             qPrintable(normal));

    f1.Command4_Click();
    // The 200 ms wait lets the property changes reach the server before they are read.
    QTest::qWait(200);
    const QString minimised = runTool(xprop, QStringList{QStringLiteral("-id"), id} + props);
    // Minimised, the window must be a normal one that the task bar lists, showing the caption set
    // by the command.
    QVERIFY2(minimised.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")), qPrintable(minimised));
    QVERIFY2(!minimised.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")), qPrintable(minimised));
    QVERIFY2(!minimised.contains(QStringLiteral("SKIP_TASKBAR")), qPrintable(minimised));
    QVERIFY2(minimised.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \" Quelmar  V.4.3.51\"")),
             qPrintable(minimised));
    QVERIFY(f1.widget()->isMinimized());

    // Restored, it is kept out of the task bar again.
    f1.setWindowState(0);
    QTest::qWait(200);
    // The window id is read again, in case restoring gave the window a new one.
    const QString restored = runTool(xprop, QStringList{QStringLiteral("-id"), QString::number(f1.widget()->winId())} + props);
    QVERIFY2(restored.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))
                 || restored.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
             qPrintable(restored));
}

void TestCommands::quitGuard_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ends");
    // Only the exact caption "Recher." blocks the quit; other letter case or a trailing blank lets
    // it end.
    QTest::newRow("search running") << QStringLiteral("Recher.") << false;
    QTest::newRow("idle at creation") << QStringLiteral("Chercher") << true;
    QTest::newRow("idle after a reset") << QStringLiteral("&chercher") << true;
    QTest::newRow("results on show") << QStringLiteral("&Initialiser") << true;
    QTest::newRow("other letter case") << QStringLiteral("recher.") << true;
    QTest::newRow("trailing blank") << QStringLiteral("Recher. ") << true;
}

void TestCommands::quitGuard()
{
    QFETCH(QString, caption);
    QFETCH(bool, ends);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});
    f1.dialog().cmdSearch.setCaption(caption);

    f1.Commande3_Click();

    // tp.ends counts end requests: one when the program ends, none when it is held back.
    QCOMPARE(tp.ends, ends ? 1 : 0);
    QCOMPARE(tp.program().ended(), ends);
    if (ends) {
        QVERIFY(tp.msgs().boxes.isEmpty());
        // When it ends, no message is shown and the window is hidden.
        QVERIFY(!f1.visible());
    } else {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        // When held back, the window stays visible and a single untitled box of style 0 explains
        // why.
        QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Vous devez attendre la fin du traitement > Recherche < "));
        QCOMPARE(tp.msgs().boxes.first().style, 0);
        QCOMPARE(tp.msgs().boxes.first().title, QString());
        QVERIFY(f1.visible());
    }
}

// ------------------------------------------------------------------ about box

void TestCommands::aboutBoxFromViewer_data()
{
    QTest::addColumn<bool>("fromLabel");
    // The about box must open from either the name plate label or the button.
    QTest::newRow("name plate") << true;
    QTest::newRow(".?. button") << false;
}

void TestCommands::aboutBoxFromViewer()
{
    QFETCH(bool, fromLabel);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {});
    int shown = 0;
    QString caption;
    // The step runs while the about box is shown modally; the reference dynamic_cast throws if
    // another form was shown, then OK is clicked to close it.
    qltest::ModalStep user(qltest::aboutBoxOf(tp.program()), [&](ql::Form& f) {
        auto& box = dynamic_cast<ql::aide&>(f);
        ++shown;
        caption = box.caption();
        QTest::mouseClick(box.cmdOK.widget(), Qt::LeftButton);
    });

    if (fromLabel)
        f1.etiquette1.fireClick();
    else
        f1.pub.click();

    // The box was shown exactly once and had the expected caption.
    QCOMPARE(shown, 1);
    QCOMPARE(caption, QStringLiteral("À propos de Quelmar"));
    // Closed: the box is gone and the viewer has the activation back.
    QVERIFY(tp.program().about() == nullptr);
    // Once the box is closed, the program holds no about box and the viewer is the active form
    // again.
    QCOMPARE(tp.program().active(), static_cast<ql::Form*>(&f1));
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
