// The dialog's choice of drive, folder and file type, and the viewer's command that opens it.
#include "about/aide.h"
#include "support/fixture.h"
#include "support/modal.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qltest::TestProgram;
using qltest::indexOf;
using qltest::compareBox;

namespace {

using Box = ql::MessageRecorder::Box;

const QString kPrompt = QStringLiteral("Choisir type dans la liste");

// Collects every row of a file list in index order. An empty list gives an empty QStringList, so
// comparing against an expected list also catches extra or missing entries.
QStringList entriesOf(const ql::FileListBox& l)
{
    QStringList out;
    for (int i = 0; i < l.listCount(); ++i)
        out.append(l.list(i));
    return out;
}

// Collects every row of a combo box's drop-down in the same way. It is used to compare the type
// list with Form2::typeEntries().
QStringList entriesOf(const ql::ComboBox& c)
{
    QStringList out;
    for (int i = 0; i < c.listCount(); ++i)
        out.append(c.list(i));
    return out;
}

} // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows that QtTest feeds,
// one at a time, to the slot of the same name without the suffix.
class TstDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void driveErrors_data();
    void driveErrors();
    void driveRefused();
    void driveGoneWhileCurrent();
    void driveCascade();
    void folderSingleClick_data();
    void folderSingleClick();
    void folderDoubleClick_data();
    void folderDoubleClick();
    void typeListRefilled();
    void groupEntry_data();
    void groupEntry();
    void typingFollowsEachKeystroke();
    void closeEmptiesListAndCounters();
    void helpMessages();
    void titleLabelOpensAbout();
    void selectionCommand_data();
    void selectionCommand();
    void selectionCommandEndsResults();
    void rawFolderNameKeepsItsOwnListing();
};

// ---------------------------------------------------------------- drive change

void TstDialog::driveErrors_data()
{
    // Columns: the drive to choose, whether the D folder under the test root is deleted first, and
    // the one message box expected (text, style, title).
    QTest::addColumn<QString>("drive");
    QTest::addColumn<bool>("removeD");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");

    // "x:" has no folder behind it at all, while "d:" exists at start and is removed just before
    // the change, so the two rows reach different messages.
    QTest::newRow("68 no such drive") << "x:" << false
                                      << QString::fromUtf8(" Ce lecteur n'est pas disponible.  .. Ou Insérer une disquette '") << 0
                                      << QString();
    QTest::newRow("71 volume gone") << "d:" << true
                                    << QString::fromUtf8(" Lecteur non valide  .. Ou Insérer une disquette '") << 16
                                    << QStringLiteral(" Erreur disque ");
}

void TstDialog::driveErrors()
{
    QFETCH(QString, drive);
    QFETCH(bool, removeD);
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(QString, title);

    TestProgram tp(1);
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\data\\a.txt"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    // Setting the folder list on C:\data also moves the working folder, as the next check
    // confirms. This is the state a failed change must come back to.
    d.répertoire1.setPath(QStringLiteral("C:\\data"));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\data"));
    if (removeD)
        QVERIFY(QDir(tp.root() + QStringLiteral("/d")).removeRecursively());
    // The viewer's text and the recorded boxes are cleared so that everything checked afterwards
    // comes from setDrive alone.
    v.Text1.setText(QString());
    tp.msgs().boxes.clear();

    d.lecteur1.setDrive(drive);

    // Exactly one box: the failed change reports once, then goes back to C without a second
    // report.
    QCOMPARE(tp.msgs().boxes.size(), 1);
    compareBox(tp.msgs().boxes.at(0), text, style, title);
    // Back on the previous drive, whose own current folder the folder list opens again.
    QCOMPARE(d.lecteur1.drive(), QStringLiteral("c:"));
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'C'));
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\data"));
    QCOMPARE(v.Text1.text(), QStringLiteral("C:\\data"));
    QCOMPARE(v.Fichier1.path(), QStringLiteral("C:\\data"));
    QCOMPARE(entriesOf(v.Fichier1), QStringList{QStringLiteral("a.txt")});
}

