// Opening a file from the lists: the dispatch on the last three characters of the name, the
// text view, the preview, the word processor and the players, and the failure path.
#include "support/fixture.h"
#include "support/photo.h"

#include "platform/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using qltest::TestProgram;

namespace {

// Every Viewer creates and browses this folder, written in the program's drive-letter form;
// tp.native maps it and the paths under it to the real folder on disk.
const QString kData = QStringLiteral("C:\\data");
// This is the exact text of the failure message. Tests compare it verbatim, and only when the
// dialog's erreurcoche option is set to 1.
const QString kFailure = QStringLiteral("Quelmar n'est pas autorisé a ouvrir ce fichier, Essayer un autre type !");
// This is the exact message the movie-player keys give when no player is installed and neither
// player option is set; mediaRouting checks it on route 1.
const QString kNoQuickTime = QStringLiteral("(c:\\Program Files\\QuickTime\\MoviePlayer.exe) n'est pas installé");

// Outcome names the four ways an opening can end. It is stored as an int in the data columns,
// because QTest fetches plain types.
enum Outcome { Text, Picture, Write, Media };
// EditorRule says when the picture editor button Commande6 should end up enabled: never, always,
// or only when the dialog's imagepsp value is true.
enum EditorRule { Never, Always, IfPsp };

// Encodes a solid w×h image into memory in the given Qt format; pictureBytes(40, 30), for example,
// is a 40×30 BMP. The tests check decoded sizes and colours, never the bytes themselves.
QByteArray pictureBytes(int w, int h, QColor colour = QColor(200, 40, 40), const char* format = "BMP")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// Builds the Text1 line a non-text opening leaves behind: statusOf("a.wav", 5) gives "a.wav : 5
// octets.".
QString statusOf(const QString& name, qint64 length)
{
    return name + QStringLiteral(" : ") + QString::number(length) + QStringLiteral(" octets.");
}

// A launch seen through the launcher's hook, with the window as it was at that moment.
struct Launch {
    QString program;  // native program's bare name ("vlc", "lowriter")
    QStringList args;
    // This is the window state at the moment of the launch. Media launches expect 1 and
    // word-processor launches expect 0.
    int windowState;
    QString caption;
    // This is the mouse pointer value read during the launch; dispatch expects 11 here, while the
    // pointer reads 0 once the opening has returned.
    int pointer;
};

// A program started on C:\data, with the given files, and launches recorded instead of run.
class Viewer {
public:
    // The order matters here: the files and fakes must exist, and the PATH must be isolated,
    // before tp.start; browsing kData comes last so the file list shows the files. With record
    // false, no hook is set and the launcher really runs the programs.
    explicit Viewer(const QMap<QString, QByteArray>& files, const QStringList& programs = {}, bool record = true)
    {
        tp.mkdir(kData);
        // Each file is written under kData with the program's backslash separator, in the QMap's
        // key order.
        for (auto it = files.begin(); it != files.end(); ++it)
            tp.write(kData + QLatin1Char('\\') + it.key(), it.value());
        for (const QString& p : programs)
            tp.fakes.install(p);
        // Isolation follows installation, so the installed fakes should be the only programs the
        // launcher can find.
        tp.fakes.isolate();
        if (record) {
            // The lambda captures this, so the Viewer must not be copied or moved while tp can
            // still launch anything. The third argument is ignored.
            tp.sys().launcher.onLaunch = [this](const QString& native, const QStringList& args, const QString&) {
                ql::Form1& v = tp.f1();
                // section('/', -1) keeps the last path segment, so a native path ending in
                // /bin/vlc is recorded as "vlc". The window state, caption and pointer are
                // snapshotted at the moment the hook runs.
                launches.append({native.section(QLatin1Char('/'), -1), args, v.windowState(), v.caption(), tp.sys().mousePointer()});
            };
        }
        tp.start();
        tp.browse(kData);
    }
    ql::Form1& f() { return tp.f1(); }
    ql::Form2& d() { return tp.f2(); }

    // A click on the entry of the file list (raised by the assignment of its index).
    bool open(const QString& name)
    {
        // This is a linear search for an exact match of the listed text. It returns false when the
        // name is not listed, so each QVERIFY(v.open(...)) also proves the entry is in the list.
        for (int i = 0; i < f().Fichier1.listCount(); ++i) {
            if (f().Fichier1.list(i) == name) {
                f().Fichier1.setListIndex(i);
                return true;
            }
        }
        return false;
    }

    // Buttons whose state some outcomes leave as it was.
    void setButtons(bool on)
    {
        for (ql::CommandButton* b : buttons())
            b->setEnabled(on);
    }
    // These five buttons depend on the outcome. Command1, Command8 and Command9 are checked
    // separately, because every outcome sets them the same way.
    QList<ql::CommandButton*> buttons() { return {&f().Command10, &f().Commande1, &f().Commande4, &f().Commande8, &f().Commande6}; }

    // Leftovers of an earlier display that every opening clears.
    void dirty()
    {
        // Puts every element in the opposite of the state an opening must leave: pictures loaded,
        // text view and scroll bars shown, Command8 and Command9 off, a normal window with an
        // empty caption, and no boxes or launches. The later assertions therefore prove the
        // opening itself reset each one.
        f().picture2.setPicture(QImage(8, 8, QImage::Format_RGB32));
        f().dessin1.setPicture(QImage(8, 8, QImage::Format_RGB32));
        f().Txtedit.setVisible(true);
        f().VScroll1.setVisible(true);
        f().HScroll1.setVisible(true);
        f().Command9.setEnabled(false);
        f().Command8.setEnabled(false);
        f().setWindowState(0);
        f().setCaption(QString());
        tp.msgs().boxes.clear();
        launches.clear();
    }

    TestProgram tp;
    QList<Launch> launches;
};

} // namespace

// Each test builds its own Viewer, so every test runs on a fresh program with its own folder and
// fakes.
class TestOpening : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dispatch_data();
    void dispatch();
    void mediaRouting_data();
    void mediaRouting();
    void noPlayerChosen();
    void failurePath_data();
    void failurePath();
    void failedLaunchStaysMinimised();
    void letterCasesOfText_data();
    void letterCasesOfText();
    void textDecoding_data();
    void textDecoding();
    void emptyTextFile();
    void textOverTheLimit();
    void hugeFileIsRefusedWithoutReading();
    void writeDocuments_data();
    void writeDocuments();
    void pictureCentredOrStretched_data();
    void pictureCentredOrStretched();
    void pictureFullScreen();
    void largeJpegPreviewDrawsWhatTheWholePictureWould_data();
    void largeJpegPreviewDrawsWhatTheWholePictureWould();
    void pictureByContentWhereNoRule_data();
    void pictureByContentWhereNoRule();
    void textLeavesFullScreen();
    void resultsListShown();
    void resultsListClick();
    void selectionWithBlanksIsOneArgument();
    void listedNamesOpenTheirEntry_data();
    void listedNamesOpenTheirEntry();
    void realPlayerLaunch();
};

// ---------------------------------------------------------------- the dispatch table

