// The control semantics every window relies on: which assignments raise which events, list
// indices, option groups, and the file, folder and drive lists over a temporary drive.
#include "platform/controls.h"
#include "platform/filesystem.h"
#include "platform/lists.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace ql;

namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int errorOf(const std::function<void()>& f)
{
    return resumeNext(f);
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cascades_data();
    void cascades();
    void listIndexBounds();
    void optionGroupsPerContainer();
    void optionUserClickOnSelected();
    void scrollBarRules();
    void comboBoxEvents();
    void fileListPatterns_data();
    void fileListPatterns();
    void fileListEvents();
    void fileListSkipsHiddenAndSpecial();
    void folderList();
    void folderListSeesNewFolders();
    void driveList();
    void userClickOnSelectedListEntry();
    void tabStrip();
    void textBoxKeepsBytes();
    void lineTextLaidOutWhenPainted();
};

// Each row: an assignment and how many events it must raise (0 when it must raise none).
void TestControls::cascades_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("expected");
    QTest::newRow("check box to another value") << "check-other" << 1;
    QTest::newRow("check box to its value") << "check-same" << 0;
    QTest::newRow("option true when false") << "option-true" << 1;
    QTest::newRow("option true when true") << "option-again" << 0;
    QTest::newRow("option false") << "option-false" << 0;
    QTest::newRow("scroll bar other value") << "scroll-other" << 1;
    QTest::newRow("scroll bar same value") << "scroll-same" << 0;
    QTest::newRow("scroll bar max below value") << "scroll-max-below" << 1;
    QTest::newRow("scroll bar max above value") << "scroll-max-above" << 0;
    QTest::newRow("list index") << "list-index" << 1;
    QTest::newRow("list index same") << "list-index-same" << 1;
    QTest::newRow("combo text") << "combo-text" << 1;
}

void TestControls::cascades()
{
    QFETCH(QString, what);
    QFETCH(int, expected);
    QWidget parent;
    int events = 0;
    const Handler count = [&] { ++events; };

    CheckBox cb;
    cb.place(&parent, 0, 0, 300, 300);
    OptionButton ob;
    ob.place(&parent, 0, 0, 300, 300);
    ScrollBar sb(Qt::Horizontal);
    sb.place(&parent, 0, 0, 3000, 300);
    sb.setMax(100);
    sb.setValue(50);
    ListBox lb;
    lb.place(&parent, 0, 0, 3000, 3000);
    lb.addItem(QStringLiteral("a"));
    lb.addItem(QStringLiteral("b"));
    lb.setListIndex(1);
    ComboBox combo;
    combo.place(&parent, 0, 0, 3000, 300);
    cb.onClick = ob.onClick = sb.onChange = lb.onClick = combo.onChange = count;
    if (what == "option-again" || what == "option-false") {
        ob.onClick = nullptr;
        ob.setValue(true);
        ob.onClick = count;
    }

    if (what == "check-other") cb.setValue(1);
    if (what == "check-same") cb.setValue(0);
    if (what == "option-true" || what == "option-again") ob.setValue(true);
    if (what == "option-false") ob.setValue(false);
    if (what == "scroll-other") sb.setValue(60);
    if (what == "scroll-same") sb.setValue(50);
    if (what == "scroll-max-below") {
        sb.setMax(20);
        QCOMPARE(sb.value(), 20);
    }
    if (what == "scroll-max-above") sb.setMax(80);
    if (what == "list-index") lb.setListIndex(0);
    if (what == "list-index-same") lb.setListIndex(1);
    if (what == "combo-text") combo.setText(QStringLiteral("*.bmp"));
    QCOMPARE(events, expected);
    if (what == "option-false")
        QVERIFY(!ob.value());
}

void TestControls::listIndexBounds()
{
    ListBox lb;
    lb.addItem(QStringLiteral("a"));
    lb.addItem(QStringLiteral("b"));
    int clicks = 0;
    lb.onClick = [&] { ++clicks; };
    QCOMPARE(errorOf([&] { lb.setListIndex(2); }), int(ErrInvalidProperty));
    QCOMPARE(errorOf([&] { lb.setListIndex(-2); }), int(ErrInvalidProperty));
    QCOMPARE(clicks, 0);
    lb.setListIndex(-1);
    QCOMPARE(lb.listIndex(), -1);
    QCOMPARE(lb.text(), QString());
    QCOMPARE(clicks, 1);

    // A full list refuses one more entry with "out of memory".
    lb.capacity = 2;
    QCOMPARE(errorOf([&] { lb.addItem(QStringLiteral("c")); }), int(ErrOutOfMemory));
    QCOMPARE(lb.listCount(), 2);
}

