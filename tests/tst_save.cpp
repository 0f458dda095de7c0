// Saving under another name: the viewer's save command, the dialog's save and cancel.
#include "support/fixture.h"
#include "support/modal.h"
#include "support/photo.h"

#include "platform/pictures.h"
#include "platform/textcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QFile>
#include <QtTest>

using qltest::TestProgram;
using qltest::indexOf;

namespace {

// Program-side path of the folder every test works in; tp.native maps such backslash paths to real
// ones, which contents, snapshot and the checks on written files rely on.
const QString kData = QStringLiteral("C:\\data");

// Starts the program on C:\data holding the given files.
ql::Form1& startOn(TestProgram& tp, const QList<QPair<QString, QByteArray>>& files = {})
{
    // The folder and its files exist before the program starts and browses there, so the file list
    // already holds them when a test selects one.
    tp.mkdir(kData);
    for (const auto& f : files)
        tp.write(kData + u'\\' + f.first, f.second);
    ql::Form1& f1 = tp.start();
    tp.browse(kData);
    // Clearing the recorded boxes after startup means every later count of boxes covers only what
    // the test itself provoked; verifyOnlyMessage expects exactly one.
    tp.msgs().boxes.clear();
    return f1;
}

// Reads a file by its program path; a file that cannot be opened reads as the marker "<missing>",
// so a compare against expected bytes fails with a readable value instead of an empty array.
QByteArray contents(const TestProgram& tp, const QString& programPath)
{
    QFile f(tp.native(programPath));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Every entry of a folder, hidden ones included, with the bytes of each file.
QMap<QString, QByteArray> snapshot(const TestProgram& tp, const QString& folder)
{
    // A QMap keeps the names sorted, so comparing two snapshots compares names and bytes whatever
    // order the folder lists them in.
    QMap<QString, QByteArray> out;
    const QString native = tp.native(folder);
    const QStringList names =
        QDir(native).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        QFile f(native + u'/' + n);
        // An entry that cannot be opened for reading records "<folder>" instead of bytes, so a
        // comparison still notices an added or removed entry of any kind, such as a leftover
        // temporary file.
        out.insert(n, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
    }
    return out;
}

// Runs the viewer's save command; `inDialog` runs inside the dialog's modal loop. A dialog that
// is still shown afterwards is hidden here so that a fault cannot block the suite; the answer
// says whether the dialog closed itself.
bool runSave(TestProgram& tp, const std::function<void(ql::Form2&)>& inDialog)
{
    // Starts true and is cleared only when the dialog is still visible after inDialog returns; a
    // failed save leaves the dialog shown, so tests expecting a failure assert false.
    bool closedItself = true;
    qltest::ModalStep step(tp.f2(), [&](ql::Form& f) {
        inDialog(tp.f2());
        if (f.visible()) {
            closedItself = false;
            f.hide();
        }
    });
    // The viewer's save command; the step above runs while this call is inside the dialog's modal
    // loop.
    tp.f1().Commande8_Click();
    // A dialog that never ran its loop fails the test here, whatever the caller expects.
    QTest::qVerify(step.ran(), "step.ran()", "the dialog ran its modal loop", __FILE__, __LINE__);
    return closedItself;
}

// Dialog state while it waits for a name to save under: first tab in front with the save caption,
// cadre enabled, cmdSearch disabled. A failed check returns from this helper only; QtTest still
// marks the test failed.
void verifySaveMode(ql::Form2& d)
{
    QCOMPARE(d.SSTab1.tab(), 0);
    QCOMPARE(d.SSTab1.tabCaption(0), QStringLiteral("Enregistrer sous"));
    QVERIFY(d.cadre.enabled());
    QVERIFY(!d.cmdSearch.enabled());
}

// Dialog state after it has left save mode: the first tab's caption padded with spaces, cadre
// disabled, cmdSearch enabled again and the dialog hidden. A fresh dialog shows the unpadded
// caption, as endsSetTabInFront checks.
void verifyLeftSaveMode(ql::Form2& d)
{
    QCOMPARE(d.SSTab1.tabCaption(0), QStringLiteral(" DISQUE "));
    QVERIFY(!d.cadre.enabled());
    QVERIFY(d.cmdSearch.enabled());
    QVERIFY(!d.visible());
}

// Exactly one box, style 0 with an empty title; both the success report and the failure message
// take this form.
void verifyOnlyMessage(TestProgram& tp, const QString& text)
{
    QCOMPARE(tp.msgs().boxes.size(), 1);
    QCOMPARE(tp.msgs().boxes.first().text, text);
    QCOMPARE(tp.msgs().boxes.first().style, 0);
    QCOMPARE(tp.msgs().boxes.first().title, QString());
}

// A picture of one colour in RGB32, so a saved and reloaded copy can be checked at any pixel
// against the same QColor.
QImage solid(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The text view showing a text read in the given encoding.
void showText(ql::Form1& f1, const QString& text, ql::TextBox::Encoding encoding)
{
    // The text is set before the encoding and the view is then shown; the saved bytes follow this
    // encoding, as textWrittenInItsEncoding checks.
    f1.Txtedit.setText(text);
    f1.Txtedit.encoding = encoding;
    f1.Txtedit.setVisible(true);
}

} // namespace

// Each slot ending in _data supplies the rows of the slot of the same name; every test builds its
// own TestProgram, so nothing carries over between tests or rows.
class TestSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterSaveMode_data();
    void enterSaveMode();
    void proposedPatternUnchanged_data();
    void proposedPatternUnchanged();
    void nameThatCannotBeWritten_data();
    void nameThatCannotBeWritten();
    void dialogFolderIsGone();
    void emptyTextView();
    void textWrittenInItsEncoding_data();
    void textWrittenInItsEncoding();
    void openedTextRoundTrips_data();
    void openedTextRoundTrips();
    void pictureSave();
    void previewOfALargeJpegSavesTheWholePicture_data();
    void previewOfALargeJpegSavesTheWholePicture();
    void pictureSaveWithoutPicture();
    void successMessage_data();
    void successMessage();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void answerYesOverwrites_data();
    void answerYesOverwrites();
    void answerNoThenAnotherName();
    void failedWriteKeepsTarget();
    void endsSetTabInFront_data();
    void endsSetTabInFront();
    void enterPressesClose();
    void scanStopsWhenSaveStarts_data();
    void scanStopsWhenSaveStarts();
    void editedTextKeepsEveryCharacter_data();
    void editedTextKeepsEveryCharacter();
    void listedNameSavesItsEntry_data();
    void listedNameSavesItsEntry();
    void linkAtTheNameIsReplaced_data();
    void linkAtTheNameIsReplaced();
};

// proposed is the name the dialog should offer: the selected file, nothing when no file is
// selected, and *.bmp for the selected photo.bmp once results are on show, even though the
// selected result is notes.txt.
void TestSave::enterSaveMode_data()
{
    QTest::addColumn<QString>("selected");  // in the file list
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("a file selected") << QStringLiteral("photo.bmp") << false << QStringLiteral("photo.bmp");
    QTest::newRow("nothing selected") << QString() << false << QString();
    QTest::newRow("results on show") << QStringLiteral("photo.bmp") << true << QStringLiteral("*.bmp");
}

void TestSave::enterSaveMode()
{
    QFETCH(QString, selected);
    QFETCH(bool, results);
    QFETCH(QString, proposed);
    TestProgram tp;
    // Two files, so the selection picks one entry out of several.
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("photo.bmp"), "x"}, {QStringLiteral("notes.txt"), "y"}});
    if (!selected.isEmpty())
        f1.Fichier1.setListIndex(indexOf(f1.Fichier1, selected));
    if (results) {
        // A visible image2 plus a selected entry in lstFoundFiles is the setup these tests use for
        // results on show.
        f1.image2.setVisible(true);
        f1.lstFoundFiles.addItem(QStringLiteral("C:\\data\\notes.txt"));
        f1.lstFoundFiles.setListIndex(0);
    }
    ql::Form2& d = tp.f2();
    // The dialog starts on the second tab with a stale name, so the checks inside show that
    // entering save mode brings the first tab forward and replaces the name.
    d.SSTab1.setTab(1);
    d.nom.setText(QStringLiteral("ancien"));

    bool shown = false;
    const bool closed = runSave(tp, [&](ql::Form2& dlg) {
        shown = dlg.visible();
        verifySaveMode(dlg);
        QCOMPARE(dlg.SSTab1.tabCaption(1), QStringLiteral("Paramètres"));
        QCOMPARE(dlg.nom.text(), proposed);
        // Command7 closes the dialog without saving; runSave then reports that it closed itself.
        dlg.Command7.click();
    });

    QVERIFY(shown);
    QVERIFY(closed);
    verifyLeftSaveMode(d);
}