void TestOpening::dispatch_data()
{
    // Each row gives a file name, its expected Outcome, the EditorRule for Commande6, and whether
    // the dialog's imagepsp is expected on.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("editor");
    QTest::addColumn<bool>("psp");

    struct R { const char* name; Outcome o; EditorRule e; };
    // The key is the last three characters of the name, compared without regard to case. So
    // "a.mpeg" uses "peg", "a.aiff" uses "iff", and "a.wm" uses ".wm". "a.jpe", "a.tx" (".tx") and
    // "sansext" ("ext") match no row.
    const R rows[] = {
        {"a.txt", Text, Never}, {"a.cfg", Text, Never}, {"AUTOEXEC.BAT", Text, Never}, {"a.dat", Text, Never},
        {"win.ini", Text, Never}, {"setup.inf", Text, Never}, {"CONFIG.SYS", Text, Never},
        {"lettre.doc", Write, Never}, {"note.wri", Write, Never},
        {"a.bmp", Picture, Always}, {"a.wmf", Picture, IfPsp}, {"a.ico", Picture, Never}, {"a.jpg", Picture, IfPsp},
        {"a.gif", Picture, IfPsp},
        {"a.wav", Media, Never}, {"a.mid", Media, Never}, {"a.avi", Media, Never}, {"a.mov", Media, Never},
        {"a.aif", Media, Never}, {"a.wmv", Media, Never}, {"a.rmi", Media, Never}, {"a.mpg", Media, Never},
        {"a.asf", Media, Never}, {"a.qt", Media, Never}, {"a.m1v", Media, Never}, {"a.mp2", Media, Never},
        {"a.mpeg", Media, Never}, {"a.midi", Media, Never}, {"a.wm", Media, Never}, {"a.wma", Media, Never},
        {"a.snd", Media, Never}, {"a.au", Media, Never}, {"a.aifc", Media, Never}, {"a.aiff", Media, Never},
        {"a.asx", Media, Never}, {"a.wax", Media, Never}, {"a.m3u", Media, Never}, {"a.mvx", Media, Never},
        {"a.mp3", Media, Never}, {"Track01.cda", Media, Never},
        // Keys of no row go to the WRITE step.
        {"a.wvx", Write, Never}, {"film.mp4", Write, Never}, {"disque.iso", Write, Never}, {"sansext", Write, Never},
        {"a.tx", Write, Never}, {"a.jpe", Write, Never},
    };
    // Every name appears twice, with the second editor fake or with the first, and the row tag
    // adds ", psp" for the former: for example "a.wmf, psp".
    for (const R& r : rows) {
        for (bool psp : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(r.name), psp ? QStringLiteral(", psp") : QString())))
                << QString::fromLatin1(r.name) << int(r.o) << int(r.e) << psp;
        }
    }
}

// Each key's outcome, with the WRITE step set to hand files to the word processor so that it
// shows, and the viewer's state after it, from every button enabled and from every one disabled.
void TestOpening::dispatch()
{
    QFETCH(QString, name);
    QFETCH(int, outcome);
    QFETCH(int, editor);
    QFETCH(bool, psp);

    // Picture content of one kind for every picture key: the loader goes by content.
    const QByteArray content = outcome == Picture ? pictureBytes(40, 30) : QByteArray("contenu\r\n");
    Viewer v({{name, content}, {QStringLiteral("autre.txt"), "x"}},
             {QStringLiteral("vlc"), QStringLiteral("lowriter"), psp ? QStringLiteral("gimp") : QStringLiteral("kolourpaint")});
    // The dialog's imagepsp has to follow which editor fake is installed, or the IfPsp rows would
    // test the wrong thing.
    QCOMPARE(v.d().imagepsp.value(), psp);
    QCOMPARE(v.d().option3.value(), 1);  // a player is installed: the QuickTime launch is on
    // Check1 set to 1 sends the WRITE step to the word processor, so Write rows produce a launch
    // instead of the text view.
    v.d().Check1.setValue(1);

    // There are two rounds on the same Viewer, one with the five buttons on and one with them off.
    // A check against `before` marks a button the outcome leaves alone.
    for (bool before : {true, false}) {
        v.dirty();
        v.setButtons(before);
        // Command1 starts off, so it being off afterwards shows that no success path turns it on;
        // failurePath shows the failure path does turn it on.
        v.f().Command1.setEnabled(false);
        QVERIFY(v.open(name));
        ql::Form1& f = v.f();
        const QString status = statusOf(name, content.size());

        // Every outcome.
        QCOMPARE(v.tp.sys().mousePointer(), 0);
        QVERIFY(f.Command9.enabled());
        QVERIFY(f.Command8.enabled());
        QVERIFY(!f.VScroll1.visible());
        QVERIFY(!f.HScroll1.visible());
        QVERIFY(!f.picture2.hasPicture());
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        QVERIFY(!f.Command1.enabled());

        switch (outcome) {
        case Text:
            QVERIFY(f.Txtedit.visible());
            // The content is plain ASCII, so reading it as Latin-1 matches whatever decoding the
            // text view picks.
            QCOMPARE(f.Txtedit.text(), QString::fromLatin1(content));
            QCOMPARE(f.Text1.text(), ql::Form1::banner());
            QCOMPARE(f.Command10.enabled(), before);
            QVERIFY(f.Commande1.enabled());
            QVERIFY(!f.Commande4.enabled());
            QVERIFY(f.Commande8.enabled());
            QVERIFY(f.Commande6.enabled());
            QVERIFY(!f.dessin1.hasPicture());
            QVERIFY(v.launches.isEmpty());
            QCOMPARE(f.windowState(), 0);
            break;
        case Picture: {
            QVERIFY(f.dessin1.hasPicture());
            QVERIFY(f.dessin1.visible());
            QCOMPARE(f.dessin1.picture().size(), QSize(40, 30));
            QVERIFY(!f.Txtedit.visible());
            QCOMPARE(f.Text1.text(), status);
            QVERIFY(f.Command10.enabled());
            QVERIFY(f.Commande1.enabled());
            QVERIFY(f.Commande4.enabled());
            QVERIFY(f.Commande8.enabled());
            // Examples: a.bmp enables the editor in both rounds, a.gif only when psp is true, and
            // a.ico never.
            const bool editorOn = editor == Always || (editor == IfPsp && psp);
            QCOMPARE(f.Commande6.enabled(), editorOn);
            QVERIFY(v.launches.isEmpty());
            break;
        }
        case Write:
        case Media: {
            const bool media = outcome == Media;
            // .wri is handed over by its own row and again by the WRITE step.
            const int expected = name.endsWith(QLatin1String(".wri")) ? 2 : 1;
            QCOMPARE(v.launches.size(), expected);
            // std::as_const keeps the range-for from detaching the QList.
            for (const Launch& l : std::as_const(v.launches)) {
                QCOMPARE(l.program, media ? QStringLiteral("vlc") : QStringLiteral("lowriter"));
                QCOMPARE(l.args, QStringList{qltest::launchArg(name)});
                QCOMPARE(l.pointer, 11);
                // A media launch happens after the window is minimised and given its caption. A
                // word-processor launch happens with the normal window and the empty caption
                // dirty() left.
                QCOMPARE(l.windowState, media ? 1 : 0);
                QCOMPARE(l.caption, media ? QStringLiteral("Quelmar") : QString());
            }
            // The window stays in the state it had at the launch; only media leaves it minimised.
            QCOMPARE(f.windowState(), media ? 1 : 0);
            QVERIFY(!f.dessin1.hasPicture());
            QVERIFY(!f.Txtedit.visible());
            QCOMPARE(f.Text1.text(), status);
            QCOMPARE(f.Command10.enabled(), before);
            QCOMPARE(f.Commande1.enabled(), before);
            QCOMPARE(f.Commande4.enabled(), before);
            QCOMPARE(f.Commande8.enabled(), before);
            QVERIFY(!f.Commande6.enabled());
            break;
        }
        }
    }
}