void TestControls::optionGroupsPerContainer()
{
    QWidget form;
    Frame f1, f2;
    f1.place(&form, 0, 0, 3000, 3000);
    f2.place(&form, 3000, 0, 3000, 3000);
    OptionButton a, b, c;
    a.place(f1, 0, 0, 1000, 300);
    b.place(f1, 0, 400, 1000, 300);
    c.place(f2, 0, 0, 1000, 300);
    a.setValue(true);
    c.setValue(true);
    QVERIFY(a.value() && c.value());
    int aClicks = 0;
    a.onClick = [&] { ++aClicks; };
    b.setValue(true);  // excludes a, in its own frame only
    QVERIFY(!a.value());
    QVERIFY(b.value());
    QVERIFY(c.value());
    QCOMPARE(aClicks, 0);  // being unselected raises nothing
    b.setValue(false);     // selects no other: the group may end with none
    QVERIFY(!a.value() && !b.value());
}

void TestControls::optionUserClickOnSelected()
{
    QWidget form;
    OptionButton a;
    a.place(&form, 0, 0, 1500, 300);
    form.show();
    int clicks = 0;
    a.onClick = [&] { ++clicks; };
    auto* rb = static_cast<QAbstractButton*>(a.widget());
    QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(5, rb->height() / 2));
    QVERIFY(a.value());
    QCOMPARE(clicks, 1);
    QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(5, rb->height() / 2));
    QVERIFY(a.value());
    QVERIFY(rb->isChecked());
    QCOMPARE(clicks, 2);
}

void TestControls::scrollBarRules()
{
    ScrollBar sb(Qt::Vertical);
    QCOMPARE(errorOf([&] { sb.setMax(32768); }), int(ErrOverflow));
    QCOMPARE(errorOf([&] { sb.setMax(-40000); }), int(ErrOverflow));
    QCOMPARE(errorOf([&] { sb.setLargeChange(0); }), int(ErrInvalidProperty));
    QCOMPARE(errorOf([&] { sb.setMax(32767); }), 0);
    QCOMPARE(errorOf([&] { sb.setValue(40000); }), int(ErrOverflow));
    sb.setMax(100);
    QCOMPARE(errorOf([&] { sb.setValue(101); }), int(ErrInvalidProperty));
    // A user's move raises Change too.
    int changes = 0;
    sb.onChange = [&] { ++changes; };
    sb.setSmallChange(10);
    sb.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(sb.value(), 10);
    QCOMPARE(changes, 1);

    // A bar given the whole range of a whole number holds a photo's width in twips.
    ScrollBar wide(Qt::Horizontal);
    wide.setRangeLimit(ScrollBar::kRangeWhole);
    QCOMPARE(errorOf([&] { wide.setMax(40800); }), 0);
    QCOMPARE(errorOf([&] { wide.setValue(40800); }), 0);
    QCOMPARE(wide.bar()->value(), 40800);
    QCOMPARE(errorOf([&] { wide.setMax(2147483648LL); }), int(ErrOverflow));
    QCOMPARE(wide.max(), 40800);
}

void TestControls::comboBoxEvents()
{
    ComboBox c;
    int changes = 0, clicks = 0, drops = 0;
    c.onChange = [&] { ++changes; };
    c.onClick = [&] { ++clicks; };
    c.onDropDown = [&] {
        ++drops;
        while (c.listCount() > 0)
            c.removeItem(0);
        c.addItem(QStringLiteral("*.bmp"));
        c.addItem(QStringLiteral("*.jpg"));
    };
    c.setText(QStringLiteral("typed"));
    QCOMPARE(changes, 1);
    c.dropDown();
    c.dropDown();
    QCOMPARE(drops, 2);
    QCOMPARE(c.listCount(), 2);
    QCOMPARE(c.text(), QStringLiteral("typed"));  // rebuilding the list keeps the text
    c.userChoose(1);
    QCOMPARE(c.text(), QStringLiteral("*.jpg"));
    QCOMPARE(clicks, 1);
    QCOMPARE(changes, 1);  // choosing raises Click, not Change
    c.userType(QStringLiteral("*.gi"));
    QCOMPARE(changes, 2);
}