void TestSave::proposedPatternUnchanged_data()
{
    QTest::addColumn<bool>("text");
    // Rows for both kinds of content: with the text view hidden the save writes the picture,
    // otherwise the text.
    QTest::newRow("picture") << false;
    QTest::newRow("text") << true;
}

void TestSave::proposedPatternUnchanged()
{
    QFETCH(bool, text);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.bmp"), "old"}});
    f1.image2.setVisible(true);
    f1.lstFoundFiles.addItem(QStringLiteral("C:\\data\\a.bmp"));
    f1.lstFoundFiles.setListIndex(0);
    f1.dessin1.setPicture(solid(4, 4, Qt::blue));
    if (text)
        showText(f1, QStringLiteral("texte"), ql::TextBox::Encoding::Utf8);
    else
        f1.Txtedit.setVisible(false);
    const auto before = snapshot(tp, kData);

    const bool closed = runSave(tp, [&](ql::Form2& d) {
        // The pattern is offered as in enterSaveMode; pressing enreg with it unchanged must fail,
        // whichever kind of content is shown.
        QCOMPARE(d.nom.text(), QStringLiteral("*.bmp"));
        d.enreg.click();
        // The failure leaves the dialog shown in save mode with the name as typed.
        QVERIFY(d.visible());
        verifySaveMode(d);
        QCOMPARE(d.nom.text(), QStringLiteral("*.bmp"));
    });

    QVERIFY(!closed);
    verifyOnlyMessage(tp, QStringLiteral(" Erreur recommencer "));
    // Nothing was written or altered: a.bmp keeps its bytes "old".
    QCOMPARE(snapshot(tp, kData), before);
}