// Which launch each media key reaches, told apart with no player installed and neither player
// option set: the QuickTime keys report the missing movie player, the CD key tries its player
// and fails, the others do nothing at all.
void TestOpening::mediaRouting_data()
{
    // Route 0 opens by player preference, route 1 is the movie-player keys, and route 2 is the CD
    // player. "photo.jpeg" and "scan.tiff" land on route 0 because "peg" and "iff" are media keys.
    // "a.MOV" checks that the key ignores case.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("route");  // 0 by preference, 1 QuickTime, 2 CD player
    const char* byPreference[] = {"a.wav", "a.mid", "a.avi", "a.aif", "a.wmv", "a.rmi", "a.mpg", "a.asf", "a.m1v",
                                  "a.mp2", "a.mpeg", "a.midi", "a.wm", "a.wma", "a.snd", "a.au", "a.aifc",
                                  "a.aiff", "a.asx", "a.wax", "a.m3u", "a.mvx", "a.mp3", "photo.jpeg", "scan.tiff"};
    for (const char* n : byPreference)
        QTest::newRow(n) << QString::fromLatin1(n) << 0;
    QTest::newRow("a.mov") << QStringLiteral("a.mov") << 1;
    QTest::newRow("a.MOV") << QStringLiteral("a.MOV") << 1;
    QTest::newRow("a.qt") << QStringLiteral("a.qt") << 1;
    QTest::newRow("Track01.cda") << QStringLiteral("Track01.cda") << 2;
}

void TestOpening::mediaRouting()
{
    QFETCH(QString, name);
    QFETCH(int, route);
    // No fakes are installed, which is why the dialog's option3 is expected to read 0.
    Viewer v({{name, "media"}});
    QCOMPARE(v.d().option3.value(), 0);
    v.d().Option1.setValue(false);
    QVERIFY(!v.d().Option2.value());
    v.dirty();
    // Command10 starts enabled, so on route 2 its being disabled afterwards shows the failure path
    // ran.
    v.f().Command10.setEnabled(true);
    QVERIFY(v.open(name));
    ql::Form1& f = v.f();
    // The launcher's hook records nothing on any route, including route 2, where the player
    // attempt fails.
    QVERIFY(v.launches.isEmpty());
    QCOMPARE(v.tp.sys().mousePointer(), 0);
    switch (route) {
    case 0:
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        QCOMPARE(f.windowState(), 0);
        QCOMPARE(f.caption(), QString());
        // The file holds the 5 bytes "media", so the status reads, for example, "a.wav : 5
        // octets.".
        QCOMPARE(f.Text1.text(), statusOf(name, 5));
        QVERIFY(f.Command10.enabled());
        break;
    case 1:
        QCOMPARE(v.tp.msgs().boxes.size(), 1);
        QCOMPARE(v.tp.msgs().boxes[0].text, kNoQuickTime);
        QCOMPARE(v.tp.msgs().boxes[0].style, 0);
        QCOMPARE(v.tp.msgs().boxes[0].title, QString());
        QCOMPARE(f.windowState(), 0);
        QCOMPARE(f.caption(), QString());
        QCOMPARE(f.Text1.text(), statusOf(name, 5));
        QVERIFY(f.Command10.enabled());
        break;
    case 2:
        // Minimised with the caption, then the launch failed: failure path, silently.
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        QCOMPARE(f.windowState(), 1);
        QCOMPARE(f.caption(), QStringLiteral("Quelmar"));
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
        QVERIFY(!f.Command10.enabled());
        break;
    }
}

// The player is installed and messages are on, but both player options are off. The .wav then only
// updates the status line, here "son.wav : 4 octets." for "RIFF": it launches nothing and shows no
// message.
void TestOpening::noPlayerChosen()
{
    Viewer v({{QStringLiteral("son.wav"), "RIFF"}}, {QStringLiteral("vlc")});
    v.d().Option1.setValue(false);
    v.d().Option2.setValue(false);
    v.d().erreurcoche.setValue(1);
    v.dirty();
    QVERIFY(v.open(QStringLiteral("son.wav")));
    QVERIFY(v.launches.isEmpty());
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    QCOMPARE(v.tp.sys().mousePointer(), 0);
    QCOMPARE(v.f().windowState(), 0);
    QCOMPARE(v.f().Text1.text(), statusOf(QStringLiteral("son.wav"), 4));
}

// ---------------------------------------------------------------- failures

void TestOpening::failurePath_data()
{
    // Kinds: 0 is nothing selected, 1 is a file removed after the list was filled, 2 is a BMP with
    // a bad body, 3 is an empty BMP, and 4 is a dialog folder deleted from disk.
    QTest::addColumn<int>("kind");  // 0 nothing selected, 1 removed after listing, 2 corrupt .bmp, 3 empty .bmp, 4 folder gone
    QTest::addColumn<int>("messages");
    // Every kind runs once with the error messages off and once with them on.
    for (int m : {0, 1}) {
        const QString suffix = m ? QStringLiteral(", messages on") : QStringLiteral(", messages off");
        QTest::newRow(qPrintable(QStringLiteral("nothing selected") + suffix)) << 0 << m;
        QTest::newRow(qPrintable(QStringLiteral("removed after listing") + suffix)) << 1 << m;
        QTest::newRow(qPrintable(QStringLiteral("corrupt bmp") + suffix)) << 2 << m;
        QTest::newRow(qPrintable(QStringLiteral("empty bmp") + suffix)) << 3 << m;
        QTest::newRow(qPrintable(QStringLiteral("dialog folder gone") + suffix)) << 4 << m;
    }
}