void TestControls::fileListPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << "*.*" << QStringList{"a.BMP", "b.jpg", "c.txt", "Noext", "z.Bmp"};
    QTest::newRow("case-insensitive") << "*.bmp" << QStringList{"a.BMP", "z.Bmp"};
    QTest::newRow("group with label and blanks") << "(images) ;*.bmp ;*.jpg" << QStringList{"a.BMP", "b.jpg", "z.Bmp"};
    QTest::newRow("question mark") << "?.txt" << QStringList{"c.txt"};
    QTest::newRow("label alone") << "Choisir type dans la liste" << QStringList{};
}

void TestControls::fileListPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    for (const char* n : {"z.Bmp", "a.BMP", "b.jpg", "c.txt", "Noext"})
        touch(tmp.path() + "/d/" + n);
    FileSystem fs({{QLatin1Char('C'), tmp.path(), QString()}});
    FileListBox fl;
    fl.bind(fs);
    fl.setPath(QStringLiteral("C:\\d"));
    fl.setPattern(pattern);
    QStringList got;
    for (int i = 0; i < fl.listCount(); ++i)
        got << fl.list(i);
    QCOMPARE(got, expected);
}

void TestControls::fileListEvents()
{
    QTemporaryDir tmp;
    touch(tmp.path() + "/a/one.txt");
    touch(tmp.path() + "/a/two.txt");
    touch(tmp.path() + "/b/three.txt");
    FileSystem fs({{QLatin1Char('C'), tmp.path(), QString()}});
    FileListBox fl;
    fl.bind(fs);
    int pathChanges = 0, patternChanges = 0, clicks = 0;
    fl.onPathChange = [&] { ++pathChanges; };
    fl.onPatternChange = [&] { ++patternChanges; };
    fl.onClick = [&] { ++clicks; };
    fl.setPath(QStringLiteral("C:\\a"));
    QCOMPARE(pathChanges, 1);
    fl.setListIndex(1);
    QCOMPARE(clicks, 1);
    QCOMPARE(fl.fileName(), QStringLiteral("two.txt"));
    fl.setPath(QStringLiteral("C:\\a"));  // the same folder: nothing happens
    QCOMPARE(pathChanges, 1);
    QCOMPARE(fl.listIndex(), 1);
    fl.setPattern(QStringLiteral("*.txt"));  // re-listed, nothing selected
    QCOMPARE(patternChanges, 1);
    QCOMPARE(fl.listIndex(), -1);
    QCOMPARE(fl.fileName(), QString());
    fl.setPath(QStringLiteral("C:\\b"));
    QCOMPARE(pathChanges, 2);
    QCOMPARE(fl.listCount(), 1);
    QCOMPARE(errorOf([&] { fl.setPath(QStringLiteral("C:\\missing")); }), int(ErrPathNotFound));
    QCOMPARE(fl.path(), QStringLiteral("C:\\b"));
    // Refresh sees a file added just now (no stale listing).
    touch(tmp.path() + "/b/four.txt");
    fl.refresh();
    QCOMPARE(fl.listCount(), 2);
}

void TestControls::fileListSkipsHiddenAndSpecial()
{
    QTemporaryDir tmp;
    touch(tmp.path() + "/d/seen.txt");
    touch(tmp.path() + "/d/.hidden.txt");
    QDir().mkpath(tmp.path() + "/d/folder.txt");
    QVERIFY(QFile::link(tmp.path() + "/nowhere", tmp.path() + "/d/broken.txt"));
    FileSystem fs({{QLatin1Char('C'), tmp.path(), QString()}});
    FileListBox fl;
    fl.bind(fs);
    fl.setPath(QStringLiteral("C:\\d"));
    QCOMPARE(fl.listCount(), 1);
    QCOMPARE(fl.list(0), QStringLiteral("seen.txt"));
}