// Access refused: the change runs in a child that dropped to an unprivileged user (as root) or
// as the owner of a folder that grants nothing (otherwise).
void TstDialog::driveRefused()
{
    TestProgram tp(1);
    tp.fakes.isolate();
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    v.Text1.setText(QString());
    tp.msgs().boxes.clear();

    // Permission bits alone cannot refuse root, so as root the child drops its identity. A normal
    // user is refused by mode 000 unless it holds a capability, which the skip below detects.
    const bool root = ::geteuid() == 0;
    const QByteArray top = QFile::encodeName(tp.root());
    const QByteArray dRoot = QFile::encodeName(tp.root() + QStringLiteral("/d"));
    // The root, C and C\app are made reachable by others so the unprivileged child can still stand
    // in C:\app, the folder the checks expect after the refusal.
    for (const QString& p : {tp.root(), tp.root() + QStringLiteral("/c"), tp.root() + QStringLiteral("/c/app")})
        QVERIFY(::chmod(QFile::encodeName(p).constData(), 0755) == 0);
    // Mode 0 on the D folder is what makes the drive change fail.
    QVERIFY(::chmod(dRoot.constData(), 0) == 0);
    // Puts mode 0755 back when the scope ends, including after a failed QVERIFY or a QSKIP, so the
    // temporary folder can still be removed.
    struct Restore {
        QByteArray path;
        ~Restore() { ::chmod(path.constData(), 0755); }
    } restore{dRoot};
    if (!root && ::access(dRoot.constData(), R_OK | X_OK) == 0)
        QSKIP("this user is granted access to a folder of mode 000 (capabilities): nothing can be refused");

    // The child's state dies with it, so it reports through this pipe. Forking keeps the identity
    // change out of the test process.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    // Child side: every path ends in _exit, so it never returns into the test framework running in
    // the parent.
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray out;
        {
            QDataStream s(&out, QIODevice::WriteOnly);
            QString status = QStringLiteral("ok");
            // Supplementary groups and the group are dropped before the user id, because the group
            // calls are no longer permitted afterwards. Each unmet precondition becomes a "skip:"
            // status instead of a failure.
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                status = QStringLiteral("skip: cannot drop to user 65534");
            else if (::access(dRoot.constData(), R_OK | X_OK) == 0)
                status = QStringLiteral("skip: access to the folder is not refused");
            else if (::access(QFile::encodeName(tp.root() + QStringLiteral("/c/app")).constData(), R_OK | X_OK) != 0)
                status = QStringLiteral("skip: the temporary folder cannot be reached by user 65534");
            if (status == QLatin1String("ok"))
                d.lecteur1.setDrive(QStringLiteral("d:"));
            // Written in a fixed order: status, box count, each box's text, style and title, then
            // drive, current drive letter, folder path and viewer text. The parent reads them back
            // in exactly this order.
            s << status << qint32(tp.msgs().boxes.size());
            for (const Box& b : std::as_const(tp.msgs().boxes))
                s << b.text << qint32(b.style) << b.title;
            s << d.lecteur1.drive() << QString(tp.sys().fs.currentDrive()) << d.répertoire1.path() << v.Text1.text();
        }
        // write may send fewer bytes than asked, so the loop continues until all of out is sent.
        // An error or zero-byte write exits with status 2, which the parent reports as "the child
        // did not finish".
        qint64 done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                ::_exit(2);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray in;
    char buf[4096];
    QElapsedTimer clock;
    clock.start();
    // Reads until end of file, where read returns 0 once the child has exited and closed its end.
    // The one-second poll lets the 60-second limit be checked even if the child hangs without
    // writing.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, 1000);
        if (r > 0) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            in.append(buf, n);
        }
        if (clock.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    // Reaps the child. A child killed at the time limit fails the WIFEXITED check below.
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    QVERIFY2(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0, "the child did not finish");

    QDataStream s(in);
    QString status;
    qint32 count = 0;
    // Status and count come first, so a skipped child is recognised before the rest of the record
    // is read.
    s >> status >> count;
    if (status.startsWith(QLatin1String("skip:")))
        QSKIP(qPrintable(status));
    QCOMPARE(status, QStringLiteral("ok"));
    // When the child reports ok, it must have seen one box with style 0 and no title. The drive
    // stays c:, and both the folder list and the viewer's text remain on C:\app.
    QCOMPARE(count, 1);
    QString text, title;
    qint32 style = -1;
    s >> text >> style >> title;
    QCOMPARE(text, QString::fromUtf8(" Aucun changement de lecteur n'a été effectué "));
    QCOMPARE(style, 0);
    QCOMPARE(title, QString());
    // status1 receives the viewer's Text1 text, the last field the child wrote.
    QString drive, current, path, status1;
    s >> drive >> current >> path >> status1;
    QCOMPARE(drive, QStringLiteral("c:"));
    QCOMPARE(current, QStringLiteral("C"));
    QCOMPARE(path, QStringLiteral("C:\\app"));
    QCOMPARE(status1, QStringLiteral("C:\\app"));
}