void TestOpening::failurePath()
{
    QFETCH(int, kind);
    QFETCH(int, messages);
    // casse.bmp is "BM" followed by 60 bytes of 0x7f, so its name and first bytes say BMP but it
    // cannot be decoded. vide.bmp has no bytes at all.
    Viewer v({{QStringLiteral("parti.txt"), "bientôt effacé"},
              {QStringLiteral("casse.bmp"), QByteArray("BM") + QByteArray(60, '\x7f')},
              {QStringLiteral("vide.bmp"), QByteArray()}});
    v.d().erreurcoche.setValue(messages);
    ql::Form1& f = v.f();
    for (bool before : {true, false}) {
        v.dirty();
        v.setButtons(before);
        f.Command1.setEnabled(false);
        // Text1 gets a value no outcome sets, so finding the banner afterwards proves the failure
        // path wrote it.
        f.Text1.setText(QStringLiteral("avant"));
        switch (kind) {
        case 0:
            // With no entry selected there is no index to assign, so the click handler is called
            // directly.
            QCOMPARE(f.Fichier1.listIndex(), -1);
            f.Fichier1_Click();
            break;
        case 1:
            // The entry stays in the list because the list is not refreshed after the file is
            // deleted from disk.
            QFile::remove(v.tp.native(kData + QStringLiteral("\\parti.txt")));
            QVERIFY(v.open(QStringLiteral("parti.txt")));
            break;
        case 2: QVERIFY(v.open(QStringLiteral("casse.bmp"))); break;
        case 3: QVERIFY(v.open(QStringLiteral("vide.bmp"))); break;
        case 4:
            // The file list still shows the folder; the dialog's has gone.
            v.d().répertoire1.setPath(QStringLiteral("C:\\app"));
            v.tp.mkdir(QStringLiteral("C:\\gone"));
            v.d().répertoire1.setPath(QStringLiteral("C:\\gone"));
            QVERIFY(QDir(v.tp.native(QStringLiteral("C:\\gone"))).removeRecursively());
            f.Fichier1_Click();
            break;
        }
        // All five kinds must end the same way: banner, no text view, file commands off, Command1
        // on, Command8 and Command9 on, and the pointer back to 0.
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
        QVERIFY(!f.Txtedit.visible());
        QVERIFY(!f.Command10.enabled());
        QVERIFY(!f.Commande1.enabled());
        QVERIFY(!f.Commande8.enabled());
        QVERIFY(!f.Commande6.enabled());
        QVERIFY(f.Command1.enabled());
        QVERIFY(f.Command9.enabled());
        QVERIFY(f.Command8.enabled());
        QCOMPARE(v.tp.sys().mousePointer(), 0);
        // A picture that fails to load had its buttons enabled first: full screen stays.
        QCOMPARE(f.Commande4.enabled(), kind == 2 || kind == 3 ? true : before);
        // A working folder that cannot be set fails before the pictures are emptied.
        QCOMPARE(f.dessin1.hasPicture(), kind == 4);
        QCOMPARE(f.picture2.hasPicture(), kind == 4);
        if (messages) {
            QCOMPARE(v.tp.msgs().boxes.size(), 1);
            QCOMPARE(v.tp.msgs().boxes[0].text, kFailure);
            QCOMPARE(v.tp.msgs().boxes[0].style, 0);
            QCOMPARE(v.tp.msgs().boxes[0].title, QString());
        } else {
            QVERIFY(v.tp.msgs().boxes.isEmpty());
        }
        if (kind == 1)
            break;  // the file is gone for the second round as well, nothing new to see
    }
}

// Record is false and no fake is installed, so the real launcher finds no player and the launch
// fails. Option1 is on by default, so the player is tried at all.
void TestOpening::failedLaunchStaysMinimised()
{
    // No player at all: the window was minimised before the launch failed.
    Viewer v({{QStringLiteral("son.wav"), "RIFF"}}, {}, false);
    v.d().erreurcoche.setValue(1);
    QVERIFY(v.d().Option1.value());
    QVERIFY(v.open(QStringLiteral("son.wav")));
    // The window was minimised and captioned before the launch; the failure path leaves it
    // minimised.
    QCOMPARE(v.f().windowState(), 1);
    QCOMPARE(v.f().caption(), QStringLiteral("Quelmar"));
    QCOMPARE(v.f().Text1.text(), ql::Form1::banner());
    QCOMPARE(qltest::lastMessage(v.tp.msgs()), kFailure);
    QCOMPARE(v.tp.sys().mousePointer(), 0);
}

// ---------------------------------------------------------------- text view

void TestOpening::letterCasesOfText_data()
{
    QTest::addColumn<QString>("name");
    // Upper-case and mixed-case rows show that the key ignores case.
    QTest::newRow("readme.TXT") << QStringLiteral("readme.TXT");
    QTest::newRow("Readme.txt") << QStringLiteral("Readme.txt");
    QTest::newRow("README.TXT") << QStringLiteral("README.TXT");
    // "notetxt" has no dot but ends in "txt", which is enough for the three-character key.
    QTest::newRow("no dot") << QStringLiteral("notetxt");
    // This name is expected to open as text even though its last three characters are "xt ", so
    // the trailing blank does not count toward the key.
    QTest::newRow("trailing blank") << QStringLiteral("lisez.txt ");
}

void TestOpening::letterCasesOfText()
{
    QFETCH(QString, name);
    Viewer v({{name, "Bonjour"}});
    QVERIFY(v.open(name));
    QVERIFY(v.f().Txtedit.visible());
    QCOMPARE(v.f().Txtedit.text(), QStringLiteral("Bonjour"));
}

void TestOpening::textDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");
    // Valid UTF-8 is read as UTF-8.
    QTest::newRow("utf-8") << QByteArray("l'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC") << QStringLiteral("l'été €") << true;
    // The bytes 0xE9 and 0x80 are not valid UTF-8, so the text is read as windows-1252 and gives
    // the same string.
    QTest::newRow("windows-1252") << QByteArray("l'\xE9t\xE9 \x80") << QStringLiteral("l'été €") << false;
    // Byte 0x1A is kept as a character, and the text after it is still shown.
    QTest::newRow("character 26 does not end the text") << QByteArray("avant\x1A" "apr\xC3\xA8s") << QStringLiteral("avant\x1A" "après") << true;
    // The embedded NUL is kept, so the resulting string is 3 characters long.
    QTest::newRow("NUL bytes") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3) << true;
}

void TestOpening::textDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    Viewer v({{QStringLiteral("t.txt"), bytes}});
    // The text box starts in the opposite encoding, so the check below proves the opening chose
    // the encoding from the bytes.
    v.f().Txtedit.encoding = utf8 ? ql::TextBox::Encoding::Windows1252 : ql::TextBox::Encoding::Utf8;
    QVERIFY(v.open(QStringLiteral("t.txt")));
    QCOMPARE(v.f().Txtedit.text(), text);
    QCOMPARE(v.f().Txtedit.encoding, utf8 ? ql::TextBox::Encoding::Utf8 : ql::TextBox::Encoding::Windows1252);
}

void TestOpening::emptyTextFile()
{
    Viewer v({{QStringLiteral("vide.txt"), QByteArray()}, {QStringLiteral("plein.txt"), "abc"}});
    // Opening a non-empty file first means the empty one must clear the earlier text, not just
    // leave it in place.
    QVERIFY(v.open(QStringLiteral("plein.txt")));
    QCOMPARE(v.f().Txtedit.text(), QStringLiteral("abc"));
    QVERIFY(v.open(QStringLiteral("vide.txt")));
    QVERIFY(v.f().Txtedit.visible());
    QCOMPARE(v.f().Txtedit.text(), QString());
    // An empty file is still a success: the text view is shown, the banner returns, no message
    // appears, and Commande1 is on.
    QCOMPARE(v.f().Text1.text(), ql::Form1::banner());
    QVERIFY(v.f().Commande1.enabled());
    QVERIFY(v.tp.msgs().boxes.isEmpty());
}