void TestSave::nameThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("typed");
    // Four unusable names, each run for text and for picture, give eight rows.
    for (bool text : {true, false}) {
        const char* kind = text ? "text" : "picture";
        QTest::addRow("%s, empty name", kind) << text << QString();
        QTest::addRow("%s, a folder's name", kind) << text << QStringLiteral("sub");
        QTest::addRow("%s, a missing folder", kind) << text << QStringLiteral("nulle\\part.txt");
        // *.txt matches the existing a.txt, so this row shows that a pattern fails even when it
        // would resolve to exactly one file.
        QTest::addRow("%s, a pattern matching a file", kind) << text << QStringLiteral("*.txt");
    }
}

void TestSave::nameThatCannotBeWritten()
{
    QFETCH(bool, text);
    QFETCH(QString, typed);
    TestProgram tp;
    // The sub folder exists so that the "a folder's name" row names a real folder.
    tp.mkdir(QStringLiteral("C:\\data\\sub"));
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.txt"), "a"}});
    f1.dessin1.setPicture(solid(4, 4, Qt::blue));
    if (text)
        showText(f1, QStringLiteral("texte"), ql::TextBox::Encoding::Utf8);
    else
        f1.Txtedit.setVisible(false);
    const auto before = snapshot(tp, kData);
    // Answer 6, the answer that lets answerYesOverwrites overwrite, is queued so that a question,
    // if one were asked, would let the save go ahead; verifyOnlyMessage then proves that none was
    // asked.
    tp.msgs().answers = {6};

    QVERIFY(!runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(typed);
        d.enreg.click();
        verifySaveMode(d);
        QCOMPARE(d.nom.text(), typed);
    }));

    verifyOnlyMessage(tp, QStringLiteral(" Erreur recommencer "));
    QCOMPARE(snapshot(tp, kData), before);
}

void TestSave::dialogFolderIsGone()
{
    // The dialog's folder was renamed behind the program's back: nothing lands in whatever folder
    // happens to be current.
    TestProgram tp;
    tp.mkdir(QStringLiteral("C:\\data\\sub"));
    ql::Form1& f1 = startOn(tp);
    // Browsing into sub makes it the folder the dialog saves into.
    tp.browse(QStringLiteral("C:\\data\\sub"));
    showText(f1, QStringLiteral("texte"), ql::TextBox::Encoding::Utf8);
    // The dialog's folder is renamed on disk while the program still refers to it by its old path.
    QVERIFY(QDir().rename(tp.native(QStringLiteral("C:\\data\\sub")), tp.native(QStringLiteral("C:\\data\\ailleurs"))));
    // The current folder is moved to C:\data, so a save falling back on it would change the
    // snapshot taken next.
    tp.sys().fs.chDir(kData);
    const auto before = snapshot(tp, kData);

    QVERIFY(!runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("x.txt"));
        d.enreg.click();
        verifySaveMode(d);
    }));

    verifyOnlyMessage(tp, QStringLiteral(" Erreur recommencer "));
    QCOMPARE(snapshot(tp, kData), before);
}

void TestSave::emptyTextView()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp);
    // An empty text with the text view shown, so the save takes the text path.
    showText(f1, QString(), ql::TextBox::Encoding::Utf8);

    const bool closed = runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("vide.txt"));
        d.enreg.click();
    });

    QVERIFY(closed);
    // Even an empty view gets the CR LF the save appends, so the file is exactly two bytes.
    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\vide.txt")), QByteArray("\r\n"));
    verifyLeftSaveMode(tp.f2());
}

void TestSave::textWrittenInItsEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("expected");
    // é and € encode differently in the two encodings, two and three bytes in UTF-8 against one
    // each in Windows-1252, so each row's expected bytes show which encoding the save used; both
    // end in the added CR LF.
    const QString text = QStringLiteral("caf\u00e9 \u20ac\r\nfin");
    QTest::newRow("read as UTF-8") << int(ql::TextBox::Encoding::Utf8)
                                   << QByteArray("caf\xc3\xa9 \xe2\x82\xac\r\nfin\r\n");
    QTest::newRow("read as Windows-1252") << int(ql::TextBox::Encoding::Windows1252)
                                          << QByteArray("caf\xe9 \x80\r\nfin\r\n");
}

void TestSave::textWrittenInItsEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, expected);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp);
    showText(f1, QStringLiteral("caf\u00e9 \u20ac\r\nfin"), ql::TextBox::Encoding(encoding));

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("sortie.txt"));
        d.enreg.click();
    }));

    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\sortie.txt")), expected);
}

void TestSave::openedTextRoundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Every row is read from disk and saved again unchanged; any byte the reading or the writing
    // altered would show in the copy.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 cr\xe8me \x80 \x93guillemets\x94\r\nligne 2\r\n\tfin");
    QTest::newRow("Windows-1252, undefined bytes") << QByteArray("\x81\x8d\x8f\x90\x9d \xff\r\n");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\nligne 2\r\n");
    // The byte-order mark is part of the expected copy, since the copy must equal the source plus
    // CR LF.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbf" "accentu\xc3\xa9\r\n");
    // LF line ends and a lone CR are kept as they are rather than turned into CR LF; only the
    // final CR LF is added.
    QTest::newRow("LF line ends") << QByteArray("un\ndeux\n");
    QTest::newRow("lone CR") << QByteArray("un\rdeux");
}