// The working drive itself vanished and is chosen again: going back fails the same way, and the
// change ends there instead of going back again and again.
void TstDialog::driveGoneWhileCurrent()
{
    TestProgram tp(1);
    tp.fakes.isolate();
    ql::Form2& d = tp.f2();
    tp.f1();
    // The first change to d: succeeds with no box and makes D the working drive.
    d.lecteur1.setDrive(QStringLiteral("d:"));
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'D'));
    QVERIFY(tp.msgs().boxes.isEmpty());
    QVERIFY(QDir(tp.root() + QStringLiteral("/d")).removeRecursively());

    // Choosing d: again after its folder is gone fails. Going back to the previous drive, which is
    // D itself, fails the same way. That gives two identical boxes, and the working drive stays D.
    d.lecteur1.setDrive(QStringLiteral("d:"));

    QCOMPARE(tp.msgs().boxes.size(), 2);
    for (const Box& b : std::as_const(tp.msgs().boxes))
        compareBox(b, QString::fromUtf8(" Lecteur non valide  .. Ou Insérer une disquette '"), 16,
                   QStringLiteral(" Erreur disque "));
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'D'));

    // Another drive still opens afterwards.
    tp.msgs().boxes.clear();
    // After the double failure, c: still opens cleanly and the folder list lands on C:\app, the C
    // drive's own current folder.
    d.lecteur1.setDrive(QStringLiteral("c:"));
    QVERIFY(tp.msgs().boxes.isEmpty());
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'C'));
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\app"));
}

// Drive list -> folder list -> the viewer's file list, and the viewer following the dialog's
// choice when it is hidden.
void TstDialog::driveCascade()
{
    TestProgram tp(1);
    tp.fakes.isolate();
    // One file at the root of D and two in D:\films, so the file list visibly changes when the
    // folder opens.
    tp.write(QStringLiteral("D:\\racine.txt"));
    tp.write(QStringLiteral("D:\\films\\a.avi"));
    tp.write(QStringLiteral("D:\\films\\b.txt"));
    ql::Form1& v = tp.start();
    ql::Form2& d = tp.f2();

    // Counts how often the dialog is shown. The check after the click proves it was shown exactly
    // once.
    int shown = 0;
    // The callback runs while Command1.click() shows the dialog modally. Hiding the dialog at the
    // end of the callback ends that modal run, so click() returns.
    qltest::ModalStep user(d, [&](ql::Form&) {
        ++shown;
        // Checks in a lambda of their own: a failed one must not leave the dialog shown.
        [&] {
            d.lecteur1.setDrive(QStringLiteral("d:"));
            QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'D'));
            QCOMPARE(d.répertoire1.path(), QStringLiteral("D:\\"));
            QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("D:\\"));
            QCOMPARE(v.Fichier1.path(), QStringLiteral("D:\\"));
            QCOMPARE(d.Label5.caption(), QStringLiteral("D:\\"));
            QCOMPARE(v.Text1.text(), QStringLiteral("D:\\"));
            QCOMPARE(entriesOf(v.Fichier1), QStringList{QStringLiteral("racine.txt")});

            // Opening a folder (a double click) moves the working folder and the file list.
            d.répertoire1.setListIndex(0);
            d.répertoire1.userActivate(0);
            QCOMPARE(d.répertoire1.path(), QStringLiteral("D:\\films"));
            QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("D:\\films"));
            QCOMPARE(v.Fichier1.path(), QStringLiteral("D:\\films"));
            QCOMPARE(entriesOf(v.Fichier1), (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.txt")}));

            // The working drive moves away; the viewer's activation brings it back.
            tp.sys().fs.chDrive(QStringLiteral("C:"));
        }();
        d.hide();
    });
    v.Command1.click();

    // After the click returns, the viewer is the active form again and no message was raised.
    QCOMPARE(shown, 1);
    QVERIFY(!d.visible());
    QCOMPARE(tp.program().active(), static_cast<ql::Form*>(&v));
    QCOMPARE(tp.sys().fs.currentDrive(), QChar(u'D'));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("D:\\films"));
    QCOMPARE(v.Fichier1.path(), QStringLiteral("D:\\films"));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// ---------------------------------------------------------------- folder list

void TstDialog::folderSingleClick_data()
{
    // The folder the viewer's file list shows before the click. In both rows the highlight moves
    // the file list to C:\data, the folder list's open folder.
    QTest::addColumn<QString>("fileListFolder");
    QTest::newRow("file list on the open folder") << "C:\\data";
    QTest::newRow("file list elsewhere") << "C:\\app";
}