void TestOpening::textOverTheLimit()
{
    // textViewLimit is a static shared by every Viewer. The scope guard restores it even when a
    // QCOMPARE returns from the test early.
    const qint64 saved = ql::Form1::textViewLimit;
    ql::Form1::textViewLimit = 1000;
    auto restore = qScopeGuard([saved] { ql::Form1::textViewLimit = saved; });
    // Exactly 1000 bytes is accepted and 1001 is refused. trop.mp4 matches no key, so with Check1
    // at its default the WRITE step sends it to the text view, where the same limit applies.
    Viewer v({{QStringLiteral("juste.txt"), QByteArray(1000, 'a')}, {QStringLiteral("trop.txt"), QByteArray(1001, 'a')},
              {QStringLiteral("trop.mp4"), QByteArray(1001, 'a')}});
    v.d().erreurcoche.setValue(1);
    QVERIFY(v.open(QStringLiteral("juste.txt")));
    QCOMPARE(v.f().Txtedit.text().size(), 1000);
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    // Messages are on, so each refusal must show the failure message.
    for (const QString& name : {QStringLiteral("trop.txt"), QStringLiteral("trop.mp4")}) {
        v.tp.msgs().boxes.clear();
        QVERIFY(v.open(name));
        QVERIFY(!v.f().Txtedit.visible());
        QCOMPARE(v.f().Text1.text(), ql::Form1::banner());
        QVERIFY(!v.f().Commande1.enabled());
        QCOMPARE(qltest::lastMessage(v.tp.msgs()), kFailure);
        QCOMPARE(v.tp.sys().mousePointer(), 0);
    }
}

// A disk image far over the limit (sparse: it takes no room) is refused at once.
void TestOpening::hugeFileIsRefusedWithoutReading()
{
    Viewer v({{QStringLiteral("disque.iso"), QByteArray()}});
    QFile iso(v.tp.native(kData + QStringLiteral("\\disque.iso")));
    // The file is resized to 8 × 1024 × 1024 × 1024 = 8589934592 bytes. The qint64 cast keeps the
    // product from overflowing int.
    QVERIFY(iso.resize(qint64(8) * 1024 * 1024 * 1024));
    QElapsedTimer t;
    t.start();
    QVERIFY(v.open(QStringLiteral("disque.iso")));
    // Finishing in under 2000 ms shows the opening rejected the file from its size alone, without
    // reading its content.
    QVERIFY(t.elapsed() < 2000);
    QCOMPARE(v.f().Text1.text(), ql::Form1::banner());
    QVERIFY(!v.f().Txtedit.visible());
    QCOMPARE(v.f().Txtedit.text(), QString());
}

// ---------------------------------------------------------------- word processor

void TestOpening::writeDocuments_data()
{
    QTest::addColumn<QString>("name");
    // Preference is the value given to the dialog's Check1, and launches is how many launches the
    // hook should record.
    QTest::addColumn<int>("preference");
    QTest::addColumn<int>("launches");
    QTest::addColumn<bool>("shown");
    QTest::newRow(".doc, shown here") << QStringLiteral("lettre.doc") << 0 << 0 << true;
    QTest::newRow(".doc, to the word processor") << QStringLiteral("lettre.doc") << 1 << 1 << false;
    // .wri is launched by its own table row. With preference 1 the WRITE step launches it a second
    // time.
    QTest::newRow(".wri, launched and shown") << QStringLiteral("note.wri") << 0 << 1 << true;
    QTest::newRow(".wri, launched twice") << QStringLiteral("note.wri") << 1 << 2 << false;
    // .wvx matches no key, so with preference 0 the WRITE step shows it as text.
    QTest::newRow(".wvx, shown as text") << QStringLiteral("liste.wvx") << 0 << 0 << true;
}

void TestOpening::writeDocuments()
{
    QFETCH(QString, name);
    QFETCH(int, preference);
    QFETCH(int, launches);
    QFETCH(bool, shown);
    // These are 14 bytes of ASCII, so Latin-1 gives the same text and the status reads "lettre.doc
    // : 14 octets.".
    const QByteArray raw("{\\rtf1 brut}\r\n");
    Viewer v({{name, raw}}, {QStringLiteral("lowriter")});
    v.d().Check1.setValue(preference);
    QVERIFY(v.open(name));
    QCOMPARE(v.launches.size(), launches);
    for (const Launch& l : std::as_const(v.launches)) {
        QCOMPARE(l.program, QStringLiteral("lowriter"));
        QCOMPARE(l.args, QStringList{qltest::launchArg(name)});
    }
    QCOMPARE(v.f().Txtedit.visible(), shown);
    QCOMPARE(v.f().windowState(), 0);
    if (shown) {
        QCOMPARE(v.f().Txtedit.text(), QString::fromLatin1(raw));
        QCOMPARE(v.f().Text1.text(), ql::Form1::banner());
    } else {
        QCOMPARE(v.f().Text1.text(), statusOf(name, raw.size()));
        QVERIFY(!v.f().dessin1.hasPicture());
    }
}

// ---------------------------------------------------------------- pictures

void TestOpening::pictureCentredOrStretched_data()
{
    QTest::addColumn<int>("check1");
    QTest::addColumn<QSize>("pixels");
    // One pixel is 15 twips, and the frame is 5775×4275 twips. Centred: 100×60 px becomes
    // 1500×900, with left (5775−1500)/2 = 2137.5 and top (4275−900)/2 = 1687.5. A 500×400 picture
    // becomes 7500×6000, giving −862.5 for both, so it is cut on every side.
    QTest::addColumn<QRectF>("expected");  // left, top, width, height in twips
    QTest::newRow("small, centred") << 0 << QSize(100, 60) << QRectF(2137.5, 1687.5, 1500, 900);
    QTest::newRow("larger than the frame, cut on both sides") << 0 << QSize(500, 400) << QRectF(-862.5, -862.5, 7500, 6000);
    QTest::newRow("small, stretched") << 1 << QSize(100, 60) << QRectF(0, 0, 5775, 4275);
    QTest::newRow("larger, stretched") << 1 << QSize(500, 400) << QRectF(0, 0, 5775, 4275);
}

