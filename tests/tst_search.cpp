// The search of a folder tree: the order of the results, the counters, the search state held in
// the caption of the search button and the guards that read it, the reset, and the failures met
// on the way (a full results list, folders that vanish or cannot be read, loops in the tree).
#include "platform/artwork.h"
#include "platform/readahead.h"
#include "support/fixture.h"
#include "support/modal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using qltest::TestProgram;

namespace {

using Box = ql::MessageRecorder::Box;

const QString kRunning = QStringLiteral("Recher.");
const QString kResults = QStringLiteral("&Initialiser");
const QString kWait = QStringLiteral(" Vous devez attendre la fin du traitement > Recherche < ");
const QString kListFull = QStringLiteral("La zone de liste est remplie. Recherche abandonnée...");
const QString kCannotOpen = QStringLiteral(" Trie fichier: Ouverture impossible ");

// Set in a child process started by a test: the case to run there (see runChild).
const char* const kChildCase = "QUELMAR_SEARCH_CHILD_CASE";
enum : int { kChildSkip = 77 };

QStringList results(const ql::Form1& v)
{
    QStringList out;
    for (int i = 0; i < v.lstFoundFiles.listCount(); ++i)
        out.append(v.lstFoundFiles.list(i));
    return out;
}

QStringList texts(const QList<Box>& boxes)
{
    QStringList out;
    for (const Box& b : boxes)
        out.append(b.text);
    return out;
}

QColor buttonColour(const ql::Control& c)
{
    return c.widget()->palette().color(QPalette::Button);
}

// Both windows paint again once the search is over (they hold their updates while it runs).
bool windowsPaint(TestProgram& tp)
{
    return tp.f1().widget()->updatesEnabled() && tp.f2().widget()->updatesEnabled();
}

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A started program whose dialog and viewer stand on `folder`, with `type` typed in the type box.
void prepare(TestProgram& tp, const QString& folder, const QString& type)
{
    tp.start();
    tp.browse(folder);
    tp.f2().ListeModifiable1.userType(type);
}

// C:\t holds a and b, each with one picture, and one picture of its own; the search is ready
// for "*.bmp" there.
void prepareTwoFolders(TestProgram& tp)
{
    tp.write(QStringLiteral("C:\\t\\a\\1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\2.bmp"));
    tp.write(QStringLiteral("C:\\t\\3.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
}

// Runs `action` at the yield that follows the folder list's opening of `folder` (the yield at
// the start of that folder's own level). Once.
void atYieldOf(ql::Form2& d, const QString& folder, std::function<void()> action)
{
    auto done = std::make_shared<bool>(false);
    const ql::Handler previous = d.répertoire1.onChange;
    d.répertoire1.onChange = [&d, previous, folder, action, done] {
        if (previous)
            previous();
        if (!*done && d.répertoire1.path() == folder) {
            *done = true;
            QTimer::singleShot(0, action);
        }
    };
}

// Runs this suite's test `testName` again in a child process, prepared by `modifier` between
// fork and exec (drop privileges, enter a namespace ...). The child runs the case named by
// kChildCase. Answers the child's exit code; kChildSkip when the child could not be prepared.
int runChild(const char* testName, const char* caseName, std::function<void()> modifier, QByteArray* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildCase), QString::fromLatin1(caseName));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier(modifier);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(testName)});
    if (!p.waitForStarted(30000))
        return kChildSkip;
    p.waitForFinished(120000);
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Threads of this process now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TstSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ql::DirListBox::clearCache(); }

    void orderOfResults();
    void counters_data();
    void counters();
    void driveRoot();
    void stateDuringSearch();
    void clickedAsTheUserDoes();
    void highlightedFolderOpensFirst_data();
    void highlightedFolderOpensFirst();
    void initialiserResetsWithDialogOpen();
    void guardsWhileRunning();
    void secondSearchRefusedAfterScanEnd();
    void listFull();
    void unopenableFolders_data();
    void unopenableFolders();
    void unreadableFolder();
    void folderMetAgainIsNotSearchedTwice();
    void linksDoNotLoop();
    void mountLoopEnds();
    void navigationButtonsByType_data();
    void navigationButtonsByType();
    void animationAdvances();
    void windowsPaintWhileTheSearchWaits();
    void folderChangedDuringSearch_data();
    void folderChangedDuringSearch();
    void readersEndWithSearchOrDialog();
    void resultsReachTheirOwnEntry_data();
    void resultsReachTheirOwnEntry();
};

// ---------------------------------------------------------------- results