void TstDialog::folderSingleClick()
{
    QFETCH(QString, fileListFolder);
    TestProgram tp;
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\data\\a.txt"));
    tp.write(QStringLiteral("C:\\data\\sub\\inner.txt"));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    d.répertoire1.setPath(QStringLiteral("C:\\data"));
    v.Fichier1.setPath(fileListFolder);
    // The working folder is moved away so the checks can show that a highlight brings it back to
    // the folder list's open folder.
    tp.sys().fs.chDir(QStringLiteral("C:\\app"));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\app"));
    // Commande4 is enabled beforehand so the final check can show that the highlight disables it.
    v.Commande4.setEnabled(true);

    // Highlight the sub-folder.
    QCOMPARE(d.répertoire1.list(0), QStringLiteral("C:\\data\\sub"));
    d.répertoire1.setListIndex(0);

    // A highlight alone does not open the sub-folder: the path stays C:\data, while the working
    // folder and file list follow that open folder.
    QCOMPARE(d.répertoire1.path(), QStringLiteral("C:\\data"));
    QCOMPARE(tp.sys().fs.curDir(), QStringLiteral("C:\\data"));
    QCOMPARE(v.Fichier1.path(), QStringLiteral("C:\\data"));
    QCOMPARE(entriesOf(v.Fichier1), QStringList{QStringLiteral("a.txt")});
    QVERIFY(!v.Commande4.enabled());
}

void TstDialog::folderDoubleClick_data()
{
    QTest::addColumn<bool>("fileSelected");
    QTest::newRow("a file selected") << true;
    QTest::newRow("nothing selected") << false;
}

// A double click: its first click highlights, then the folder opens.
void TstDialog::folderDoubleClick()
{
    // With a file selected, opening a folder leaves the viewer's list, its selection and Label5 on
    // C:\data, and Commande1 stays enabled. Without a selection they all follow into sub, and
    // Commande1 is disabled.
    QFETCH(bool, fileSelected);
    TestProgram tp;
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\data\\a.txt"), "bonjour");
    tp.write(QStringLiteral("C:\\data\\sub\\inner.txt"));
    ql::Form1& v = tp.start();
    ql::Form2& d = tp.f2();
    // Puts both forms on C:\data first, which Label5 confirms.
    tp.browse(QStringLiteral("C:\\data"));
    QCOMPARE(d.Label5.caption(), QStringLiteral("C:\\data"));
    if (fileSelected) {
        v.Fichier1.setListIndex(indexOf(v.Fichier1, QStringLiteral("a.txt")));
        QCOMPARE(v.Fichier1.fileName(), QStringLiteral("a.txt"));
    }
    // Commande1 is enabled beforehand so the row without a selection can show it being turned off.
    v.Commande1.setEnabled(true);
    tp.msgs().boxes.clear();

    d.répertoire1.setListIndex(0);
    d.répertoire1.userActivate(0);

    const QString sub = QStringLiteral("C:\\data\\sub");
    QCOMPARE(d.répertoire1.path(), sub);
    QCOMPARE(tp.sys().fs.curDir(), sub);
    QCOMPARE(v.Text1.text(), sub);
    if (fileSelected) {
        QCOMPARE(v.Fichier1.path(), QStringLiteral("C:\\data"));
        QCOMPARE(v.Fichier1.fileName(), QStringLiteral("a.txt"));
        QCOMPARE(d.Label5.caption(), QStringLiteral("C:\\data"));
        QVERIFY(v.Commande1.enabled());
    } else {
        QCOMPARE(v.Fichier1.path(), sub);
        QCOMPARE(entriesOf(v.Fichier1), QStringList{QStringLiteral("inner.txt")});
        QCOMPARE(d.Label5.caption(), sub);
        QVERIFY(!v.Commande1.enabled());
    }
    // Neither case raises a message box.
    QVERIFY(tp.msgs().boxes.isEmpty());

    // The viewer's next activation puts the file list on the dialog's folder in both cases.
    v.Form_Activate();
    QCOMPARE(v.Fichier1.path(), sub);
}

// ---------------------------------------------------------------- type box

void TstDialog::typeListRefilled()
{
    TestProgram tp;
    tp.fakes.isolate();
    ql::Form2& d = tp.f2();
    // Before any drop-down, the box holds the prompt and an empty list. The 25 entries appear only
    // on dropDown.
    QCOMPARE(d.ListeModifiable1.text(), kPrompt);
    QCOMPARE(d.ListeModifiable1.listCount(), 0);

    d.ListeModifiable1.dropDown();
    QCOMPARE(d.ListeModifiable1.listCount(), 25);
    // A typed mask is never added. The second drop-down refills the list with the same 25
    // typeEntries, so the count stays 25 and nothing is duplicated.
    d.ListeModifiable1.userType(QStringLiteral("*.zzz"));
    d.ListeModifiable1.dropDown();

    QStringList shown = entriesOf(d.ListeModifiable1);
    QCOMPARE(shown.size(), 25);
    QCOMPARE(shown, ql::Form2::typeEntries());
    QVERIFY(!shown.contains(QStringLiteral("*.zzz")));
    QCOMPARE(shown.first(), QStringLiteral("*.bmp"));
    // Spot checks at fixed indices 0, 13, 16, 18 and 24. groupEntry relies on the same indices.
    QCOMPARE(shown.at(13), QStringLiteral("*.bat"));
    QCOMPARE(shown.at(16), QStringLiteral("(texte) ;*.cfg ;*.txt ;*.bat ;*.inf ;*.ini"));
    QCOMPARE(shown.at(18), QString::fromUtf8("(vidéo) ;*.avi ;*.wmv ;*.mov ;*.qt"));
    QCOMPARE(shown.last(), QStringLiteral("(lecteur CD) ;*.cda"));
    QCOMPARE(shown.removeDuplicates(), 0);
    // The typed text stays in the box.
    QCOMPARE(d.ListeModifiable1.text(), QStringLiteral("*.zzz"));
}