void TestOpening::pictureCentredOrStretched()
{
    QFETCH(int, check1);
    QFETCH(QSize, pixels);
    QFETCH(QRectF, expected);
    Viewer v({{QStringLiteral("p.bmp"), pictureBytes(pixels.width(), pixels.height())},
              {QStringLiteral("q.jpg"), pictureBytes(20, 10, Qt::green, "JPG")}});
    ql::Form1& f = v.f();
    // From the other mode first: each opening sets stretch and size again.
    f.Check1.setValue(1 - check1);
    // The JPEG is opened in the other mode first, so the BMP's stretch and size come from its own
    // opening, not from what was left before.
    QVERIFY(v.open(QStringLiteral("q.jpg")));
    f.Check1.setValue(check1);
    QVERIFY(v.open(QStringLiteral("p.bmp")));
    QCOMPARE(f.dessin1.stretch(), check1 == 1);
    QCOMPARE(f.dessin1.picture().size(), pixels);
    QCOMPARE(f.dessin1.left(), expected.left());
    QCOMPARE(f.dessin1.top(), expected.top());
    QCOMPARE(f.dessin1.width(), expected.width());
    QCOMPARE(f.dessin1.height(), expected.height());
    const QRect onScreen = f.dessin1.widget()->geometry();
    // The widget's pixel geometry must be the twip rectangle converted by ql::toPx.
    QCOMPARE(onScreen.size(), QSize(ql::toPx(expected.width()), ql::toPx(expected.height())));
    QCOMPARE(onScreen.topLeft(), QPoint(ql::toPx(expected.left()), ql::toPx(expected.top())));
    QVERIFY(f.dessin1.visible());
}

void TestOpening::largeJpegPreviewDrawsWhatTheWholePictureWould_data()
{
    QTest::addColumn<int>("check1");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("centred") << 0 << QSize(1600, 1200);
    // Odd sizes make centring fall on half pixels, which exercises the rounding.
    QTest::newRow("centred, odd sizes") << 0 << QSize(1601, 1203);
    QTest::newRow("stretched") << 1 << QSize(1600, 1200);
}

// The preview decodes only what the frame shows of a large JPEG; the frame on screen is the one
// the whole picture gives (centred: pixel for pixel; stretched: within the rounding of scaling
// while decoding), and the element's picture is still the whole one.
void TestOpening::largeJpegPreviewDrawsWhatTheWholePictureWould()
{
    QFETCH(int, check1);
    QFETCH(QSize, pixels);
    Viewer v({{QStringLiteral("photo.jpg"), qltest::jpegBytes(qltest::photoLike(pixels.width(), pixels.height()))}});
    ql::Form1& f = v.f();
    f.Check1.setValue(check1);
    QVERIFY(v.open(QStringLiteral("photo.jpg")));
    // isWhole() false shows the element holds only part of the decoded picture.
    QVERIFY2(!f.dessin1.view().isWhole(), "the whole picture was decoded for the preview");
    QWidget* frame = f.cadre2.widget();
    // The frame is grabbed before the element is given the whole picture, for the comparison
    // below.
    const QImage shown = frame->grab().toImage();

    const QImage whole = ql::Pictures::load(v.tp.native(kData + QStringLiteral("\\photo.jpg")));
    QCOMPARE(f.dessin1.picture(), whole);
    QCOMPARE(f.dessin1.picture().size(), pixels);
    const QRect geometry = f.dessin1.widget()->geometry();
    // Giving the element the fully decoded picture must not move or resize it, so both grabs are
    // of the same frame geometry.
    f.dessin1.setPicture(whole);
    QCOMPARE(f.dessin1.widget()->geometry(), geometry);
    const QImage today = frame->grab().toImage();
    if (check1 == 0) {
        // Centred, the preview must match the whole picture pixel for pixel.
        QCOMPARE(shown, today);
    } else {
        const double diff = qltest::meanDifference(shown, today);
        // Stretched, a mean difference below 2.0 allows for the rounding of scaling while
        // decoding.
        QVERIFY2(diff < 2.0, qPrintable(QString::number(diff)));
    }
    // The frame did show the picture.
    f.dessin1.clearPicture();
    // A difference above 20 against the empty frame shows the first grab really contained the
    // picture.
    QVERIFY(qltest::meanDifference(shown, frame->grab().toImage()) > 20);
}

void TestOpening::pictureFullScreen()
{
    Viewer v({{QStringLiteral("p.gif"), pictureBytes(50, 40)}}, {QStringLiteral("kolourpaint")});
    ql::Form1& f = v.f();
    // diapl set to 1 sends a picture straight to full screen: window state 2, picfondz shown, and
    // the picture in picture2 instead of dessin1.
    f.diapl.setValue(1);
    for (bool before : {true, false}) {
        v.dirty();
        v.setButtons(before);
        // Command10 starts off, so its being on afterwards shows the full-screen opening enables
        // it, while the other four keep the round's value.
        f.Command10.setEnabled(false);
        QVERIFY(v.open(QStringLiteral("p.gif")));
        QVERIFY(f.Command10.enabled());
        QCOMPARE(f.Commande1.enabled(), before);
        QCOMPARE(f.Commande4.enabled(), before);
        QCOMPARE(f.Commande8.enabled(), before);
        QVERIFY(!f.Commande6.enabled());  // Paint is the editor: .gif does not enable it
        QVERIFY(!f.Txtedit.visible());
        QVERIFY(!f.dessin1.hasPicture());
        // The same parameters encode to the same bytes, so recomputing gives the size of the file
        // on disk.
        QCOMPARE(f.Text1.text(), statusOf(QStringLiteral("p.gif"), pictureBytes(50, 40).size()));
        QCOMPARE(f.windowState(), 2);
        QVERIFY(f.picfondz.visible());
        QCOMPARE(f.picture2.picture().size(), QSize(50, 40));
        QCOMPARE(v.tp.sys().mousePointer(), 0);
    }
}

// A name no rule of the table knows goes to the text view; when its content is a picture that one
// of Qt's readers recognises, it is shown as a picture instead, with the picture commands. The
// table's own keys behave as they always did.
void TestOpening::pictureByContentWhereNoRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("docPreference");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QString>("shown"); // picture, text, write or failure
    // Every picture row is 40×30 with red 200, which the centre-pixel check below relies on.
    const QByteArray png = pictureBytes(40, 30, QColor(200, 40, 40), "PNG");
    QTest::newRow("PNG") << "photo.png" << png << 0 << false << "picture";
    QTest::newRow("WebP") << "photo.webp" << pictureBytes(40, 30, QColor(200, 40, 40), "WEBP") << 0 << false << "picture";
    QTest::newRow("TIFF") << "scan.tif" << pictureBytes(40, 30, QColor(200, 40, 40), "TIFF") << 0 << false << "picture";
    QTest::newRow("JPEG under another name") << "photo.jfif" << pictureBytes(40, 30, QColor(200, 40, 40), "JPEG") << 0
                                            << false << "picture";
    QTest::newRow("PNG straight to full screen") << "photo.png" << png << 0 << true << "picture";
    QTest::newRow("PNG with the .doc preference: the word processor, as before") << "photo.png" << png << 1 << false
                                                                               << "write";
    QTest::newRow("text") << "notes.log" << QByteArray("une ligne\r\n") << 0 << false << "text";
    // The first 60 bytes of the PNG are not a whole picture, so the file falls back to text.
    QTest::newRow("a PNG cut short") << "casse.png" << png.left(60) << 0 << false << "text";
    QTest::newRow("TGA: its reader takes other files for its own")
        << "x.tga" << QByteArray::fromHex("000002000000000000000000020002001800") + QByteArray(12, '\x7f') << 0 << false
        << "text";
    // a.dat is a text key, so the content is never examined.
    QTest::newRow("PNG under a text key: text, as before") << "a.dat" << png << 0 << false << "text";
    // a.bmp is a picture key whose loader refuses the PNG, so this row goes to the failure path.
    QTest::newRow("PNG under a picture key: refused, as before") << "a.bmp" << png << 0 << false << "failure";
}