void TestSave::openedTextRoundTrips()
{
    QFETCH(QByteArray, bytes);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("source.txt"), bytes}});
    // Selecting the file in the list opens it in the text view, which the next check confirms
    // before saving.
    f1.Fichier1.setListIndex(indexOf(f1.Fichier1, QStringLiteral("source.txt")));
    QVERIFY2(f1.Txtedit.visible(), "the text was not shown");
    // Clears whatever opening the file put in the box log, so only the save's own boxes count.
    tp.msgs().boxes.clear();

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        QCOMPARE(d.nom.text(), QStringLiteral("source.txt"));
        d.nom.setText(QStringLiteral("copie.txt"));
        d.enreg.click();
    }));

    // The copy is the source bytes plus the trailing CR LF, and the source itself stays untouched.
    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\copie.txt")), bytes + "\r\n");
    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\source.txt")), bytes);
}

void TestSave::previewOfALargeJpegSavesTheWholePicture_data()
{
    QTest::addColumn<int>("check1");
    // Check1 chooses how the preview fits the frame; each row is named after the mode its value
    // gives.
    QTest::newRow("centred") << 0;
    QTest::newRow("stretched") << 1;
}

// The preview decodes only what its frame shows; the save still writes the whole picture.
void TestSave::previewOfALargeJpegSavesTheWholePicture()
{
    QFETCH(int, check1);
    TestProgram tp;
    // A 1600×1200 picture is larger than the frame, so the preview holds only part of it, as the
    // isWhole check confirms before the save.
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("photo.jpg"), qltest::jpegBytes(qltest::photoLike(1600, 1200))}});
    f1.Check1.setValue(check1);
    f1.Fichier1.setListIndex(indexOf(f1.Fichier1, QStringLiteral("photo.jpg")));
    QVERIFY(f1.dessin1.hasPicture());
    QVERIFY(!f1.dessin1.view().isWhole());
    tp.msgs().boxes.clear();

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("copie.bmp"));
        d.enreg.click();
    }));

    verifyOnlyMessage(tp, QStringLiteral(" Enregistrement Fichier image : copie.bmp éffectué \rdans dossier :C:\\data"));
    const QImage back = ql::Pictures::load(tp.native(QStringLiteral("C:\\data\\copie.bmp")));
    const QImage whole = ql::Pictures::load(tp.native(QStringLiteral("C:\\data\\photo.jpg")));
    QCOMPARE(back.size(), QSize(1600, 1200));
    // Both pictures are converted to RGB32 first, so a difference of format alone does not fail
    // the pixel-for-pixel comparison.
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

void TestSave::pictureSave()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp);
    // With the text view hidden, the save writes the picture.
    f1.Txtedit.setVisible(false);
    f1.dessin1.setPicture(solid(20, 10, QColor(200, 40, 10)));

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("image.bmp"));
        d.enreg.click();
    }));

    verifyOnlyMessage(tp, QStringLiteral(" Enregistrement Fichier image : image.bmp éffectué \rdans dossier :C:\\data"));
    const QByteArray bytes = contents(tp, QStringLiteral("C:\\data\\image.bmp"));
    // "BM" is the signature a BMP file starts with.
    QVERIFY(bytes.startsWith("BM"));
    const QImage back = ql::Pictures::load(tp.native(QStringLiteral("C:\\data\\image.bmp")));
    QCOMPARE(back.size(), QSize(20, 10));
    // The bottom-right pixel shows the whole 20×10 picture was written in its colour.
    QCOMPARE(QColor(back.pixel(19, 9)), QColor(200, 40, 10));
    // The file list re-read its folder.
    QVERIFY(indexOf(f1.Fichier1, QStringLiteral("image.bmp")) >= 0);
    verifyLeftSaveMode(tp.f2());
}

void TestSave::pictureSaveWithoutPicture()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("image.bmp"), "ancien"}});
    f1.Txtedit.setVisible(false);
    // With no picture in dessin1, the save has nothing to write.
    f1.dessin1.clearPicture();
    // Answer 6 lets the question about the existing image.bmp go ahead, so the save gets as far as
    // writing before it fails; hence a question and then the error, two boxes in all.
    tp.msgs().answers = {6};

    QVERIFY(!runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("image.bmp"));
        d.enreg.click();
        verifySaveMode(d);
    }));

    QCOMPARE(tp.msgs().boxes.size(), 2);
    QCOMPARE(tp.msgs().boxes.last().text, QStringLiteral(" Erreur recommencer "));
    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\image.bmp")), QByteArray("ancien"));
}

void TestSave::successMessage_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");  // where the file lands
    QTest::addColumn<QString>("message");
    QTest::newRow("text, bare name") << true << QStringLiteral("notes.txt") << QStringLiteral("C:\\data\\notes.txt")
                                     << QStringLiteral(" Enregistrement Fichier texte : notes.txt éffectué \rdans dossier :C:\\data");
    // The message repeats the typed name as given, folder part included, and then always the
    // dialog's folder C:\data, even when the file lands elsewhere as in the full-path row.
    QTest::newRow("text, folder part") << true << QStringLiteral("sub\\notes.txt")
                                       << QStringLiteral("C:\\data\\sub\\notes.txt")
                                       << QStringLiteral(" Enregistrement Fichier texte : sub\\notes.txt éffectué \rdans dossier :C:\\data");
    QTest::newRow("picture, full path") << false << QStringLiteral("C:\\autre\\p.bmp") << QStringLiteral("C:\\autre\\p.bmp")
                                        << QStringLiteral(" Enregistrement Fichier image : C:\\autre\\p.bmp éffectué \rdans dossier :C:\\data");
}