void TstDialog::groupEntry_data()
{
    // entry indexes typeEntries. expected is the list of C:\data files the viewer must show
    // afterwards, in order.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("expected");

    // For the images group, B.JPG matches although its case differs and sorts between a and c.
    // g.png and h.bmp.bak stay out.
    QTest::newRow("images") << 17
                            << QStringList{QStringLiteral("a.bmp"), QStringLiteral("B.JPG"), QStringLiteral("c.gif"),
                                           QStringLiteral("d.wmf"), QStringLiteral("e.ico"), QStringLiteral("z.bmp")};
    // texte.doc is not listed, so the group's label in parentheses does not act as a mask.
    QTest::newRow("texte") << 16
                           << QStringList{QStringLiteral("f.txt"), QStringLiteral("k.cfg"), QStringLiteral("l.bat"),
                                          QStringLiteral("m.inf"), QStringLiteral("n.ini")};
    QTest::newRow("vidéo") << 18
                           << QStringList{QStringLiteral("p.avi"), QStringLiteral("q.wmv"), QStringLiteral("r.mov"),
                                          QStringLiteral("s.qt")};
    QTest::newRow("lecteur CD") << 24 << QStringList{QStringLiteral("t.cda")};
    // Entry 5 is a single mask and lists only f.txt.
    QTest::newRow("single mask") << 5 << QStringList{QStringLiteral("f.txt")};
}

void TstDialog::groupEntry()
{
    QFETCH(int, entry);
    QFETCH(QStringList, expected);

    TestProgram tp;
    tp.fakes.isolate();
    // Twenty files covering each group, plus near misses such as h.bmp.bak, o.dat and texte.doc.
    const QStringList all = {"a.bmp", "B.JPG", "c.gif", "d.wmf", "e.ico", "z.bmp", "f.txt", "g.png", "h.bmp.bak",
                             "k.cfg", "l.bat", "m.inf", "n.ini", "o.dat", "p.avi", "q.wmv", "r.mov", "s.qt",
                             "t.cda", "texte.doc"};
    for (const QString& n : all)
        tp.write(QStringLiteral("C:\\data\\") + n);
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    tp.browse(QStringLiteral("C:\\data"));
    // Txtedit is shown and the counters are preset, so the checks can show which ones a choice
    // from the list rewrites.
    v.Txtedit.setVisible(true);
    v.Text3.setText(QStringLiteral("21"));
    v.Text4.setText(QStringLiteral("0"));
    v.lblCount.setText(QStringLiteral("21"));

    d.ListeModifiable1.dropDown();
    d.ListeModifiable1.userChoose(entry);

    QCOMPARE(d.ListeModifiable1.text(), ql::Form2::typeEntries().at(entry));
    QCOMPARE(v.Fichier1.pattern(), ql::Form2::typeEntries().at(entry));
    QCOMPARE(entriesOf(v.Fichier1), expected);
    QCOMPARE(v.lblCount.text(), QString::number(expected.size()));
    QVERIFY(!v.Txtedit.visible());
    // Only the remaining counter is written.
    QCOMPARE(v.Text3.text(), QStringLiteral("21"));
}

void TstDialog::typingFollowsEachKeystroke()
{
    TestProgram tp;
    tp.fakes.isolate();
    for (const char* n : {"a.txt", "b.tx", "c.t", "d.bmp"})
        tp.write(QStringLiteral("C:\\data\\") + QLatin1String(n));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    tp.browse(QStringLiteral("C:\\data"));
    v.Text3.setText(QStringLiteral("7"));
    v.Text4.setText(QStringLiteral("2"));
    v.lblCount.setText(QStringLiteral("5"));

    // Each step is the whole box text after one keystroke, and each refilters at once. "*.t" lists
    // only c.t, not a.txt, so a mask matches the whole extension. "*.txt;*.b" adds nothing until
    // its second mask is complete.
    const QList<std::pair<QString, QStringList>> steps = {
        {QStringLiteral("*.t"), {QStringLiteral("c.t")}},
        {QStringLiteral("*.tx"), {QStringLiteral("b.tx")}},
        {QStringLiteral("*.txt"), {QStringLiteral("a.txt")}},
        {QStringLiteral("*.txt;*.b"), {QStringLiteral("a.txt")}},
        {QStringLiteral("*.txt;*.bmp"), {QStringLiteral("a.txt"), QStringLiteral("d.bmp")}},
    };
    for (const auto& [typed, expected] : steps) {
        d.ListeModifiable1.userType(typed);
        QCOMPARE(v.Fichier1.pattern(), typed);
        QCOMPARE(entriesOf(v.Fichier1), expected);
        // Unlike a choice from the list, typing leaves all three counters untouched.
        QCOMPARE(v.Text3.text(), QStringLiteral("7"));
        QCOMPARE(v.Text4.text(), QStringLiteral("2"));
        QCOMPARE(v.lblCount.text(), QStringLiteral("5"));
    }
}