void TstSearch::orderOfResults()
{
    TestProgram tp;
    // Sub-folders listed as alpha, Beta, c (case-insensitive order): searched c, Beta, alpha.
    tp.write(QStringLiteral("C:\\t\\own1.bmp"));
    tp.write(QStringLiteral("C:\\t\\own2.BMP"));
    tp.write(QStringLiteral("C:\\t\\skip.txt"));
    tp.write(QStringLiteral("C:\\t\\alpha\\a.bmp"));
    tp.write(QStringLiteral("C:\\t\\alpha\\deep\\d1.bmp"));
    tp.write(QStringLiteral("C:\\t\\alpha\\deep\\d2.bmp"));
    tp.write(QStringLiteral("C:\\t\\alpha\\deep\\deeper\\x.bmp"));
    tp.write(QStringLiteral("C:\\t\\alpha\\zed\\z.bmp"));
    tp.write(QStringLiteral("C:\\t\\Beta\\b.bmp"));
    tp.write(QStringLiteral("C:\\t\\Beta\\b.txt"));
    tp.mkdir(QStringLiteral("C:\\t\\Beta\\empty"));
    tp.write(QStringLiteral("C:\\t\\c\\c2.bmp"));
    tp.write(QStringLiteral("C:\\t\\c\\C1.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    QApplication::processEvents();  // the file list takes the focus: that selects nothing
    QCOMPARE(v.Fichier1.listIndex(), -1);

    d.cmdSearch_Click();

    const QStringList expected = {
        QStringLiteral("C:\\t\\c\\C1.bmp"),
        QStringLiteral("C:\\t\\c\\c2.bmp"),
        QStringLiteral("C:\\t\\Beta\\b.bmp"),
        QStringLiteral("C:\\t\\alpha\\zed\\z.bmp"),
        QStringLiteral("C:\\t\\alpha\\deep\\deeper\\x.bmp"),
        QStringLiteral("C:\\t\\alpha\\deep\\d1.bmp"),
        QStringLiteral("C:\\t\\alpha\\deep\\d2.bmp"),
        QStringLiteral("C:\\t\\alpha\\a.bmp"),
        QStringLiteral("C:\\t\\own1.bmp"),
        QStringLiteral("C:\\t\\own2.BMP"),
    };
    QCOMPARE(results(v), expected);
    QVERIFY(tp.msgs().boxes.isEmpty());
    // The lists end on the start folder, the file list filtered by the search pattern.
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\t"));
    QCOMPARE(v.Fichier1.path(), QStringLiteral("C:\\t"));
    QCOMPARE(v.Fichier1.pattern(), QStringLiteral("*.bmp"));
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QVERIFY(v.image2.visible());
    QVERIFY(!d.Frame1.visible());
    QVERIFY(windowsPaint(tp));
}

void TstSearch::counters_data()
{
    QTest::addColumn<int>("matches");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three, in two folders") << 3;
    QTest::newRow("twelve") << 12;
}

void TstSearch::counters()
{
    QFETCH(int, matches);
    TestProgram tp;
    for (int i = 0; i < matches; ++i)
        tp.write(QStringLiteral("C:\\t%1\\f%2.wri").arg(i % 2 ? QStringLiteral("\\sub") : QString()).arg(i));
    tp.write(QStringLiteral("C:\\t\\other.txt"));
    tp.mkdir(QStringLiteral("C:\\t\\sub"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.wri"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    v.Text3.setText(QStringLiteral("41"));
    v.Text4.setText(QStringLiteral("17"));

    d.cmdSearch_Click();

    QCOMPARE(v.lstFoundFiles.listCount(), matches);
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QCOMPARE(v.Commande3.caption(), QStringLiteral("&FERMER"));
    QVERIFY(v.image2.visible());
    QCOMPARE(v.Text4.text(), QStringLiteral("17"));  // never touched
    if (matches == 0) {
        // Nothing found: the results stay on show, empty; the total keeps its value.
        QCOMPARE(v.lblCount.text(), QStringLiteral("0"));
        QCOMPARE(v.Text3.text(), QStringLiteral("41"));
        QCOMPARE(d.Label6.caption(), QString());
    } else {
        const QString n = QLatin1Char(' ') + QString::number(matches);
        QCOMPARE(v.lblCount.text(), n);
        QCOMPARE(v.Text3.text(), n);
        QCOMPARE(d.Label6.caption(), n + QStringLiteral(" trouvé(s)"));
    }
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstSearch::driveRoot()
{
    TestProgram tp;  // C:\app\pubm.bmp is there already
    tp.write(QStringLiteral("C:\\top.bmp"));
    tp.write(QStringLiteral("C:\\zz\\low.bmp"));
    prepare(tp, QStringLiteral("C:\\"), QStringLiteral("*.bmp"));

    tp.f2().cmdSearch_Click();

    QCOMPARE(results(tp.f1()), (QStringList{QStringLiteral("C:\\zz\\low.bmp"), QStringLiteral("C:\\app\\pubm.bmp"),
                                   QStringLiteral("C:\\top.bmp")}));
}

// ---------------------------------------------------------------- state

void TstSearch::stateDuringSearch()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\a\\1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\2.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    v.lblCount.setText(QStringLiteral("5"));
    d.nom.setText(QStringLiteral("ancien.txt"));
    v.Commande1.setEnabled(true);
    v.Commande4.setEnabled(true);
    v.Commande6.setEnabled(true);

    bool seen = false;
    atYieldOf(d, QStringLiteral("C:\\t\\a"), [&] {
        seen = true;
        QCOMPARE(d.cmdSearch.caption(), kRunning);
        QVERIFY(d.Frame1.visible());
        QVERIFY(v.image2.visible());
        QCOMPARE(v.Commande3.caption(), QStringLiteral("? !"));
        QCOMPARE(buttonColour(v.Commande3), ql::oldColor(0x00FFFFC0));
        QCOMPARE(d.nom.text(), QString());
        QVERIFY(!v.Commande1.enabled());
        QVERIFY(!v.Commande4.enabled());
        QVERIFY(!v.Commande6.enabled());
        // b's results are listed already and counted from "0".
        QCOMPARE(results(v), QStringList{QStringLiteral("C:\\t\\b\\2.bmp")});
        QCOMPARE(v.lblCount.text(), QStringLiteral(" 1"));
    });
    d.cmdSearch_Click();
    QVERIFY(seen);
    QCOMPARE(v.lblCount.text(), QStringLiteral(" 2"));
    // The pale cyan stays until the reset.
    QCOMPARE(buttonColour(v.Commande3), ql::oldColor(0x00FFFFC0));
    QCOMPARE(v.Commande3.caption(), QStringLiteral("&FERMER"));
}

void TstSearch::clickedAsTheUserDoes()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\x\\1.gif"));
    tp.write(QStringLiteral("C:\\t\\2.gif"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.gif"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    int shown = 0;
    qltest::ModalStep user(d, [&](ql::Form&) {
        ++shown;
        d.ListeModifiable1.userType(QStringLiteral("*.gif"));
        QTest::mouseClick(d.cmdSearch.widget(), Qt::LeftButton);
    });

    v.Command1.click();  // the viewer's selection command shows the dialog; the user clicks "Chercher"

    QCOMPARE(shown, 1);
    QVERIFY(!d.visible());  // the end of the search hid it
    QCOMPARE(results(v), (QStringList{QStringLiteral("C:\\t\\x\\1.gif"), QStringLiteral("C:\\t\\2.gif")}));
    QCOMPARE(v.currentSelection(), QString());
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QCOMPARE(v.lblCount.text(), QStringLiteral(" 2"));
}

void TstSearch::highlightedFolderOpensFirst_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("sub-folder") << 1 << QStringLiteral("C:\\t\\b")
                                << QStringList{QStringLiteral("C:\\t\\b\\in\\bb.txt"), QStringLiteral("C:\\t\\b\\b.txt")};
    QTest::newRow("parent") << -2 << QStringLiteral("C:\\")
                            << QStringList{QStringLiteral("C:\\t\\b\\in\\bb.txt"), QStringLiteral("C:\\t\\b\\b.txt"),
                                   QStringLiteral("C:\\t\\a\\a.txt"), QStringLiteral("C:\\t\\t.txt"),
                                   QStringLiteral("C:\\root.txt")};
}

void TstSearch::highlightedFolderOpensFirst()
{
    QFETCH(int, index);
    QFETCH(QString, opened);
    QFETCH(QStringList, found);
    TestProgram tp;
    tp.write(QStringLiteral("C:\\root.txt"));
    tp.write(QStringLiteral("C:\\t\\t.txt"));
    tp.write(QStringLiteral("C:\\t\\a\\a.txt"));
    tp.write(QStringLiteral("C:\\t\\b\\b.txt"));
    tp.write(QStringLiteral("C:\\t\\b\\in\\bb.txt"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.txt"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    d.répertoire1.setListIndex(index);  // a single click only highlights it

    d.cmdSearch_Click();

    QCOMPARE(d.répertoire1.path(), opened);
    QCOMPARE(d.répertoire1.listIndex(), -1);
    QCOMPARE(d.cmdSearch.caption(), QStringLiteral("Chercher"));
    QVERIFY(!v.image2.visible());
    QVERIFY(!d.Frame1.visible());
    QCOMPARE(v.lstFoundFiles.listCount(), 0);

    d.cmdSearch_Click();

    QCOMPARE(results(v), found);
    QCOMPARE(d.cmdSearch.caption(), kResults);
}

void TstSearch::initialiserResetsWithDialogOpen()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\a\\1.bmp"));
    tp.write(QStringLiteral("C:\\t\\2.bmp"));
    tp.mkdir(QStringLiteral("C:\\elsewhere"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    d.cmdSearch_Click();
    QCOMPARE(v.lstFoundFiles.listCount(), 2);

    // The results are on show; the user opens the dialog without passing through the viewer's
    // selection command (which would reset first), sets a scan going and other button states.
    d.show();
    d.nom.setText(QStringLiteral("x"));
    v.dessin1.setPicture(QImage(8, 8, QImage::Format_RGB32));
    v.option1.setValue(1);
    v.Command1.setEnabled(false);
    v.Command5.setEnabled(false);
    v.Command6.setEnabled(true);
    v.Commande8.setEnabled(true);
    v.Txtedit.setVisible(true);
    tp.sys().fs.chDir(QStringLiteral("C:\\t\\a"));  // the working folder the reset goes back to

    d.cmdSearch.click();

    QVERIFY(d.visible());  // the dialog stays open
    QCOMPARE(d.cmdSearch.caption(), QStringLiteral("&chercher"));
    QCOMPARE(v.lstFoundFiles.listCount(), 0);
    QVERIFY(!v.image2.visible());
    QVERIFY(!v.Txtedit.visible());
    QVERIFY(!v.dessin1.hasPicture());
    // "0", then the scan flag's click writes the file list's count (2.bmp of C:\t).
    QCOMPARE(v.lblCount.text(), QStringLiteral("1"));
    QCOMPARE(v.option1.value(), 0);
    QCOMPARE(v.Commande3.caption(), QStringLiteral("&FERMER"));
    QCOMPARE(buttonColour(v.Commande3), ql::oldColor(0x00C0C0C0));
    QCOMPARE(buttonColour(d.cmdSearch), ql::oldColor(0x00C0C0C0));
    QVERIFY(v.Command1.enabled());
    QVERIFY(v.Commande4.enabled());
    QVERIFY(!v.Command6.enabled());
    QVERIFY(v.Command5.enabled());
    QVERIFY(!v.Commande8.enabled());
    QCOMPARE(d.nom.text(), QString());
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\t\\a"));
    QCOMPARE(d.lecteur1.drive().left(2), QStringLiteral("c:"));
    QVERIFY(tp.msgs().boxes.isEmpty());

    // Idle again: the next click searches.
    d.cmdSearch.click();
    QCOMPARE(results(v), QStringList{QStringLiteral("C:\\t\\a\\1.bmp")});
    QCOMPARE(d.cmdSearch.caption(), kResults);
}

void TstSearch::guardsWhileRunning()
{
    TestProgram tp;
    prepareTwoFolders(tp);
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    // A dialog shown by a refused command would run its loop: it is counted and closed.
    int dialogsShown = 0;
    qltest::ModalStep guard(d, [&](ql::Form& f) {
        ++dialogsShown;
        f.hide();
    }, 2000);
    bool ran = false;
    atYieldOf(d, QStringLiteral("C:\\t\\a"), [&] {
        ran = true;
        d.cmdSearch_Click();  // a second search
        v.Commande3_Click();  // quit
        v.Command1_Click();   // the viewer's selection command
        QCOMPARE(d.cmdSearch.caption(), kRunning);
    });

    d.cmdSearch_Click();

    QVERIFY(ran);
    QCOMPARE(texts(tp.msgs().boxes), (QStringList{kWait, kWait, kWait}));
    for (const Box& b : tp.msgs().boxes) {
        QCOMPARE(b.style, 0);
        QCOMPARE(b.title, QString());
    }
    QCOMPARE(tp.ends, 0);
    QCOMPARE(dialogsShown, 0);
    // The running search went on to its end, untouched by the refused commands.
    QCOMPARE(results(v), (QStringList{QStringLiteral("C:\\t\\b\\2.bmp"), QStringLiteral("C:\\t\\a\\1.bmp"),
                             QStringLiteral("C:\\t\\3.bmp")}));
    QCOMPARE(d.cmdSearch.caption(), kResults);
    // Finished: the quit command is no longer refused.
    v.Commande3_Click();
    QCOMPARE(tp.ends, 1);
}

// The end of a scan during a search runs the reset, which puts the idle caption back while the
// descent goes on. The search button must still refuse: a second descent inside the first
// would end the first one's state under it.
void TstSearch::secondSearchRefusedAfterScanEnd()
{
    TestProgram tp;
    prepareTwoFolders(tp);
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    bool ran = false;
    atYieldOf(d, QStringLiteral("C:\\t\\a"), [&] {
        ran = true;
        d.ResetSearch();  // what the end of a scan runs
        QCOMPARE(d.cmdSearch.caption(), QStringLiteral("&chercher"));
        QVERIFY(d.searching());
        d.cmdSearch.setEnabled(true);
        d.cmdSearch.click();
        v.Commande3_Click();  // quit: refused as well while the descent runs
    });

    d.cmdSearch_Click();

    QVERIFY(ran);
    QVERIFY(!d.searching());
    QCOMPARE(texts(tp.msgs().boxes), (QStringList{kWait, kWait}));
    QCOMPARE(tp.ends, 0);
    // The first search ran to its end: the folders after the reset are listed.
    QCOMPARE(results(v), (QStringList{QStringLiteral("C:\\t\\a\\1.bmp"), QStringLiteral("C:\\t\\3.bmp")}));
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QVERIFY(windowsPaint(tp));
}

// ---------------------------------------------------------------- failures

void TstSearch::listFull()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\a\\a1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\b1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\b2.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\deep\\d1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\deep\\d2.bmp"));
    tp.write(QStringLiteral("C:\\t\\own.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    v.lstFoundFiles.capacity = 3;

    d.cmdSearch_Click();

    // One message ends the whole search; what was listed stays listed.
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.at(0).text, kListFull);
    QCOMPARE(tp.msgs().boxes.at(0).style, 0);
    QCOMPARE(tp.msgs().boxes.at(0).title, QString());
    QCOMPARE(results(v), (QStringList{QStringLiteral("C:\\t\\b\\deep\\d1.bmp"), QStringLiteral("C:\\t\\b\\deep\\d2.bmp"),
                             QStringLiteral("C:\\t\\b\\b1.bmp")}));
    QCOMPARE(v.lblCount.text(), QStringLiteral(" 3"));
    QCOMPARE(v.Text3.text(), QStringLiteral(" 3"));
    // Ended as after a complete search, the lists on the folder where the list filled.
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\t\\b"));
    QCOMPARE(v.Fichier1.path(), QStringLiteral("C:\\t\\b"));
    QVERIFY(!d.Frame1.visible());
    QVERIFY(windowsPaint(tp));
}

void TstSearch::unopenableFolders_data()
{
    QTest::addColumn<QStringList>("vanish");
    QTest::addColumn<bool>("oddName");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<int>("messages");
    // Searched in the order c, b, a; a holds "in", b holds "in" too.
    QTest::newRow("vanishes, first searched")
            << QStringList{QStringLiteral("c")} << false
            << QStringList{QStringLiteral("C:\\t\\b\\in\\bi.bmp"), QStringLiteral("C:\\t\\b\\b.bmp"),
                   QStringLiteral("C:\\t\\a\\in\\i.bmp"), QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\t.bmp")}
            << 1;
    // The start folder's own files are listed after it, not the vanished folder's old ones.
    QTest::newRow("vanishes, last searched")
            << QStringList{QStringLiteral("a")} << false
            << QStringList{QStringLiteral("C:\\t\\c\\in\\ci.bmp"), QStringLiteral("C:\\t\\c\\c.bmp"),
                   QStringLiteral("C:\\t\\b\\in\\bi.bmp"), QStringLiteral("C:\\t\\b\\b.bmp"), QStringLiteral("C:\\t\\t.bmp")}
            << 1;
    QTest::newRow("two vanish")
            << QStringList{QStringLiteral("c"), QStringLiteral("a")} << false
            << QStringList{QStringLiteral("C:\\t\\b\\in\\bi.bmp"), QStringLiteral("C:\\t\\b\\b.bmp"), QStringLiteral("C:\\t\\t.bmp")}
            << 2;
    // A sub-folder of b whose native name holds a backslash is listed but cannot be opened:
    // only it is skipped; b's other sub-folder and its own files are listed.
    QTest::newRow("listed, cannot be opened")
            << QStringList{} << true
            << QStringList{QStringLiteral("C:\\t\\c\\in\\ci.bmp"), QStringLiteral("C:\\t\\c\\c.bmp"),
                   QStringLiteral("C:\\t\\b\\in\\bi.bmp"), QStringLiteral("C:\\t\\b\\b.bmp"), QStringLiteral("C:\\t\\b\\z.bmp"),
                   QStringLiteral("C:\\t\\a\\in\\i.bmp"), QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\t.bmp")}
            << 1;
}

// A folder that vanishes once listed, or that is listed but cannot be opened: one message for
// each, and the search goes on with the next folder.
void TstSearch::unopenableFolders()
{
    QFETCH(QStringList, vanish);
    QFETCH(bool, oddName);
    QFETCH(QStringList, found);
    QFETCH(int, messages);
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\t.bmp"));
    for (const QString& f : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        tp.write(QStringLiteral("C:\\t\\%1\\%1.bmp").arg(f));
        tp.write(QStringLiteral("C:\\t\\%1\\in\\%2i.bmp").arg(f, f == QLatin1String("a") ? QString() : f));
    }
    if (oddName) {
        const QString odd = tp.native(QStringLiteral("C:\\t\\b")) + QStringLiteral("/z\\odd");
        QVERIFY(QDir().mkpath(odd));
        tp.write(QStringLiteral("C:\\t\\b\\z.bmp"));
        QFile f(odd + QStringLiteral("/o.bmp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    for (const QString& name : vanish) {
        const QString native = tp.native(QStringLiteral("C:\\t\\") + name);
        // Removed at its own level's yield, after the folder list has listed its sub-folders.
        atYieldOf(d, QStringLiteral("C:\\t\\") + name, [native] { QVERIFY(QDir(native).removeRecursively()); });
    }

    d.cmdSearch_Click();

    QStringList expectedBoxes;
    for (int i = 0; i < messages; ++i)
        expectedBoxes.append(kCannotOpen);
    QCOMPARE(texts(tp.msgs().boxes), expectedBoxes);
    QCOMPARE(results(tp.f1()), found);
    QCOMPARE(d.cmdSearch.caption(), kResults);
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\t"));
    QCOMPARE(tp.f1().Fichier1.path(), QStringLiteral("C:\\t"));
}

// As root every folder can be read: this case runs in a child process that dropped to the user
// 65534. A folder that cannot be read is skipped alone, with one message: its siblings, before
// and after it, and its parent's own files are still listed.
void TstSearch::unreadableFolder()
{
    if (qgetenv(kChildCase) != "unreadable") {
        if (::geteuid() != 0) {
            qputenv(kChildCase, "unreadable");
            unreadableFolder();
            qunsetenv(kChildCase);
            return;
        }
        const QString self = QCoreApplication::applicationFilePath();
        QByteArray out;
        const int rc = runChild("unreadableFolder", "unreadable", [self] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0
                    || ::access(QFile::encodeName(self).constData(), X_OK) != 0)
                ::_exit(kChildSkip);
        }, &out);
        if (rc == kChildSkip)
            QSKIP("no child process could drop to the user 65534 and run this test program");
        QVERIFY2(rc == 0, out.constData());
        return;
    }

    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\o.bmp"));
    tp.write(QStringLiteral("C:\\t\\a\\a.bmp"));
    tp.write(QStringLiteral("C:\\t\\p\\p.bmp"));
    tp.write(QStringLiteral("C:\\t\\p\\c\\c.bmp"));
    tp.write(QStringLiteral("C:\\t\\p\\b\\b.bmp"));
    tp.write(QStringLiteral("C:\\t\\p\\a\\pa.bmp"));
    tp.write(QStringLiteral("C:\\t\\p\\z\\z.bmp"));
    const QString locked = tp.native(QStringLiteral("C:\\t\\p\\b"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    QVERIFY2(QDir(locked).entryList(QDir::Files).isEmpty(), "this user can read a folder of mode 000");
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));

    tp.f2().cmdSearch_Click();

    QCOMPARE(texts(tp.msgs().boxes), QStringList{kCannotOpen});
    // Only b is skipped: p goes on with its other sub-folders (a before b, z after it) and its
    // own files, and t with a and its own files.
    QCOMPARE(results(tp.f1()), (QStringList{QStringLiteral("C:\\t\\p\\z\\z.bmp"), QStringLiteral("C:\\t\\p\\c\\c.bmp"),
                                   QStringLiteral("C:\\t\\p\\a\\pa.bmp"), QStringLiteral("C:\\t\\p\\p.bmp"),
                                   QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\o.bmp")}));
    QCOMPARE(tp.f2().répertoire1.path(), QStringLiteral("C:\\t"));
    QCOMPARE(tp.f2().cmdSearch.caption(), kResults);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The folder list of a level is read again after each sub-folder; when a folder removed meanwhile
// shifts its entries, the entry reached next may be a folder searched already: it is not
// searched twice.
void TstSearch::folderMetAgainIsNotSearchedTwice()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\t.bmp"));
    tp.write(QStringLiteral("C:\\t\\a\\a.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\b.bmp"));
    tp.write(QStringLiteral("C:\\t\\c\\c.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    const QString a = tp.native(QStringLiteral("C:\\t\\a"));
    // While c is searched, a goes: t then lists b, c, and its next entry (index 1) is c again.
    atYieldOf(d, QStringLiteral("C:\\t\\c"), [a] { QVERIFY(QDir(a).removeRecursively()); });

    d.cmdSearch_Click();

    QCOMPARE(results(tp.f1()), (QStringList{QStringLiteral("C:\\t\\c\\c.bmp"), QStringLiteral("C:\\t\\b\\b.bmp"),
                                   QStringLiteral("C:\\t\\t.bmp")}));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstSearch::linksDoNotLoop()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\t.bmp"));
    tp.write(QStringLiteral("C:\\t\\a\\a.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\b.bmp"));
    QVERIFY(QFile::link(QStringLiteral(".."), tp.native(QStringLiteral("C:\\t\\a\\up"))));
    QVERIFY(QFile::link(tp.native(QStringLiteral("C:\\t")), tp.native(QStringLiteral("C:\\t\\b\\top"))));
    QVERIFY(QFile::link(tp.native(QStringLiteral("C:\\t\\a")), tp.native(QStringLiteral("C:\\t\\a2"))));
    QVERIFY(QFile::link(tp.native(QStringLiteral("C:\\t\\a\\a.bmp")), tp.native(QStringLiteral("C:\\t\\b\\link.bmp"))));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));

    tp.f2().cmdSearch_Click();

    // Each folder once; a link to a file is listed as the file it names.
    QCOMPARE(results(tp.f1()), (QStringList{QStringLiteral("C:\\t\\b\\b.bmp"), QStringLiteral("C:\\t\\b\\link.bmp"),
                                   QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\t.bmp")}));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// A folder mounted again below itself: whoever follows folder names meets the same folders again
// (without end when the mounts nest). It runs in a child process with a mount namespace of its own, or is skipped when none can be made.
void TstSearch::mountLoopEnds()
{
    if (qgetenv(kChildCase) != "mountloop") {
        QByteArray out;
        const int rc = runChild("mountLoopEnds", "mountloop", [] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(kChildSkip);
        }, &out);
        if (rc == kChildSkip)
            QSKIP("no private mount namespace can be made here (needs CAP_SYS_ADMIN)");
        QVERIFY2(rc == 0, out.constData());
        return;
    }

    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\t.bmp"));
    tp.write(QStringLiteral("C:\\t\\a\\a.bmp"));
    tp.mkdir(QStringLiteral("C:\\t\\a\\loop"));
    const QByteArray from = QFile::encodeName(tp.native(QStringLiteral("C:\\t")));
    const QByteArray onto = QFile::encodeName(tp.native(QStringLiteral("C:\\t\\a\\loop")));
    if (::mount(from.constData(), onto.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("a bind mount cannot be made here");
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    // Followed by name, t\a\loop is t again and lists the same files once more.
    QVERIFY(QFile::exists(tp.native(QStringLiteral("C:\\t\\a\\loop\\a\\a.bmp"))));

    tp.f2().cmdSearch_Click();
    ::umount2(onto.constData(), MNT_DETACH);

    QCOMPARE(results(tp.f1()), (QStringList{QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\t.bmp")}));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// ---------------------------------------------------------------- type and buttons

void TstSearch::navigationButtonsByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("chosen");  // index in the type list, -1: typed
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("*.wav chosen") << QStringLiteral("*.wav") << 14 << true;
    QTest::newRow("*.wav typed") << QStringLiteral("*.wav") << -1 << true;
    QTest::newRow("*.WAV typed") << QStringLiteral("*.WAV") << -1 << false;
    QTest::newRow("*.wav with a blank") << QStringLiteral("*.wav ") << -1 << false;
    QTest::newRow("lecteur CD chosen") << QStringLiteral("(lecteur CD) ;*.cda") << 24 << true;
    QTest::newRow("texte group chosen") << QStringLiteral("(texte) ;*.cfg ;*.txt ;*.bat ;*.inf ;*.ini") << 16 << true;
    QTest::newRow("*.bat chosen") << QStringLiteral("*.bat") << 13 << false;
    QTest::newRow("*.bmp typed") << QStringLiteral("*.bmp") << -1 << false;
}

void TstSearch::navigationButtonsByType()
{
    QFETCH(QString, type);
    QFETCH(int, chosen);
    QFETCH(bool, switchedOff);
    TestProgram tp;
    tp.mkdir(QStringLiteral("C:\\t"));
    prepare(tp, QStringLiteral("C:\\t"), QString());
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    if (chosen >= 0) {
        d.ListeModifiable1.dropDown();
        QCOMPARE(d.ListeModifiable1.list(chosen), type);
        d.ListeModifiable1.userChoose(chosen);
    } else {
        d.ListeModifiable1.userType(type);
    }
    ql::CommandButton* six[] = {&v.Command5, &v.Commande8, &v.Command6, &v.Command8, &v.Command9};
    for (ql::CommandButton* b : six)
        b->setEnabled(true);

    d.cmdSearch_Click();

    for (ql::CommandButton* b : six)
        QCOMPARE(b->enabled(), !switchedOff);
    QVERIFY(!v.Commande4.enabled());  // switched off by every search
    QCOMPARE(d.cmdSearch.caption(), kResults);
}

// The waiting frame's picture steps through the frames of the animation while folders are
// searched, and shows the first frame again afterwards.
void TstSearch::animationAdvances()
{
    const QList<QImage> frames = ql::artworkFrameImages(QStringLiteral("search"));
    if (frames.size() < 2)
        QSKIP("the search picture has a single frame");
    TestProgram tp;
    for (int i = 0; i < 40; ++i)
        tp.write(QStringLiteral("C:\\t\\d%1\\f.bmp").arg(i, 2, 10, QLatin1Char('0')));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    QSet<int> shown;
    PaintCount counter(tp.f1().lblCount.widget());
    // Each folder's yield takes a while here, so that the frames have time to advance.
    const ql::Handler previous = d.répertoire1.onChange;
    d.répertoire1.onChange = [&] {
        previous();
        if (d.répertoire1.path() != QLatin1String("C:\\t"))
            QTest::qSleep(15);
        shown.insert(int(frames.indexOf(d.Image2.picture())));
    };

    d.cmdSearch_Click();

    QCOMPARE(tp.f1().lstFoundFiles.listCount(), 40);
    QVERIFY2(shown.size() >= 3, qPrintable(QStringLiteral("%1 frames shown").arg(shown.size())));
    QVERIFY(!shown.contains(-1));
    QCOMPARE(d.Image2.picture(), frames.first());
    // The counters were painted while the search ran (not only after it), and not at each of
    // the 40 folders where they changed.
    QVERIFY2(counter.paints >= 2 && counter.paints < 25, qPrintable(QString::number(counter.paints)));
    QVERIFY(windowsPaint(tp));
}

// While the search waits on something else (a message box over it), the windows paint.
void TstSearch::windowsPaintWhileTheSearchWaits()
{
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\a\\1.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\2.bmp"));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    bool heldAtFirst = false, paintingWhileWaiting = false;
    atYieldOf(d, QStringLiteral("C:\\t\\a"), [&] {
        heldAtFirst = !tp.f1().widget()->updatesEnabled();
        QEventLoop wait;
        QTimer::singleShot(300, &wait, &QEventLoop::quit);
        wait.exec();
        paintingWhileWaiting = windowsPaint(tp);
    });

    d.cmdSearch_Click();

    QVERIFY(heldAtFirst);
    QVERIFY(paintingWhileWaiting);
    QVERIFY(windowsPaint(tp));
    QCOMPARE(tp.f1().lstFoundFiles.listCount(), 2);
}

// ---------------------------------------------------------------- reading ahead

void TstSearch::folderChangedDuringSearch_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("found");
    const QString b = QStringLiteral("C:\\t\\b\\b.bmp");
    const QString t = QStringLiteral("C:\\t\\t.bmp");
    QTest::newRow("file added") << QStringLiteral("add")
                                << QStringList{b, QStringLiteral("C:\\t\\a\\a.bmp"), QStringLiteral("C:\\t\\a\\new.bmp"), t};
    QTest::newRow("file removed") << QStringLiteral("remove") << QStringList{b, t};
    QTest::newRow("folder added") << QStringLiteral("folder")
                                  << QStringList{b, QStringLiteral("C:\\t\\a\\sub\\s.bmp"), QStringLiteral("C:\\t\\a\\a.bmp"), t};
    QTest::newRow("folder removed") << QStringLiteral("rmdir") << QStringList{b, t};
}

// The folders are read ahead of the descent; a folder changed after it was read ahead and before
// its turn shows its entries of the moment its turn comes.
void TstSearch::folderChangedDuringSearch()
{
    QFETCH(QString, change);
    QFETCH(QStringList, found);
    TestProgram tp;
    tp.write(QStringLiteral("C:\\t\\t.bmp"));
    tp.write(QStringLiteral("C:\\t\\a\\a.bmp"));
    tp.write(QStringLiteral("C:\\t\\b\\b.bmp"));
    // Listings read at rest are kept: the read-ahead's listing of a is then one that would be
    // trusted if its change went unseen.
    QTest::qSleep(2100);
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    const QString a = tp.native(QStringLiteral("C:\\t\\a"));
    bool changed = false;
    atYieldOf(d, QStringLiteral("C:\\t\\b"), [&] {
        ql::ReadAhead* ahead = ql::ReadAhead::active();
        QVERIFY(ahead);
        // a read ahead before its turn.
        QTRY_VERIFY(ahead->waiting(QFile::encodeName(a)));
        if (change == QLatin1String("add"))
            tp.write(QStringLiteral("C:\\t\\a\\new.bmp"));
        else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(a + QStringLiteral("/a.bmp")));
        else if (change == QLatin1String("folder"))
            tp.write(QStringLiteral("C:\\t\\a\\sub\\s.bmp"));
        else
            QVERIFY(QDir(a).removeRecursively() && QDir().mkdir(a));
        changed = true;
    });

    d.cmdSearch_Click();

    QVERIFY(changed);
    QCOMPARE(results(tp.f1()), found);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// The readers live as long as the search, and no longer than the dialog shown over it.
void TstSearch::readersEndWithSearchOrDialog()
{
    TestProgram tp;
    for (int i = 0; i < 6; ++i)
        tp.write(QStringLiteral("C:\\t\\d%1\\f.bmp").arg(i));
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.bmp"));
    ql::Form2& d = tp.f2();
    const int before = threadCount();
    QVERIFY(!ql::ReadAhead::active());

    int duringSearch = 0;
    atYieldOf(d, QStringLiteral("C:\\t\\d5"), [&] { duringSearch = threadCount(); });
    d.cmdSearch_Click();
    QVERIFY2(duringSearch >= before + ql::ReadAhead::kCpuReaders, qPrintable(QString::number(duringSearch)));
    QVERIFY(!ql::ReadAhead::active());
    QCOMPARE(threadCount(), before);
    QCOMPARE(tp.f1().lstFoundFiles.listCount(), 6);

    // Shown, then closed with the "Fermer" of the preferences tab while the search goes on: the
    // readers end at once, and the search still lists everything.
    d.ResetSearch();
    qltest::ModalStep user(d, [&](ql::Form&) {
        d.ListeModifiable1.userType(QStringLiteral("*.bmp"));
        d.cmdSearch.click();
    });
    bool readersGone = false, stillRunning = false;
    atYieldOf(d, QStringLiteral("C:\\t\\d4"), [&] {
        QVERIFY(ql::ReadAhead::active());
        d.Command3.click();
    });
    atYieldOf(d, QStringLiteral("C:\\t\\d3"), [&] {
        stillRunning = d.searching();
        readersGone = !ql::ReadAhead::active() && threadCount() == before;
    });
    tp.f1().Command1.click();  // the viewer's selection command shows the dialog
    QVERIFY(stillRunning);
    QVERIFY(readersGone);
    QCOMPARE(tp.f1().lstFoundFiles.listCount(), 6);
}

void TstSearch::resultsReachTheirOwnEntry_data()
{
    qltest::awkwardNameRows(".txt");
}

// A result reads as a path in the program's form, yet it names the very entry the search listed:
// opened, handed to the editor and deleted, it is that entry, never the file (or the nothing)
// its text names when read as a path. The decoy a path reading lands on is a result of its own
// when it lies in the tree, under the same text for a name holding '\'.
void TstSearch::resultsReachTheirOwnEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, decoy);
    TestProgram tp;
    tp.fakes.install(QStringLiteral("gedit"));
    tp.fakes.isolate();
    tp.mkdir(QStringLiteral("C:\\t"));
    const QString folder = tp.native(QStringLiteral("C:\\t"));
    qltest::plantAwkward(folder, {"", name, decoy}, "entrée", "leurre");
    const QByteArray entry = ql::FileSystem::encodeName(folder) + '/' + name;
    const QByteArray decoyPath = ql::FileSystem::encodeName(folder) + '/' + decoy;
    const bool decoyFound = !decoy.isEmpty() && !decoy.startsWith("../");
    const QString shown = ql::FileSystem::decodeName(name);
    prepare(tp, QStringLiteral("C:\\t"), QStringLiteral("*.txt"));
    ql::Form1& v = tp.f1();
    tp.f2().cmdSearch_Click();
    QVERIFY(tp.msgs().boxes.isEmpty());
    QVERIFY(results(v).contains(QStringLiteral("C:\\t\\") + shown));

    // Each row opens its own file: the entry once, the decoy once when it was found.
    QStringList opened;
    int entryRow = -1;
    for (int i = 0; i < v.lstFoundFiles.listCount(); ++i) {
        v.lstFoundFiles.setListIndex(i);
        QVERIFY2(v.Txtedit.visible(), qPrintable(qltest::lastMessage(tp.msgs())));
        opened.append(v.Txtedit.text());
        if (v.Txtedit.text() == QStringLiteral("entrée"))
            entryRow = i;
    }
    opened.sort();
    const QStringList expected = decoyFound ? QStringList{QStringLiteral("entrée"), QStringLiteral("leurre")}
                                            : QStringList{QStringLiteral("entrée")};
    QCOMPARE(opened, expected);
    QVERIFY(entryRow >= 0);

    QList<QStringList> launches;
    tp.sys().launcher.onLaunch = [&](const QString&, const QStringList& args, const QString&) {
        launches.append(args);
    };
    v.lstFoundFiles.setListIndex(entryRow);
    tp.msgs().boxes.clear();
    v.commande6_Click();
    // The editor starts in the start folder, which holds the entry: it gets the bare name. A
    // name whose bytes are not UTF-8 cannot reach a program unchanged: nothing is started.
    if (QString::fromUtf8(name).toUtf8() == name) {
        QVERIFY2(tp.msgs().boxes.isEmpty(), qPrintable(qltest::lastMessage(tp.msgs())));
        QCOMPARE(launches, QList<QStringList>{QStringList{qltest::launchArg(shown)}});
    } else {
        QVERIFY(launches.isEmpty());
        QVERIFY(!tp.msgs().boxes.isEmpty());
    }

    v.lstFoundFiles.setListIndex(entryRow);
    tp.msgs().boxes.clear();
    tp.msgs().answers = {6};
    v.commande1_Click();
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(qltest::nativeContents(entry), QByteArray("<missing>"));
    if (!decoy.isEmpty())
        QCOMPARE(qltest::nativeContents(decoyPath), QByteArray("leurre"));
}

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