void TestSave::successMessage()
{
    QFETCH(bool, text);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, message);
    TestProgram tp;
    // Folders the rows' typed names lead into; without them the saves could not succeed.
    tp.mkdir(QStringLiteral("C:\\data\\sub"));
    tp.mkdir(QStringLiteral("C:\\autre"));
    ql::Form1& f1 = startOn(tp);
    f1.dessin1.setPicture(solid(3, 3, Qt::green));
    if (text)
        showText(f1, QStringLiteral("abc"), ql::TextBox::Encoding::Utf8);
    else
        f1.Txtedit.setVisible(false);

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(typed);
        d.enreg.click();
    }));

    verifyOnlyMessage(tp, message);
    const QByteArray bytes = contents(tp, written);
    // Text rows write "abc" plus CR LF, picture rows a BMP.
    QVERIFY(text ? bytes == "abc\r\n" : bytes.startsWith("BM"));
}

void TestSave::overwriteQuestion_data()
{
    QTest::addColumn<QString>("existing");  // under C:\data
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");     // name in the question ("" = no question)
    QTest::addColumn<QString>("written");   // the file that a save without question writes
    // Only a name matching an existing entry exactly asks the question, and the question names
    // only the last part of the typed path, as in the folder-part and full-path rows showing
    // b.txt. A.TXT beside a.txt is saved as a file of its own.
    QTest::newRow("same name") << QStringLiteral("a.txt") << QStringLiteral("a.txt") << QStringLiteral("a.txt") << QString();
    QTest::newRow("other letter case") << QStringLiteral("a.txt") << QStringLiteral("A.TXT") << QString()
                                       << QStringLiteral("C:\\data\\A.TXT");
    QTest::newRow("nothing matches") << QStringLiteral("a.txt") << QStringLiteral("b.txt") << QString()
                                     << QStringLiteral("C:\\data\\b.txt");
    QTest::newRow("folder part") << QStringLiteral("sub\\b.txt") << QStringLiteral("sub\\b.txt") << QStringLiteral("b.txt")
                                 << QString();
    QTest::newRow("full path") << QStringLiteral("sub\\b.txt") << QStringLiteral("C:\\data\\sub\\b.txt")
                               << QStringLiteral("b.txt") << QString();
    QTest::newRow("hidden file") << QStringLiteral(".cache") << QStringLiteral(".cache") << QStringLiteral(".cache")
                                 << QString();
}

void TestSave::overwriteQuestion()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    TestProgram tp;
    // The existing file is written before the program starts, so it is already in the listing when
    // the save runs.
    tp.write(kData + u'\\' + existing, "ancien");
    ql::Form1& f1 = startOn(tp);
    showText(f1, QStringLiteral("nouveau"), ql::TextBox::Encoding::Utf8);
    // Answer 7, the answer that leaves a.txt alone in answerNoThenAnotherName, so every row that
    // asks keeps the existing file as it was.
    tp.msgs().answers = {7};

    const bool closed = runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(typed);
        d.enreg.click();
        if (!shown.isEmpty()) {
            // No: still in save mode with the name as typed, but the search button is back.
            QVERIFY(d.visible());
            QCOMPARE(d.SSTab1.tabCaption(0), QStringLiteral("Enregistrer sous"));
            QVERIFY(d.cadre.enabled());
            QVERIFY(d.cmdSearch.enabled());
            QCOMPARE(d.nom.text(), typed);
        }
    });

    // The existing file keeps its bytes in every row: either the answer refused the overwrite, or
    // no question was asked and the save wrote a different file.
    QCOMPARE(contents(tp, kData + u'\\' + existing), QByteArray("ancien"));
    if (shown.isEmpty()) {
        QVERIFY(closed);
        QCOMPARE(tp.msgs().boxes.size(), 1);
        QVERIFY(tp.msgs().boxes.first().text.startsWith(QStringLiteral(" Enregistrement Fichier texte : ")));
        QCOMPARE(contents(tp, written), QByteArray("nouveau\r\n"));
        return;
    }
    QVERIFY(!closed);
    QCOMPARE(tp.msgs().boxes.size(), 1);
    const auto& box = tp.msgs().boxes.first();
    QCOMPARE(box.text, QStringLiteral(" Ce fichier existe déja ! \r Vous allez ECRASER < ") + shown
                           + QStringLiteral(" >\n\r\n\r Voulez vous continuer ? "));
    // Style 276 and this title set the question apart from the style-0 error box with its empty
    // title.
    QCOMPARE(box.style, 276);
    QCOMPARE(box.title, QStringLiteral(" Enregistrement de fichier ?"));
}

void TestSave::answerYesOverwrites_data()
{
    QTest::addColumn<bool>("text");
    QTest::newRow("text") << true;
    QTest::newRow("picture") << false;
}