// ---------------------------------------------------------------- buttons

void TstDialog::closeEmptiesListAndCounters()
{
    TestProgram tp;
    tp.fakes.isolate();
    for (const char* n : {"a.txt", "b.bmp", "c.ini"})
        tp.write(QStringLiteral("C:\\data\\") + QLatin1String(n));
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    tp.browse(QStringLiteral("C:\\data"));
    // "*.*" lists all three files, so the close must empty a non-empty list.
    d.ListeModifiable1.userType(QStringLiteral("*.*"));
    QCOMPARE(v.Fichier1.listCount(), 3);
    v.Text3.setText(QStringLiteral("9"));
    v.Text4.setText(QStringLiteral("3"));
    v.lblCount.setText(QStringLiteral("6"));

    d.show();
    QVERIFY(d.visible());
    // Hides the dialog, resets the box to the prompt, and copies the prompt into the file list's
    // pattern, which then matches nothing. It also zeroes all three counters without raising a
    // box.
    d.Command2.click();

    QVERIFY(!d.visible());
    QCOMPARE(d.ListeModifiable1.text(), kPrompt);
    QCOMPARE(v.Fichier1.pattern(), kPrompt);
    QCOMPARE(v.Fichier1.listCount(), 0);
    QCOMPARE(v.Text3.text(), QStringLiteral("0"));
    QCOMPARE(v.Text4.text(), QStringLiteral("0"));
    QCOMPARE(v.lblCount.text(), QStringLiteral("0"));
    QVERIFY(tp.msgs().boxes.isEmpty());
    // Enter presses "Fermer".
    QCOMPARE(d.defaultButton, &d.Command2);
}

void TstDialog::helpMessages()
{
    TestProgram tp;
    tp.fakes.isolate();
    ql::Form2& d = tp.f2();
    // Shows two boxes in order, both with style 64, each with its own title.
    d.Command1.click();

    const QString cr = QStringLiteral("\r");
    // "\n\r\n\r" is how these texts write a blank line.
    const QString blank = QStringLiteral("\n\r\n\r");
    const QString first = QString::fromUtf8(
        "\r1° Sélectionner le lecteur (a:\\disquette..c:\\disque dur...d:\\...ect.)"
        "\r2° Sélectionner le dossier désiré (double click)"
        "\r3° Sélectionner le type de fichier:"
        "\n\r\n\r*.* :Tous fichiers "
        "\r*.bmp : fichier image"
        "\r*.jpg : fichier image"
        "\r*.gif : fichier image"
        "\r*.wmf : fichier image"
        "\r*.ico : fichier image"
        "\r*.txt : fichier texte"
        "\r*.dat : certain fichier texte"
        "\r*.cfg : certain  fichier texte"
        "\r*.doc : certain  fichier texte"
        "\r*.wri : texte ouvert par windows"
        "\r*.ini : fichier texte"
        "\r*.inf :  fichier texte"
        "\r*.sys :  fichier texte"
        "\r*.bat :  fichier texte"
        "\r*.wav  fichier son"
        "\r*.mid : fichier son"
        "\r*.avi  fichier vidéo"
        "\n\r\n\r4° Lancer la recherche avec le bouton chercher"
        "\n\r\n\r5° Sélectionner un fichier");
    const QString second = QString::fromUtf8(
        "\rFormat Vidéo / son pouvant ètre détecté avec Mplayer2.exe"
        "\n\r\n\rfichier audio :*.snd ;*.au ;*.aif ;*.aifc ;*.aiff"
        "\rfichier audio midi :*.mid ;*.rmi ;*.midi"
        "\rfichier média playlist :*.asx ;*.wax ;*.m3u ;*.wvx"
        "\n\r\n\rfichier Movie (mpeg) :*.mpeg ;*.mpg ;*.m1v ;*.mp2 ;*.mp3"
        "\rfichier vidéo Quick time :*.mov ;*.qt"
        "\rfichier vidéo :*.avi ;*.wmv"
        "\rfichier windows média file :*.asf ;*.wm ;*.wma ;*.wmv");

    QCOMPARE(tp.msgs().boxes.size(), 2);
    compareBox(tp.msgs().boxes.at(0), first, 64, QStringLiteral("Aide / Information "));
    compareBox(tp.msgs().boxes.at(1), second, 64, QString::fromUtf8("Information Format Vidéo /audio "));
    // The boxes must carry exactly the text returned by helpText1 and helpText2.
    QCOMPARE(ql::Form2::helpText1().toUtf8(), first.toUtf8());
    QCOMPARE(ql::Form2::helpText2().toUtf8(), second.toUtf8());
    // Line structure: the empty first line, and the blank lines where the pieces ask for them.
    QVERIFY(first.startsWith(cr) && second.startsWith(cr));
    QCOMPARE(first.count(blank), 3);
    QCOMPARE(second.count(blank), 2);
    // The 26 carriage returns are 3 step lines, 17 type lines and 2 for each of the 3 blank lines.
    QCOMPARE(first.count(u'\r'), 26);
}