void TestOpening::pictureByContentWhereNoRule()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, docPreference);
    QFETCH(bool, fullScreen);
    QFETCH(QString, shown);
    Viewer v({{name, content}}, {QStringLiteral("lowriter")});
    ql::Form1& f = v.f();
    v.d().Check1.setValue(docPreference);
    f.diapl.setValue(fullScreen ? 1 : 0);
    // All buttons start off, so any button found on proves this opening enabled it.
    v.dirty();
    v.setButtons(false);
    QVERIFY(v.open(name));

    QCOMPARE(v.tp.sys().mousePointer(), 0);
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    if (shown == QLatin1String("picture")) {
        QVERIFY(!f.Txtedit.visible());
        QCOMPARE(f.Text1.text(), statusOf(name, content.size()));
        QVERIFY(f.Command10.enabled());
        QVERIFY(v.launches.isEmpty());
        if (fullScreen) {
            QCOMPARE(f.windowState(), 2);
            QCOMPARE(f.picture2.picture().size(), QSize(40, 30));
            // In full screen dessin1 keeps no picture, so the remaining checks do not apply.
            return;
        }
        QVERIFY(f.dessin1.hasPicture());
        QCOMPARE(f.dessin1.picture().size(), QSize(40, 30));
        // A tolerance of 20 on the red channel allows for lossy formats such as JPEG and WebP.
        QVERIFY(qAbs(f.dessin1.picture().pixelColor(20, 15).red() - 200) < 20);
        QVERIFY(f.Commande1.enabled());
        QVERIFY(f.Commande4.enabled());
        QVERIFY(f.Commande8.enabled());
        // The full-screen command shows it there too.
        f.Commande4.click();
        QCOMPARE(f.windowState(), 2);
        QCOMPARE(f.picture2.picture().size(), QSize(40, 30));
    } else if (shown == QLatin1String("text")) {
        QVERIFY(f.Txtedit.visible());
        QVERIFY(!f.dessin1.hasPicture());
        QVERIFY(!f.Commande4.enabled());
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
    } else if (shown == QLatin1String("write")) {
        QCOMPARE(v.launches.size(), 1);
        QCOMPARE(v.launches.at(0).program, QStringLiteral("lowriter"));
        QVERIFY(!f.dessin1.hasPicture());
        QVERIFY(!f.Txtedit.visible());
    } else {
        QVERIFY(!f.dessin1.hasPicture());
        QVERIFY(!f.Txtedit.visible());
        QVERIFY(!f.Command10.enabled());
        QCOMPARE(f.Text1.text(), ql::Form1::banner());
    }
}

void TestOpening::textLeavesFullScreen()
{
    Viewer v({{QStringLiteral("p.bmp"), pictureBytes(50, 40)}, {QStringLiteral("t.txt"), "texte"}});
    ql::Form1& f = v.f();
    // The picture opens in full screen first. The text opening that follows must restore the
    // normal window, hide picfondz and reset diapl to 0.
    f.diapl.setValue(1);
    QVERIFY(v.open(QStringLiteral("p.bmp")));
    QCOMPARE(f.windowState(), 2);
    QVERIFY(v.open(QStringLiteral("t.txt")));
    QCOMPARE(f.windowState(), 0);
    QVERIFY(!f.picfondz.visible());
    QCOMPARE(f.diapl.value(), 0);
    QVERIFY(f.Txtedit.visible());
    QCOMPARE(f.Txtedit.text(), QStringLiteral("texte"));
    QCOMPARE(f.Text1.text(), ql::Form1::banner());
    QVERIFY(f.Commande1.enabled());
}

// ---------------------------------------------------------------- the results list

void TestOpening::resultsListShown()
{
    Viewer v({{QStringLiteral("a.txt"), "A"}, {QStringLiteral("b.txt"), "B"}, {QStringLiteral("c.txt"), "C"}});
    // This file is outside kData and is reached only through the results list.
    v.tp.write(QStringLiteral("C:\\loin\\trouve.txt"), "trouvé");
    ql::Form1& f = v.f();
    // Results on show, one selected (its own click opened it).
    f.image2.setVisible(true);
    f.lstFoundFiles.addItem(QStringLiteral("C:\\loin\\trouve.txt"));
    f.lstFoundFiles.addItem(QStringLiteral("C:\\loin\\autre.txt"));
    f.Text3.setText(QStringLiteral("2"));
    f.lstFoundFiles.setListIndex(0);
    QCOMPARE(f.Txtedit.text(), QStringLiteral("trouvé"));
    // The text is cleared so the check after the file-list click proves the results' entry was
    // opened again.
    f.Txtedit.setText(QString());
    // The file list keeps the focus and is clicked: its counters, the results' entry.
    QVERIFY(v.open(QStringLiteral("b.txt")));
    // Text3 takes the file list's count of 3. Text4 is b.txt's 1-based position, 2, and lblCount
    // is 3 − 2 = 1.
    QCOMPARE(f.Text3.text(), QStringLiteral("3"));
    QCOMPARE(f.Text4.text(), QStringLiteral("2"));
    QCOMPARE(f.lblCount.text(), QStringLiteral("1"));
    QCOMPARE(f.Txtedit.text(), QStringLiteral("trouvé"));
}

void TestOpening::resultsListClick()
{
    Viewer v({{QStringLiteral("a.txt"), "A"}});
    // Only the first two results exist on disk; the other two are just list items that fill out
    // the counts.
    v.tp.write(QStringLiteral("C:\\loin\\un.bmp"), pictureBytes(10, 10));
    v.tp.write(QStringLiteral("C:\\loin\\deux.txt"), "deux");
    ql::Form1& f = v.f();
    f.image2.setVisible(true);
    for (const char* p : {"C:\\loin\\un.bmp", "C:\\loin\\deux.txt", "C:\\loin\\trois.txt", "C:\\loin\\quatre.txt"})
        f.lstFoundFiles.addItem(QString::fromLatin1(p));
    f.Text3.setText(QStringLiteral("4"));
    // The scroll bar is shown first so the check below proves the opening hides it.
    f.VScroll1.setVisible(true);
    f.lstFoundFiles.setListIndex(0);
    // Text4 is the 1-based position and lblCount is the rest: index 0 of 4 gives 1 and 3, index 1
    // gives 2 and 2.
    QCOMPARE(f.Text3.text(), QStringLiteral("4"));  // the total stays what the search set
    QCOMPARE(f.Text4.text(), QStringLiteral("1"));
    QCOMPARE(f.lblCount.text(), QStringLiteral("3"));
    QVERIFY(!f.VScroll1.visible());
    QVERIFY(f.Command9.enabled());
    QVERIFY(f.dessin1.hasPicture());
    // The status names the result by its full path, as listed.
    QCOMPARE(f.Text1.text(), statusOf(QStringLiteral("C:\\loin\\un.bmp"), pictureBytes(10, 10).size()));
    f.lstFoundFiles.setListIndex(1);
    QCOMPARE(f.Text4.text(), QStringLiteral("2"));
    QCOMPARE(f.lblCount.text(), QStringLiteral("2"));
    QCOMPARE(f.Txtedit.text(), QStringLiteral("deux"));
}