void TestSave::answerYesOverwrites()
{
    QFETCH(bool, text);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.bmp"), "ancien"}});
    f1.dessin1.setPicture(solid(5, 5, Qt::yellow));
    if (text)
        showText(f1, QStringLiteral("nouveau"), ql::TextBox::Encoding::Utf8);
    else
        f1.Txtedit.setVisible(false);
    // Answer 6 lets the question on a.bmp go ahead, so the save overwrites it.
    tp.msgs().answers = {6};

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("a.bmp"));
        d.enreg.click();
    }));

    // Two boxes: the question first, then the success report.
    QCOMPARE(tp.msgs().boxes.size(), 2);
    QCOMPARE(tp.msgs().boxes.first().style, 276);
    const QByteArray bytes = contents(tp, QStringLiteral("C:\\data\\a.bmp"));
    if (text)
        QCOMPARE(bytes, QByteArray("nouveau\r\n"));
    else
        QCOMPARE(ql::Pictures::load(tp.native(QStringLiteral("C:\\data\\a.bmp"))).size(), QSize(5, 5));
    verifyLeftSaveMode(tp.f2());
}

void TestSave::answerNoThenAnotherName()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.txt"), "ancien"}});
    showText(f1, QStringLiteral("nouveau"), ql::TextBox::Encoding::Utf8);
    // Only one answer is queued: the second name, b.txt, matches no existing file, so no second
    // question is asked.
    tp.msgs().answers = {7};

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("a.txt"));
        d.enreg.click();
        QVERIFY(d.visible());
        d.nom.setText(QStringLiteral("b.txt"));
        d.enreg.click();
    }));

    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\a.txt")), QByteArray("ancien"));
    QCOMPARE(contents(tp, QStringLiteral("C:\\data\\b.txt")), QByteArray("nouveau\r\n"));
    // The question about a.txt and the success report for b.txt.
    QCOMPARE(tp.msgs().boxes.size(), 2);
    verifyLeftSaveMode(tp.f2());
}

void TestSave::failedWriteKeepsTarget()
{
    TestProgram tp;
    // The old content includes bytes that are not valid UTF-8, so any rewrite of the target would
    // show as a change.
    const QByteArray old("contenu d'origine\r\n\xe9t\xe9\r\n");
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.txt"), old}, {QStringLiteral("b.txt"), "b"}});
    // The new text is longer than the part the hook writes, so a partly written file would differ
    // from both the old and the new content.
    showText(f1, QStringLiteral("nouveau texte bien plus long que l'ancien"), ql::TextBox::Encoding::Utf8);
    const auto before = snapshot(tp, kData);
    int faults = 0;
    // The write has started (part of the data is out) when the disk fails.
    tp.sys().fs.writeFault = [&](const QString& temp) {
        ++faults;
        QFile f(temp);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write("nouveau te");
        f.close();
        throw ql::PlatformError(ql::ErrPathFileAccess, temp);
    };
    // Answer 6 accepts overwriting a.txt, so the save reaches the write that fails.
    tp.msgs().answers = {6};

    const bool closed = runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("a.txt"));
        d.enreg.click();
        QVERIFY(d.visible());
        verifySaveMode(d);
        QCOMPARE(d.nom.text(), QStringLiteral("a.txt"));
    });

    QVERIFY(!closed);
    // Exactly one write attempt: the save does not try again after the failure.
    QCOMPARE(faults, 1);
    QCOMPARE(tp.msgs().boxes.size(), 2);
    QCOMPARE(tp.msgs().boxes.first().style, 276);
    QCOMPARE(tp.msgs().boxes.last().text, QStringLiteral(" Erreur recommencer "));
    QCOMPARE(tp.msgs().boxes.last().style, 0);
    QCOMPARE(tp.msgs().boxes.last().title, QString());
    // The target byte for byte as it was, and nothing left behind.
    QCOMPARE(snapshot(tp, kData), before);
}

void TestSave::endsSetTabInFront_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("front");
    QTest::newRow("cancel, first tab") << false << 0;
    QTest::newRow("cancel, second tab") << false << 1;
    QTest::newRow("save, first tab") << true << 0;
    QTest::newRow("save, second tab") << true << 1;
}

void TestSave::endsSetTabInFront()
{
    QFETCH(bool, save);
    QFETCH(int, front);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp);
    showText(f1, QStringLiteral("x"), ql::TextBox::Encoding::Utf8);
    ql::Form2& d = tp.f2();
    // A fresh dialog shows the caption without padding; once the dialog leaves save mode, the
    // front tab gets the padded form checked below.
    QCOMPARE(d.SSTab1.tabCaption(0), QStringLiteral("DISQUE"));

    QVERIFY(runSave(tp, [&](ql::Form2& dlg) {
        dlg.nom.setText(QStringLiteral("x.txt"));
        dlg.SSTab1.setTab(front);
        if (save)
            dlg.enreg_Click();
        else
            dlg.Command7_Click();
    }));

    // Whichever tab was in front when the dialog closed takes the padded caption and the other
    // gets its own back: with front 0, tab 1 reads Paramètres; with front 1, tab 0 reads
    // Enregistrer sous.
    QCOMPARE(d.SSTab1.tabCaption(front), QStringLiteral(" DISQUE "));
    QCOMPARE(d.SSTab1.tabCaption(1 - front), front == 0 ? QStringLiteral("Paramètres") : QStringLiteral("Enregistrer sous"));
    QVERIFY(!d.cadre.enabled());
    QVERIFY(d.cmdSearch.enabled());
    // The file exists only in the rows that saved.
    QCOMPARE(QFile::exists(tp.native(QStringLiteral("C:\\data\\x.txt"))), save);
}