void TstDialog::titleLabelOpensAbout()
{
    TestProgram tp;
    tp.fakes.isolate();
    ql::Form2& d = tp.f2();
    bool wasAbout = false;
    // The callback notes whether the form shown is an aide and hides it. The check after the click
    // shows the program no longer holds an about box once it is closed.
    qltest::ModalStep user(qltest::aboutBoxOf(tp.program()), [&](ql::Form& f) {
        wasAbout = dynamic_cast<ql::aide*>(&f) != nullptr;
        f.hide();
    });
    QCOMPARE(d.Label2.caption(), QStringLiteral("Quelmar"));
    d.Label2.fireClick();
    QVERIFY(user.ran());
    QVERIFY(wasAbout);
    QVERIFY(tp.program().about() == nullptr);
}

// ---------------------------------------------------------------- the viewer's selection command

void TstDialog::selectionCommand_data()
{
    // caption is the dialog's search button text. opens says whether Command1 shows the dialog.
    // Only "Recher." counts as a running search, and "Recher" without the dot opens normally.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("opens");
    QTest::newRow("idle at creation") << "Chercher" << true;
    QTest::newRow("idle after a reset") << "&chercher" << true;
    QTest::newRow("lookalike") << "Recher" << true;
    QTest::newRow("search running") << "Recher." << false;
}

void TstDialog::selectionCommand()
{
    QFETCH(QString, caption);
    QFETCH(bool, opens);

    TestProgram tp;
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\app\\a.txt"));
    ql::Form1& v = tp.start();
    ql::Form2& d = tp.f2();
    d.cmdSearch.setCaption(caption);
    v.Txtedit.setVisible(true);
    v.dessin1.setPicture(QImage(8, 8, QImage::Format_RGB32));
    v.Text1.setText(QStringLiteral("a.txt 1"));
    tp.msgs().boxes.clear();

    int shown = 0;
    bool wasModalDialog = false;
    qltest::ModalStep user(d, [&](ql::Form& f) {
        ++shown;
        // This is recorded while the dialog is up: it must be visible and its widget modal.
        wasModalDialog = d.visible() && d.widget()->isModal();
        f.hide();
    }, opens ? 10000 : 500);
    v.Command1.click();

    QVERIFY(!d.visible());
    // Opening clears the viewer: Txtedit is hidden, the picture dropped, the count zeroed and
    // Text1 set to the banner. A refusal raises one box and leaves the viewer and the caption as
    // they were.
    if (opens) {
        QCOMPARE(shown, 1);
        QVERIFY(wasModalDialog);
        QVERIFY(tp.msgs().boxes.isEmpty());
        QVERIFY(!v.Txtedit.visible());
        QVERIFY(!v.dessin1.hasPicture());
        QCOMPARE(v.lblCount.text(), QStringLiteral("0"));
        QCOMPARE(v.Text1.text(), ql::Form1::banner());
    } else {
        QCOMPARE(shown, 0);
        QCOMPARE(tp.msgs().boxes.size(), 1);
        compareBox(tp.msgs().boxes.at(0), QStringLiteral(" Vous devez attendre la fin du traitement > Recherche < "), 0,
                   QString());
        QVERIFY(v.Txtedit.visible());
        QVERIFY(v.dessin1.hasPicture());
        QCOMPARE(d.cmdSearch.caption(), caption);
    }
}