// ---------------------------------------------------------------- launches

void TestOpening::selectionWithBlanksIsOneArgument()
{
    // The name contains blanks, double and single quotes, a semicolon, $( ) and an ampersand. It
    // must still reach the player as one unchanged argument.
    const QString name = QStringLiteral("ma chanson \"live\" ; $(x) & 'b'.mp3");
    Viewer v({{name, "ID3"}}, {QStringLiteral("vlc")});
    QVERIFY(v.open(name));
    QCOMPARE(v.launches.size(), 1);
    QCOMPARE(v.launches[0].args, QStringList{qltest::launchArg(name)});
}

// A listed name is that entry of its folder whatever it reads like: the text, the picture and
// the player's argument are the entry's, never those of the file a path reading names; where
// the name cannot reach a program unchanged, the open takes the failure path.
void TestOpening::listedNamesOpenTheirEntry_data()
{
    // Names and decoys are raw bytes, because some of them are not valid UTF-8.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("decoy");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("fullScreen");
    struct Kind {
        const char* ext;
        Outcome outcome;
        bool fullScreen;
    };
    // The text, windowed picture, full-screen picture and media kinds are each crossed with every
    // name from qltest::awkwardNames.
    for (const Kind& k : {Kind{".txt", Text, false}, Kind{".bmp", Picture, false}, Kind{".bmp", Picture, true},
                          Kind{".mp3", Media, false}}) {
        for (const qltest::AwkwardName& a : qltest::awkwardNames(k.ext)) {
            const QByteArray tag = a.label + k.ext + (k.fullScreen ? ", full screen" : "");
            QTest::newRow(tag.constData()) << a.name << a.decoy << int(k.outcome) << k.fullScreen;
        }
    }
}

void TestOpening::listedNamesOpenTheirEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, decoy);
    QFETCH(int, outcome);
    QFETCH(bool, fullScreen);
    // The Viewer starts with no files. The awkward entries are written straight to disk, and
    // refresh() makes the file list read them.
    Viewer v({}, {QStringLiteral("vlc")});
    const QString folder = v.tp.native(kData);
    const QByteArray entryBytes = outcome == Picture ? pictureBytes(40, 30) : QByteArray("entrée");
    const QByteArray decoyBytes = outcome == Picture ? pictureBytes(10, 10, Qt::blue) : QByteArray("leurre");
    qltest::plantAwkward(folder, {"", name, decoy}, entryBytes, decoyBytes);
    v.f().Fichier1.refresh();
    v.dirty();
    v.f().diapl.setValue(fullScreen ? 1 : 0);
    // The entry is looked up by the text the list shows, which is the name decoded by
    // ql::FileSystem::decodeName.
    const QString shown = ql::FileSystem::decodeName(name);

    QVERIFY(v.open(shown));

    ql::Form1& f = v.f();
    // A name is launchable only when its bytes survive a UTF-8 round trip unchanged.
    const bool launchable = QString::fromUtf8(name).toUtf8() == name;
    switch (outcome) {
    case Text:
        QVERIFY(f.Txtedit.visible());
        QCOMPARE(f.Txtedit.text(), QStringLiteral("entrée"));
        break;
    case Picture:
        QCOMPARE(fullScreen ? f.picture2.picture().size() : f.dessin1.picture().size(), QSize(40, 30));
        QCOMPARE(f.Text1.text(), statusOf(shown, entryBytes.size()));
        break;
    default:
        if (launchable) {
            QCOMPARE(v.launches.size(), 1);
            QCOMPARE(v.launches[0].args, QStringList{qltest::launchArg(shown)});
            QCOMPARE(f.Text1.text(), statusOf(shown, entryBytes.size()));
        } else {
            QVERIFY(v.launches.isEmpty());
            QCOMPARE(f.Text1.text(), ql::Form1::banner());
            QVERIFY(!f.Commande8.enabled());
        }
        break;
    }
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    // Nothing was written or removed on the way.
    QCOMPARE(qltest::nativeContents(ql::FileSystem::encodeName(folder) + '/' + name), entryBytes);
    // Only the names that come with a decoy have a second file to check.
    if (!decoy.isEmpty())
        QCOMPARE(qltest::nativeContents(ql::FileSystem::encodeName(folder) + '/' + decoy), decoyBytes);
}

namespace {

// A fake program that needs nothing but the shell's built-ins (the PATH is isolated): it writes
// its working folder and each argument, NUL-terminated, to <program>.log.
void installRecorder(const QString& binDir, const QString& name)
{
    // Any program the fakes already put at this path is removed first, so the recorder replaces
    // it.
    const QString path = binDir + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n"
            "{ printf '%s\\0' \"$PWD\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$0.log\"\n");
    f.close();
    // Owner read, write and execute bits are set, because the script must be executable to be
    // started.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList recorded(const QString& binDir, const QString& name)
{
    // A missing log returns an empty list, so the polling in realPlayerLaunch just keeps waiting.
    QFile f(binDir + QLatin1Char('/') + name + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Every piece ends with a NUL, so splitting leaves an empty last element that the loop drops:
    // "dir\0arg\0" gives ["dir", "arg"].
    const QList<QByteArray> parts = f.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        out.append(QString::fromUtf8(parts[i]));
    return out;
}

} // namespace

// The real thing: a fake player on PATH is started with the file as its one argument, in the
// file's folder, after the window was minimised with the caption.
void TestOpening::realPlayerLaunch()
{
    // The name contains a blank, an apostrophe and accented letters, all of which must reach the
    // player unchanged.
    const QString name = QStringLiteral("chanson d'été.wav");
    // With record false, the launcher really starts the program found on the isolated PATH.
    Viewer v({{name, "RIFF"}}, {QStringLiteral("vlc")}, false);
    // The recorder is installed after start, at the same path where the player fake was installed.
    installRecorder(v.tp.fakes.binDir(), QStringLiteral("vlc"));
    QVERIFY(v.open(name));
    QCOMPARE(v.f().windowState(), 1);
    QCOMPARE(v.f().caption(), QStringLiteral("Quelmar"));
    const QString bin = v.tp.fakes.binDir();
    // The script runs on its own, so the test polls for up to 10 s until it finds two entries: the
    // working folder and the one argument.
    QTRY_COMPARE_WITH_TIMEOUT(recorded(bin, QStringLiteral("vlc")).size(), 2, 10000);
    const QStringList call = recorded(bin, QStringLiteral("vlc"));
    // Canonical paths are compared, so a symbolic link in the temporary folder cannot make equal
    // folders look different.
    QCOMPARE(QFileInfo(call[0]).canonicalFilePath(), QFileInfo(v.tp.native(kData)).canonicalFilePath());
    QCOMPARE(call.mid(1), QStringList{qltest::launchArg(name)});
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    QCOMPARE(v.tp.sys().mousePointer(), 0);
}

// QTEST_MAIN builds the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