void TestSave::enterPressesClose()
{
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("a.txt"), "a"}});
    showText(f1, QStringLiteral("texte"), ql::TextBox::Encoding::Utf8);
    const auto before = snapshot(tp, kData);

    const bool closed = runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("nouveau.txt"));
        d.nom.setFocus();
        // Return is typed into the name field itself, where a default button would otherwise take
        // it.
        QTest::keyClick(d.nom.line(), Qt::Key_Return);
    });

    // Return closes the dialog without saving: no box is shown and the folder is unchanged.
    QVERIFY2(closed, "Enter did not close the dialog");
    QVERIFY(tp.msgs().boxes.isEmpty());
    QCOMPARE(snapshot(tp, kData), before);
    // Still in save mode for the next showing.
    ql::Form2& d = tp.f2();
    QCOMPARE(d.SSTab1.tabCaption(0), QStringLiteral("Enregistrer sous"));
    QVERIFY(d.cadre.enabled());
    QVERIFY(!d.cmdSearch.enabled());
    // The typed name stays in nom along with the save state.
    QCOMPARE(d.nom.text(), QStringLiteral("nouveau.txt"));
}

// A scan runs while the save starts: a tick inside the dialog must not put another file's
// content under the proposed name. The scan stops first, as for the other commands.
void TestSave::scanStopsWhenSaveStarts_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("texts") << QStringLiteral(".txt");
    QTest::newRow("pictures") << QStringLiteral(".bmp");
}

void TestSave::scanStopsWhenSaveStarts()
{
    QFETCH(QString, ext);
    TestProgram tp;
    // This test starts through startForTicks rather than startOn, so the folder is made here.
    tp.mkdir(kData);
    const bool text = ext == u".txt";
    // Text rows get words, picture rows an 8×8 BMP of a different colour per file, so each file's
    // content is distinct and a swap would show in the snapshot.
    const auto content = [&](QColor c, const char* words) {
        if (text)
            return QByteArray(words);
        QByteArray bmp;
        QBuffer buf(&bmp);
        buf.open(QIODevice::WriteOnly);
        solid(8, 8, c).save(&buf, "BMP");
        return bmp;
    };
    tp.write(kData + QStringLiteral("\\a") + ext, content(Qt::red, "texte de a"));
    tp.write(kData + QStringLiteral("\\b") + ext, content(Qt::blue, "texte de b"));
    ql::Form1& f1 = qltest::startForTicks(tp, kData);
    // Command5_Click and one tick leave a's file selected, as checked next; a further tick in the
    // dialog could otherwise bring b's content into view under a's name.
    f1.Command5_Click();
    f1.Timer1_Timer();
    QCOMPARE(f1.Fichier1.fileName(), QStringLiteral("a") + ext);
    const auto before = snapshot(tp, kData);
    tp.msgs().boxes.clear();
    // Two answers 6 are queued so that any questions the save asks go ahead; even then no file may
    // change.
    tp.msgs().answers = {6, 6};

    // Whether the dialog closed is not checked: these rows only require that no file holds
    // another's content.
    runSave(tp, [&](ql::Form2& d) {
        // option1 is already 0 when the dialog's loop runs, before the tick inside it.
        QCOMPARE(f1.option1.value(), 0);
        f1.Timer1_Timer();  // a tick while the dialog waits
        d.enreg.click();
    });

    QCOMPARE(f1.option1.value(), 0);
    // After the save, no file is left selected in Fichier1.
    QCOMPARE(f1.Fichier1.fileName(), QString());
    // Whatever the dialog did, no file holds another's content.
    QCOMPARE(snapshot(tp, kData), before);
}

// The text view gives back what it shows: no-break spaces, line and paragraph separators, lone
// CRs and every other character stay as read; one typed character and the added CR LF are the
// only difference.
void TestSave::editedTextKeepsEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("atEnd");  // the character typed at the end, otherwise at the start
    QByteArray every;
    // All 256 byte values in order, read as Windows-1252 according to the row names.
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    QTest::newRow("every byte, Windows-1252, typed at the start") << every << false;
    QTest::newRow("every byte, Windows-1252, typed at the end") << every << true;
    const QByteArray french = QStringLiteral("Prix\u00a0: 12\u00a0\u20ac\rligne deux\r\rfin\u2028suite\u2029"
                                             "para\r\nmixte\nfin\u00a0!").toUtf8();
    QTest::newRow("UTF-8, no-break spaces and lone CRs, typed at the start") << french << false;
    QTest::newRow("UTF-8, no-break spaces and lone CRs, typed at the end") << french << true;
    // Worked example for atEnd: "un", a no-break space, "deux" and a lone CR become the same bytes
    // followed by Z and CR LF, with the CR kept before the Z.
    QTest::newRow("UTF-8 ending in a lone CR") << QByteArray("un\xc2\xa0" "deux\r") << true;
}

void TestSave::editedTextKeepsEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, atEnd);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp, {{QStringLiteral("source.txt"), bytes}});
    f1.Fichier1.setListIndex(indexOf(f1.Fichier1, QStringLiteral("source.txt")));
    QVERIFY2(f1.Txtedit.visible(), "the text was not shown");
    QPlainTextEdit* edit = f1.Txtedit.edit();
    edit->setFocus();
    // Ctrl+End moves the cursor to the end of the document; without it, the Z goes in at the
    // start, as the expected bytes show.
    if (atEnd)
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, 'Z');
    // Typing marks the view as modified, so the save writes the edited text.
    QVERIFY(f1.Txtedit.modified());
    tp.msgs().boxes.clear();

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("copie.txt"));
        d.enreg.click();
    }));

    // The same character is typed in both cases, and the only other addition is the trailing CR
    // LF.
    const QByteArray expected = atEnd ? bytes + "Z\r\n" : "Z" + bytes + "\r\n";
    const QByteArray written = contents(tp, QStringLiteral("C:\\data\\copie.txt"));
    // The sizes are compared first, so a lost or added character is reported as a length before
    // the full byte comparison.
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written, expected);
}