void TestControls::folderList()
{
    QTemporaryDir tmp;
    for (const char* n : {"top/beta", "top/Alpha", "top/gamma", "top/.dot"})
        QDir().mkpath(tmp.path() + "/" + n);
    FileSystem fs({{QLatin1Char('C'), tmp.path(), QString()}});
    DirListBox dl;
    dl.bind(fs);
    int changes = 0;
    dl.onChange = [&] { ++changes; };
    dl.setPath(QStringLiteral("C:\\top"));
    QCOMPARE(changes, 1);
    QCOMPARE(dl.listCount(), 3);
    QCOMPARE(dl.list(0), QStringLiteral("C:\\top\\Alpha"));
    QCOMPARE(dl.list(1), QStringLiteral("C:\\top\\beta"));
    QCOMPARE(dl.list(2), QStringLiteral("C:\\top\\gamma"));
    QCOMPARE(dl.list(-1), QStringLiteral("C:\\top"));
    QCOMPARE(dl.list(-2), QStringLiteral("C:\\"));
    QCOMPARE(dl.listIndex(), -1);
    dl.setListIndex(2);
    QCOMPARE(dl.path(), QStringLiteral("C:\\top"));  // highlighting opens nothing
    dl.setPath(dl.list(2));
    QCOMPARE(dl.listIndex(), -1);
    QCOMPARE(dl.path(), QStringLiteral("C:\\top\\gamma"));
    QCOMPARE(dl.listCount(), 0);
    dl.setPath(dl.path());  // set again: raises Change again
    QCOMPARE(changes, 3);
    dl.setPath(QStringLiteral("C:\\"));
    QCOMPARE(dl.list(-1), QStringLiteral("C:\\"));
    QCOMPARE(dl.list(0), QStringLiteral("C:\\top"));
    QCOMPARE(errorOf([&] { dl.setPath(QStringLiteral("C:\\nope")); }), int(ErrPathNotFound));
    QCOMPARE(dl.path(), QStringLiteral("C:\\"));
}

void TestControls::folderListSeesNewFolders()
{
    // Re-opening a folder is cheap, but never shows a listing older than the folder.
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/p/one");
    FileSystem fs({{QLatin1Char('C'), tmp.path(), QString()}});
    DirListBox dl;
    dl.bind(fs);
    dl.setPath(QStringLiteral("C:\\p"));
    QCOMPARE(dl.listCount(), 1);
    QDir().mkpath(tmp.path() + "/p/two");
    dl.setPath(QStringLiteral("C:\\p"));
    QCOMPARE(dl.listCount(), 2);
}

void TestControls::driveList()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/c");
    QDir().mkpath(tmp.path() + "/d");
    FileSystem fs({{QLatin1Char('C'), tmp.path() + "/c", QString()}, {QLatin1Char('D'), tmp.path() + "/d", QStringLiteral("CLE")}});
    DriveListBox drv;
    drv.bind(fs);
    QCOMPARE(drv.entries(), (QStringList{QStringLiteral("c:"), QStringLiteral("d: [CLE]")}));
    QCOMPARE(drv.drive(), QStringLiteral("c:"));
    int changes = 0;
    drv.onChange = [&] { ++changes; };
    drv.setDrive(QStringLiteral("D:\\anything"));
    QCOMPARE(drv.drive(), QStringLiteral("d: [CLE]"));
    drv.setDrive(QStringLiteral("d:"));
    QCOMPARE(changes, 2);
    drv.setDrive(QStringLiteral("x:"));  // shown as asked; changing to it is the handler's business
    QCOMPARE(drv.drive(), QStringLiteral("x:"));
}