void TstDialog::selectionCommandEndsResults()
{
    TestProgram tp;
    tp.fakes.isolate();
    tp.write(QStringLiteral("C:\\app\\a.txt"));
    tp.write(QStringLiteral("C:\\app\\b.txt"));
    ql::Form1& v = tp.start();
    ql::Form2& d = tp.f2();
    // Results on show.
    d.cmdSearch.setCaption(QStringLiteral("&Initialiser"));
    v.lstFoundFiles.addItem(QStringLiteral("C:\\app\\a.txt"));
    v.image2.setVisible(true);
    QVERIFY(v.resultsActive());

    int shown = 0;
    bool resultsWhileShown = true;
    QString remainingWhileShown;
    // These values are captured at the moment the dialog shows, proving the results were ended
    // before it appeared, not after it closed.
    qltest::ModalStep user(d, [&](ql::Form& f) {
        ++shown;
        resultsWhileShown = v.resultsActive();
        remainingWhileShown = v.lblCount.text();
        f.hide();
    });
    v.Command1.click();

    QCOMPARE(shown, 1);
    QVERIFY(!resultsWhileShown);
    QCOMPARE(remainingWhileShown, QStringLiteral("0"));
    // The caption returns to "&chercher", one of the idle captions selectionCommand accepts.
    QCOMPARE(d.cmdSearch.caption(), QStringLiteral("&chercher"));
    QVERIFY(!v.resultsActive());
    QCOMPARE(v.lstFoundFiles.listCount(), 0);
    QCOMPARE(v.lblCount.text(), QStringLiteral("0"));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// A folder whose name is not UTF-8 beside one whose name is the replacement character: each is
// listed from its own bytes, so a change to the first shows at its next opening, in both lists,
// even when its listing was kept.
void TstDialog::rawFolderNameKeepsItsOwnListing()
{
    TestProgram tp;
    tp.mkdir(QStringLiteral("C:\\raw"));
    const QByteArray base = QFile::encodeName(tp.native(QStringLiteral("C:\\raw")));
    // The odd name's last byte 0xff is not valid UTF-8. The sibling's bytes are the replacement
    // character. A listing read through decoded text could reach the sibling instead, which is
    // what the test guards against.
    const QByteArray odd = base + "/x\xff";
    // The temporary folder's own removal cannot name these: they go by their bytes.
    struct Cleanup {
        QByteArray odd, sibling;
        // Files are removed first, then sub-folders, then the two folders, because rmdir removes
        // only empty folders. This runs even when a QVERIFY returns early.
        ~Cleanup()
        {
            for (const char* f : {"/old.txt", "/new.txt"})
                ::unlink((odd + f).constData());
            for (const QByteArray& d : {odd + "/old", odd + "/new", odd, sibling})
                ::rmdir(d.constData());
        }
    } cleanup{odd, base + "/x\xef\xbf\xbd"};
    for (const QByteArray& dir : {odd, cleanup.sibling, odd + "/old"})
        QVERIFY(::mkdir(dir.constData(), 0755) == 0);
    // O_EXCL makes touch fail if the file already exists, so each file is known to be new.
    const auto touch = [](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd >= 0 && ::close(fd) == 0;
    };
    QVERIFY(touch(odd + "/old.txt"));
    // Listings are kept only for folders at rest for two seconds.
    QTest::qSleep(2100);
    // The program starts only after the wait, so the odd folder's listing is old enough to be
    // kept.
    tp.start();
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    // decodeName gives the text the program itself uses for these bytes, so the path matches what
    // the lists show.
    const QString folder = QStringLiteral("C:\\raw\\") + ql::FileSystem::decodeName("x\xff");
    d.répertoire1.setPath(folder);
    // The folder list shows old and the file list shows old.txt.
    QCOMPARE(d.répertoire1.listCount(), 1);
    QCOMPARE(v.Fichier1.path(), folder);
    QCOMPARE(v.Fichier1.listCount(), 1);
    // Leaving for C:\raw makes the next setPath a fresh opening of the odd folder.
    d.répertoire1.setPath(QStringLiteral("C:\\raw"));

    // New entries are added without waiting. The next opening must show them even though a listing
    // of this folder was kept.
    QVERIFY(::mkdir((odd + "/new").constData(), 0755) == 0);
    QVERIFY(touch(odd + "/new.txt"));
    d.répertoire1.setPath(folder);

    // "new" sorts before "old", so it takes row 0 in both the folder list and the file list.
    QCOMPARE(d.répertoire1.list(0), folder + QStringLiteral("\\new"));
    QCOMPARE(d.répertoire1.listCount(), 2);
    QCOMPARE(v.Fichier1.path(), folder);
    QCOMPARE(v.Fichier1.list(0), QStringLiteral("new.txt"));
    QCOMPARE(v.Fichier1.listCount(), 2);
}

// QTEST_MAIN creates the application and runs every slot in order. The moc include is needed
// because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstDialog)
#include "tst_dialog.moc"