// The proposed name of a listed file is that entry of the folder whatever it reads like: the
// question names it and the save replaces it, never the file a path reading of it names.
void TestSave::listedNameSavesItsEntry_data()
{
    // Rows of raw names, each with a name column and a decoy column, built by the support code for
    // .txt files.
    qltest::awkwardNameRows(".txt");
}

void TestSave::listedNameSavesItsEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, decoy);
    TestProgram tp;
    tp.mkdir(kData);
    // The folder as raw encoded bytes with a trailing slash, so the raw names can be appended and
    // read back without being decoded.
    const QByteArray folder = ql::FileSystem::encodeName(tp.native(kData)) + '/';
    qltest::plantAwkward(tp.native(kData), {"", name, decoy}, "entrée", "leurre");
    ql::Form1& f1 = startOn(tp);
    // The decoded name is what the list shows, and so what the dialog proposes and the question
    // quotes.
    const QString shown = ql::FileSystem::decodeName(name);
    f1.Fichier1.setListIndex(indexOf(f1.Fichier1, shown));
    QCOMPARE(f1.Txtedit.text(), QStringLiteral("entrée"));
    f1.Txtedit.edit()->setFocus();
    // Typing Z marks the text as modified, so the save writes "Z" followed by the original text.
    QTest::keyClick(f1.Txtedit.edit(), 'Z');
    tp.msgs().boxes.clear();
    // Answer 6 lets the overwrite question on the entry go ahead.
    tp.msgs().answers = {6};

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        QCOMPARE(d.nom.text(), shown);
        d.enreg.click();
    }));

    QCOMPARE(tp.msgs().boxes.size(), 2);
    QCOMPARE(tp.msgs().boxes.first().style, 276);
    QVERIFY(tp.msgs().boxes.first().text.contains(QStringLiteral("< ") + shown + QStringLiteral(" >")));
    // The listed entry gets the edited text plus CR LF, read back by its raw name, while the decoy
    // keeps "leurre": the save went to the entry itself.
    QCOMPARE(qltest::nativeContents(folder + name), QByteArray("Zentrée\r\n"));
    // Rows with an empty decoy have nothing more to check.
    if (!decoy.isEmpty())
        QCOMPARE(qltest::nativeContents(folder + decoy), QByteArray("leurre"));
}

// A link planted at the name is replaced by the saved file, never written through, and a
// dangling one counts as an existing file for the question.
void TestSave::linkAtTheNameIsReplaced_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("text, link to a file") << true << false;
    QTest::newRow("text, dangling link") << true << true;
    QTest::newRow("picture, link to a file") << false << false;
    QTest::newRow("picture, dangling link") << false << true;
}

void TestSave::linkAtTheNameIsReplaced()
{
    QFETCH(bool, text);
    QFETCH(bool, dangling);
    TestProgram tp;
    ql::Form1& f1 = startOn(tp);
    // The link's target lies outside C:\data, so a write through the link would show up there.
    const QString victim = tp.native(QStringLiteral("C:\\victime.txt"));
    // In the dangling rows the target is never created, so the link points at nothing.
    if (!dangling)
        tp.write(QStringLiteral("C:\\victime.txt"), "victime");
    const QString link = tp.native(QStringLiteral("C:\\data\\cible"));
    QVERIFY(QFile::link(victim, link));
    if (text) {
        showText(f1, QStringLiteral("nouveau"), ql::TextBox::Encoding::Utf8);
    } else {
        f1.Txtedit.setVisible(false);
        f1.dessin1.setPicture(solid(6, 4, Qt::green));
    }
    // Answer 6 lets the question go ahead, so the link is replaced.
    tp.msgs().answers = {6};

    QVERIFY(runSave(tp, [&](ql::Form2& d) {
        d.nom.setText(QStringLiteral("cible"));
        d.enreg.click();
    }));

    QCOMPARE(tp.msgs().boxes.size(), 2);
    // The question is asked even for a dangling link, since the link itself exists as an entry
    // named cible.
    QCOMPARE(tp.msgs().boxes.first().text, QStringLiteral(" Ce fichier existe déja ! \r Vous allez ECRASER < cible >")
                                               + QStringLiteral("\n\r\n\r Voulez vous continuer ? "));
    // A dangling link's target is still absent afterwards, and an existing target keeps its bytes,
    // so nothing was written through the link.
    if (dangling)
        QVERIFY(!QFileInfo::exists(victim));
    else
        QCOMPARE(contents(tp, QStringLiteral("C:\\victime.txt")), QByteArray("victime"));
    const QFileInfo saved(link);
    // cible is now a regular file instead of a link, holding the saved content.
    QVERIFY(!saved.isSymLink());
    QVERIFY(saved.isFile());
    const QByteArray bytes = contents(tp, QStringLiteral("C:\\data\\cible"));
    QVERIFY(text ? bytes == "nouveau\r\n" : bytes.startsWith("BM"));
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