void TestControls::userClickOnSelectedListEntry()
{
    QWidget form;
    ListBox lb;
    lb.place(&form, 0, 0, 3000, 3000);
    lb.addItem(QStringLiteral("a"));
    lb.addItem(QStringLiteral("b"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    int clicks = 0;
    lb.onClick = [&] { ++clicks; };
    auto* v = qobject_cast<QListView*>(lb.widget());
    QVERIFY(v);
    const QPoint p = v->visualRect(v->model()->index(1, 0)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(lb.listIndex(), 1);
    QCOMPARE(clicks, 1);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);  // the selected entry again
    QCOMPARE(clicks, 2);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Up);  // a keyboard move raises Click
    QCOMPARE(lb.listIndex(), 0);
    QCOMPARE(clicks, 3);
}

void TestControls::tabStrip()
{
    QWidget form;
    TabStrip t;
    t.place(&form, 0, 0, 6000, 4000);
    t.setTabs({QStringLiteral("DISQUE"), QStringLiteral("Paramètres")});
    QCOMPARE(t.tab(), 0);
    QVERIFY(!t.page(0)->isHidden());
    QVERIFY(t.page(1)->isHidden());
    t.setTab(1);
    QVERIFY(t.page(0)->isHidden());
    t.setTab(0);
    t.setCaption(QStringLiteral("Enregistrer sous"));
    QCOMPARE(t.tabCaption(0), QStringLiteral("Enregistrer sous"));
    QCOMPARE(t.tabCaption(1), QStringLiteral("Paramètres"));
    QCOMPARE(errorOf([&] { t.setTab(2); }), int(ErrInvalidProperty));
}

void TestControls::textBoxKeepsBytes()
{
    TextBox tb(true);
    const QString text = QStringLiteral("ligne 1\r\nligne 2\rfin\n");
    tb.setText(text);
    QCOMPARE(tb.text(), text);  // unchanged: exactly what was set
    tb.edit()->moveCursor(QTextCursor::End);
    tb.edit()->insertPlainText(QStringLiteral("+"));
    QVERIFY(tb.modified());
    QVERIFY(tb.text().endsWith(QStringLiteral("+")));
    QVERIFY(tb.text().contains(QStringLiteral("ligne 1\r\nligne 2")));
}

// A single-line box reads back what was set at once and raises Change at each assignment; its
// editor takes the text when the window paints (or the editor is used), once however many times
// the text was set meanwhile, and then shows exactly the last text; keys typed after an
// assignment edit the assigned text.
void TestControls::lineTextLaidOutWhenPainted()
{
    QWidget window;
    window.resize(400, 100);
    TextBox tb;
    tb.place(&window, 150, 150, 4500, 360);
    int changes = 0;
    tb.onChange = [&] { ++changes; };
    auto* editor = static_cast<QLineEdit*>(tb.widget());
    editor->setFocusPolicy(Qt::NoFocus);  // no blinking cursor in the pictures compared
    int laidOut = 0;
    QObject::connect(editor, &QLineEdit::textChanged, [&] { ++laidOut; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Under a window manager the window is then activated and its editor told so (any event to
    // the editor hands it the text): let that settle first.
    QTest::qWaitForWindowActive(&window, 1000);
    QTest::qWait(50);

    // Painting on its own: no one reads the box, yet the window shows the text.
    tb.setText(QStringLiteral("C:\\un"));
    QCOMPARE(tb.text(), QStringLiteral("C:\\un"));
    QTRY_COMPARE(editor->text(), QStringLiteral("C:\\un"));

    // Updates held, as a search holds them: every assignment reads back and raises Change, the
    // editor is not touched until the window paints, and then shows the last text.
    window.setUpdatesEnabled(false);
    laidOut = 0;
    changes = 0;
    for (int i = 0; i < 500; ++i) {
        const QString t = QStringLiteral("C:\\dossier\\%1").arg(i);
        tb.setText(t);
        QCOMPARE(tb.text(), t);
    }
    QCOMPARE(changes, 500);
    QCoreApplication::processEvents();
    QCOMPARE(laidOut, 0);
    QCOMPARE(editor->text(), QStringLiteral("C:\\un"));
    window.setUpdatesEnabled(true);
    window.repaint();
    QCOMPARE(laidOut, 1);
    QCOMPARE(editor->text(), QStringLiteral("C:\\dossier\\499"));
    QCOMPARE(editor->cursorPosition(), 0);

    // The pixels are those of an editor given the text directly.
    QLineEdit reference;
    reference.setParent(&window);
    reference.setGeometry(editor->geometry());
    reference.setPalette(editor->palette());
    reference.setFont(editor->font());
    reference.setText(QStringLiteral("C:\\dossier\\499"));
    reference.setCursorPosition(0);
    reference.setFocusPolicy(Qt::NoFocus);
    reference.show();
    tb.setText(QStringLiteral("C:\\dossier\\499"));
    QCOMPARE(editor->grab().toImage(), reference.grab().toImage());

    // Typed just after an assignment: the keys edit the assigned text, and raise Change.
    tb.setText(QStringLiteral("abc"));
    changes = 0;
    QTest::keyClick(editor, Qt::Key_X);
    QCOMPARE(tb.text(), QStringLiteral("xabc"));
    QCOMPARE(changes, 1);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
