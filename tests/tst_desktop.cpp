// The program on a real desktop (a window manager with a task bar, started by the test command):
// modal windows that keep the viewer from taking input, window states that follow the window
// manager's, true full screen above the panel, French standard buttons, and every window inside
// the screen at several scale factors. Input goes through the window system.
#include "support/fixture.h"
#include "support/modal.h"

#include "about/aide.h"
#include "platform/lists.h"
#include "platform/pictures.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListView>
#include <QScrollBar>
#include <QToolTip>
#include <QRadioButton>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

using qltest::ModalStep;
using qltest::TestProgram;

namespace {

const QString kData = QStringLiteral("C:\\data");

bool onX11() { return QGuiApplication::platformName() == u"xcb"; }

// The X tools, found before a test puts only its fake programs on PATH.
const QString kXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
const QString kXprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
const QString kXwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));

// A window manager runs on the display (the test command starts one).
bool underWindowManager()
{
    if (!onX11())
        return false;
    QProcess p;
    p.start(kXprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id");
}

#define REQUIRE_DESKTOP()                                                                          \
    do {                                                                                           \
        if (!underWindowManager() || kXdotool.isEmpty())                                           \
            QSKIP("needs an X display with a window manager (scripts/with-wm.sh under xvfb-run)"); \
    } while (0)

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A real click of the X pointer at a point of the screen (in device pixels). The pointer comes
// from a point beside it: a move to where it already is would never be reported as done.
void pointerClick(int x, int y)
{
    run(kXdotool, {QStringLiteral("mousemove"), QString::number(x + 3), QString::number(y + 3), QStringLiteral("mousemove"),
                   QStringLiteral("--sync"), QString::number(x), QString::number(y), QStringLiteral("sleep"),
                   QStringLiteral("0.1"), QStringLiteral("click"), QStringLiteral("1")});
}

// How a click reaches the program: through Qt's window-system layer on the window, or as a real
// pointer event of the X server.
enum class Input { Window, Pointer };

// Clicks the middle of a control the way `how` says. For the X pointer the spot must show that
// control: a window of the program lying over it is moved aside first.
void clickOn(QWidget* target, Input how)
{
    const QPoint local = target->rect().center();
    if (how == Input::Window) {
        QWindow* win = target->window()->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, target->mapTo(target->window(), local));
        return;
    }
    const QPoint global = target->mapToGlobal(local);
    QWidget* over = QApplication::topLevelAt(global);
    if (over && over != target->window()) {
        over->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        QTest::qWait(300);
    }
    const qreal dpr = target->devicePixelRatioF();
    pointerClick(qRound(global.x() * dpr), qRound(global.y() * dpr));
    QTest::qWait(300);
}

// Restores a minimised window from the task bar: a click on the first button of the window
// manager's task list (the program's one window there).
void restoreFromTaskBar()
{
    const QString tree = run(kXwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
    // A line such as:  0x2000a5 "TaskPane": ()  991x25+260+1  +260+999
    static const QRegularExpression pane(QStringLiteral("\"TaskPane\".*\\s(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    const QRegularExpressionMatch m = pane.match(tree);
    QVERIFY2(m.hasMatch(), qPrintable(tree.left(2000)));
    const int x = m.captured(3).toInt() + 20, y = m.captured(4).toInt() + m.captured(2).toInt() / 2;
    pointerClick(x, y);
}

// What the window manager knows of a window: whether it manages it (WM_STATE), its kind and its
// state hints.
QString windowType(QWidget* w)
{
    return run(kXprop, {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_STATE"),
                        QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE")});
}

int visibleAboutBoxes()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("À propos de Quelmar"))
            ++n;
    }
    return n;
}

int visibleMessageBoxes()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMessageBox*>(w))
            ++n;
    }
    return n;
}

// Saves a picture of the whole screen when QUELMAR_SCREENSHOTS names a folder.
void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("QUELMAR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

void bmp(TestProgram& tp, const QString& name, int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    tp.mkdir(kData);
    ql::Pictures::saveBmp(img, tp.native(kData + QLatin1Char('\\') + name));
}

void selectFile(ql::Form1& f, const QString& name)
{
    const int i = qltest::indexOf(f.Fichier1, name);
    QVERIFY2(i >= 0, qPrintable(name));
    f.Fichier1.setListIndex(i);
}

// The whole window, frame included, lies inside the screen's available area.
bool inside(const QWidget* w, QString* why)
{
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    if (area.contains(frame))
        return true;
    *why = QStringLiteral("%1: frame %2,%3 %4x%5 outside %6,%7 %8x%9")
               .arg(w->windowTitle())
               .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
               .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    return false;
}

} // namespace

class TstDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modalWindowKeepsViewerStill_data();
    void modalWindowKeepsViewerStill();
    void aboutBoxShownOnce();
    void minimiseRestoreThenOpen_data();
    void minimiseRestoreThenOpen();
    void fullScreenAbovePanel();
    void questionButtonsInFrench_data();
    void questionButtonsInFrench();
    void windowsInsideScreen_data();
    void windowsInsideScreen();
    void placementAtThisScale();
    void movedDialogStaysWhereLeft();
    void captionsFit();
    void waitingFrameCoversTheLists();
    void longResultKeepsItsFileName();
    void shortenedPath_data();
    void shortenedPath();
};

// ---------------------------------------------------------------- modality

void TstDesktop::modalWindowKeepsViewerStill_data()
{
    QTest::addColumn<QString>("modal");
    QTest::addColumn<Input>("how");
    for (const char* modal : {"dialog", "about", "message"}) {
        QTest::addRow("%s, Qt window input", modal) << QString::fromLatin1(modal) << Input::Window;
        QTest::addRow("%s, X pointer", modal) << QString::fromLatin1(modal) << Input::Pointer;
    }
}

// While the dialog, the about box or a message box is up, clicks on the viewer's ".?.",
// selection and "Info format" buttons do nothing.
void TstDesktop::modalWindowKeepsViewerStill()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, modal);
    QFETCH(Input, how);
    const bool realBoxes = modal == u"message";
    TestProgram tp(0, true, realBoxes);
    tp.fakes.isolate();
    tp.write(kData + QStringLiteral("\\a.txt"), "texte");
    ql::Form1& v = tp.start();
    tp.browse(kData);
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    ql::Form2& d = tp.f2();
    QString statusBefore, statusAfter;

    bool dialogVisible = false, aboutExists = false;
    int messageBoxes = -1, recorded = -1, aboutBoxes = -1;
    // Clicks the viewer, notes what happened, then closes the modal window (no check may end the
    // step before that, or the loop would never end).
    auto clickTheViewer = [&](const std::function<void()>& close) {
        if (modal == u"dialog" && how == Input::Window)
            screenshot(QStringLiteral("shot-dialog-over-viewer.png"));
        statusBefore = v.Text1.text();
        for (ql::CommandButton* b : {&v.pub, &v.Command1, &v.Commande5})
            clickOn(b->widget(), how);
        dialogVisible = d.visible();
        aboutExists = tp.program().about() != nullptr;
        aboutBoxes = visibleAboutBoxes();
        messageBoxes = visibleMessageBoxes();
        recorded = realBoxes ? 0 : int(tp.msgs().boxes.size());
        statusAfter = v.Text1.text();
        close();
    };

    std::unique_ptr<ModalStep> step;
    ql::CommandButton* opener = nullptr;
    if (modal == u"dialog") {
        step = std::make_unique<ModalStep>(d, [&](ql::Form& f) { clickTheViewer([&f] { f.hide(); }); });
        opener = &v.Command1;
    } else if (modal == u"about") {
        step = std::make_unique<ModalStep>(qltest::aboutBoxOf(tp.program()),
                                           [&](ql::Form& f) { clickTheViewer([&f] { f.widget()->close(); }); });
        opener = &v.pub;
    } else {
        step = std::make_unique<ModalStep>(qltest::messageBoxUp(), [&](QWidget* box) { clickTheViewer([box] { box->close(); }); });
        opener = &v.Commande5;
    }
    clickOn(opener->widget(), how);
    QTRY_VERIFY(step->ran());
    QVERIFY(!step->timedOut());

    // Nothing of the viewer ran: no dialog, no about box over the modal one, no message box.
    QCOMPARE(dialogVisible, modal == u"dialog");
    QCOMPARE(aboutBoxes, modal == u"about" ? 1 : 0);
    QCOMPARE(aboutExists, modal == u"about");
    QCOMPARE(messageBoxes, modal == u"message" ? 1 : 0);
    QCOMPARE(recorded, 0);
    QCOMPARE(statusAfter, statusBefore);
    // Closed: the viewer takes input again.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!d.visible());
    QVERIFY(tp.program().about() == nullptr);
}

// ".?." twice opens one box: the second click is refused by the modal box, and a second showing
// asked while the box runs its loop neither replaces nor destroys it.
void TstDesktop::aboutBoxShownOnce()
{
    REQUIRE_DESKTOP();
    TestProgram tp;
    ql::Form1& v = tp.start();
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    ql::Form* first = nullptr;
    ql::Form* afterClick = nullptr;
    ql::Form* afterSecondShowing = nullptr;
    bool stillRunning = false;
    int boxes = 0;
    ModalStep user(qltest::aboutBoxOf(tp.program()), [&](ql::Form& box) {
        first = &box;
        clickOn(v.pub.widget(), Input::Pointer);
        afterClick = tp.program().about();
        tp.program().showAbout();
        afterSecondShowing = tp.program().about();
        stillRunning = box.inModalLoop() && box.visible();
        boxes = visibleAboutBoxes();
        QTest::mouseClick(dynamic_cast<ql::aide&>(box).cmdOK.widget(), Qt::LeftButton);
    });
    clickOn(v.pub.widget(), Input::Pointer);
    QTRY_VERIFY(user.ran());
    QVERIFY(first);
    QCOMPARE(afterClick, first);
    QCOMPARE(afterSecondShowing, first);
    QVERIFY(stillRunning);
    QCOMPARE(boxes, 1);
    QTRY_VERIFY(tp.program().about() == nullptr);
    QCOMPARE(visibleAboutBoxes(), 0);
}

// ---------------------------------------------------------------- window state

void TstDesktop::minimiseRestoreThenOpen_data()
{
    QTest::addColumn<QString>("minimisedBy");
    QTest::addColumn<QString>("then");
    QTest::newRow("'-', then a text") << "-" << "text";
    QTest::newRow(".wav without a player, then a text") << "wav" << "text";
    QTest::newRow("'-', then full screen") << "-" << "full screen";
    QTest::newRow(".wav, then an empty text") << "wav" << "empty text";
}

// Minimised by the program, restored through the window manager, then a file opened: the window
// is normal and shows it; three times. A minimised window always has its task bar entry.
void TstDesktop::minimiseRestoreThenOpen()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, minimisedBy);
    QFETCH(QString, then);
    TestProgram tp;
    tp.fakes.isolate();  // no media player: a .wav minimises, then fails
    tp.write(kData + QStringLiteral("\\lu.txt"), "bonjour");
    tp.write(kData + QStringLiteral("\\vide.txt"), "");
    tp.write(kData + QStringLiteral("\\son.wav"), "RIFF");
    bmp(tp, QStringLiteral("image.bmp"), 40, 30, QColor(200, 40, 40));
    ql::Form1& v = tp.start();
    tp.browse(kData);
    tp.f2().erreurcoche.setValue(1);
    QWidget* w = v.widget();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect place = w->geometry();

    for (int cycle = 0; cycle < 3; ++cycle) {
        if (minimisedBy == u"-")
            clickOn(v.Command4.widget(), Input::Window);
        else
            selectFile(v, QStringLiteral("son.wav"));
        QVERIFY2(qltest::waitForState(w, Qt::WindowMinimized), qPrintable(QString::number(cycle)));
        QCOMPARE(v.windowState(), 1);
        // Managed and iconic, with a task bar entry (not a utility window, no hint to skip it).
        const QString type = windowType(w);
        QVERIFY2(type.contains(QStringLiteral("window state: Iconic")) && !type.contains(QStringLiteral("UTILITY"))
                     && !type.contains(QStringLiteral("SKIP_TASKBAR")),
                 qPrintable(type));

        restoreFromTaskBar();
        QVERIFY2(qltest::waitForState(w, Qt::WindowNoState), qPrintable(QString::number(cycle)));
        QCOMPARE(v.windowState(), 0);
        QVERIFY(qltest::exposed(w));
        // Restored, it keeps out of the task bar again.
        QTRY_VERIFY2(windowType(w).contains(QStringLiteral("SKIP_TASKBAR")), qPrintable(windowType(w)));

        if (then == u"full screen") {
            selectFile(v, QStringLiteral("image.bmp"));
            clickOn(v.Commande4.widget(), Input::Window);
            QVERIFY(qltest::waitForState(w, Qt::WindowFullScreen));
            QCOMPARE(v.windowState(), 2);
            QTRY_COMPARE(w->geometry(), w->screen()->geometry());
            clickOn(v.picture2.widget(), Input::Window);
        } else {
            selectFile(v, then == u"text" ? QStringLiteral("lu.txt") : QStringLiteral("vide.txt"));
        }
        // Nothing minimises it behind the test's back.
        QVERIFY(qltest::waitForState(w, Qt::WindowNoState));
        QTest::qWait(300);
        QCOMPARE(v.windowState(), 0);
        QVERIFY(!w->isMinimized());
        QVERIFY2(qltest::exposed(w), qPrintable(QString::number(cycle)));
        QTRY_COMPARE(w->geometry(), place);
        if (then == u"text")
            QCOMPARE(v.Txtedit.text(), QStringLiteral("bonjour"));
    }
}

// ---------------------------------------------------------------- full screen

void TstDesktop::fullScreenAbovePanel()
{
    REQUIRE_DESKTOP();
    TestProgram tp;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(area != screen, "the window manager's panel takes part of the screen");
    bmp(tp, QStringLiteral("grande.bmp"), screen.width() + 300, screen.height() + 200, QColor(210, 60, 160));
    ql::Form1& v = tp.start();
    tp.browse(kData);
    QWidget* w = v.widget();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect place = w->geometry();
    selectFile(v, QStringLiteral("grande.bmp"));

    clickOn(v.Commande4.widget(), Input::Window);
    QVERIFY(qltest::waitForState(w, Qt::WindowFullScreen));
    QCOMPARE(v.windowState(), 2);
    QTRY_COMPARE(w->geometry(), screen);
    QVERIFY(v.HScroll1.widget()->isVisible());
    screenshot(QStringLiteral("shot-fullscreen-large-picture.png"));

    // Where the panel lies, the screen shows the viewer: its horizontal scroll bar and picture.
    const QRect panel(area.left(), area.bottom() + 1, area.width(), screen.bottom() - area.bottom());
    QTest::qWait(300);
    const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QImage own = w->grab().toImage();
    const qreal dpr = w->devicePixelRatioF();
    int same = 0, total = 0;
    for (int y = panel.top(); y <= panel.bottom(); y += 2) {
        for (int x = panel.left(); x <= panel.right(); x += 4) {
            ++total;
            const QRgb a = onScreen.pixel(qRound(x * dpr), qRound(y * dpr));
            const QRgb b = own.pixel(qRound(x * dpr), qRound(y * dpr));
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 24)
                ++same;
        }
    }
    QVERIFY2(same * 10 >= total * 9, qPrintable(QStringLiteral("%1 of %2 points").arg(same).arg(total)));

    // A click on the picture brings back the fixed size and place.
    clickOn(v.picture2.widget(), Input::Window);
    QVERIFY(qltest::waitForState(w, Qt::WindowNoState));
    QCOMPARE(v.windowState(), 0);
    QTRY_COMPARE(w->geometry(), place);
    QCOMPARE(w->size(), QSize(ql::toPx(6795), ql::toPx(6525)));

    // Full screen taken away by the window manager itself (its own restore): the window comes
    // back to its fixed size and place too, never left screen-sized over the panel.
    clickOn(v.Commande4.widget(), Input::Window);
    QVERIFY(qltest::waitForState(w, Qt::WindowFullScreen));
    QTRY_COMPARE(w->geometry(), screen);
    w->windowHandle()->showNormal();
    QVERIFY(qltest::waitForState(w, Qt::WindowNoState));
    QTRY_COMPARE(w->geometry(), place);
    QCOMPARE(w->size(), QSize(ql::toPx(6795), ql::toPx(6525)));
}

// ---------------------------------------------------------------- Qt's own texts

void TstDesktop::questionButtonsInFrench_data()
{
    QTest::addColumn<bool>("viewerMinimised");
    QTest::newRow("over the viewer") << false;
    QTest::newRow("viewer minimised") << true;
}

// The delete and overwrite questions read "Oui" / "Non" whatever the desktop's language, and a
// box is never hidden with a minimised viewer.
void TstDesktop::questionButtonsInFrench()
{
    REQUIRE_DESKTOP();
    QFETCH(bool, viewerMinimised);
    TestProgram tp(0, true, true);
    ql::Form1& v = tp.start();
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    if (viewerMinimised) {
        v.Command4_Click();
        QVERIFY(qltest::waitForState(v.widget(), Qt::WindowMinimized));
    }
    QStringList texts;
    ModalStep user(qltest::messageBoxUp(), [&](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            texts.append(b->text().remove(u'&'));
            if (box->buttonRole(b) == QMessageBox::NoRole)
                no = b;
        }
        if (no)
            QTest::mouseClick(no, Qt::LeftButton);
        else
            box->close();
    });
    const int answer = tp.sys().msgBox(QStringLiteral("Attention  Vous allez SUPPRIMER :\ra.txt"), 276,
                                       QStringLiteral(" Suppréssion Fichier ?"));
    QVERIFY(user.ran());
    QVERIFY(!user.timedOut());
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("Non"), QStringLiteral("Oui")}));
    QCOMPARE(answer, 7);
}

// ---------------------------------------------------------------- scaled screens

void TstDesktop::windowsInsideScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("screen");
    QTest::newRow("scale 1") << "1" << "";
    QTest::newRow("scale 1.5") << "1.5" << "";
    QTest::newRow("scale 2") << "2" << "";
    QTest::newRow("1024x768") << "1" << "1024x768x24";
}

// Each case runs this suite's placementAtThisScale in a program of its own, started at that
// scale factor (and on a screen of that size under its own window manager).
void TstDesktop::windowsInsideScreen()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, scale);
    QFETCH(QString, screen);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELMAR_PLACEMENT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    if (scale == u"2" && !qEnvironmentVariable("QUELMAR_SCREENSHOTS").isEmpty())
        env.insert(QStringLiteral("QUELMAR_SCREENSHOT_NAME"), QStringLiteral("shot-viewer-scale2.png"));
    const QString self = QCoreApplication::applicationFilePath();
    QString program = self;
    QStringList args{QStringLiteral("placementAtThisScale")};
    if (!screen.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (program.isEmpty())
            QSKIP("xvfb-run is not installed");
        env.remove(QStringLiteral("DISPLAY"));
        // The source tree holds the test data folder (tests/data) and the scripts.
        QString withWm = QStringLiteral(QUELMAR_TEST_DATA);
        withWm.chop(int(qstrlen("/tests/data")));
        withWm += QStringLiteral("/scripts/with-wm.sh");
        args = QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen, withWm, self} + args;
    }
    // A display of its own may be taken by another X server starting at the same moment (the
    // desktop then never comes up): that attempt is made again.
    QProcess child;
    QString out;
    for (int attempt = 0; attempt < 3; ++attempt) {
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, args);
        QVERIFY(child.waitForFinished(120000));
        out = QString::fromUtf8(child.readAll());
        if (!out.contains(QStringLiteral("with-wm.sh: the window manager did not start")))
            break;
    }
    QVERIFY2(child.exitCode() == 0 && out.contains(QStringLiteral("PASS   : TstDesktop::placementAtThisScale")), qPrintable(out));
}

// Run by windowsInsideScreen in a child program: the viewer, the dialog, the about box and a
// message box each lie inside the available screen area.
void TstDesktop::placementAtThisScale()
{
    if (qEnvironmentVariable("QUELMAR_PLACEMENT_CHILD") != u"1")
        QSKIP("run by windowsInsideScreen at each scale factor");
    REQUIRE_DESKTOP();
    TestProgram tp(0, true, true);
    ql::Form1& v = tp.start();
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    QTest::qWait(300);
    QString why;
    QVERIFY2(inside(v.widget(), &why), qPrintable(why));
    const QString shot = qEnvironmentVariable("QUELMAR_SCREENSHOT_NAME");
    if (!shot.isEmpty())
        screenshot(shot);

    auto check = [&](QWidget* w) {
        QTest::qWait(400);  // the window manager's frame is known once the window is mapped
        if (!inside(w, &why))
            QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        w->close();
    };
    {
        ModalStep dialog(tp.f2(), [&](ql::Form& f) { check(f.widget()); });
        v.Command1.click();
        QVERIFY(dialog.ran());
    }
    {
        ModalStep about(qltest::aboutBoxOf(tp.program()), [&](ql::Form& f) { check(f.widget()); });
        v.pub.click();
        QVERIFY(about.ran());
    }
    {
        ModalStep box(qltest::messageBoxUp(), check);
        v.Commande5.click();
        QVERIFY(box.ran());
    }
}

// The dialog dragged by its title bar (through the window manager) comes back where it was left
// when it is shown again.
void TstDesktop::movedDialogStaysWhereLeft()
{
    REQUIRE_DESKTOP();
    TestProgram tp;
    ql::Form1& v = tp.start();
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    QWidget* d = tp.f2().widget();
    QPoint described, moved, again;
    {
        ModalStep drag(tp.f2(), [&](ql::Form& f) {
            QTest::qWait(300);  // the frame is known
            described = d->pos();
            const QRect frame = d->frameGeometry();
            const int x = frame.left() + 80, y = frame.top() + (d->geometry().top() - frame.top()) / 2;
            // A drag at a pace the window manager follows even on a loaded machine.
            const QString sleep = QStringLiteral("sleep"), pause = QStringLiteral("0.2");
            run(kXdotool, {QStringLiteral("mousemove"), QString::number(x + 3), QString::number(y), QStringLiteral("mousemove"),
                           QStringLiteral("--sync"), QString::number(x), QString::number(y), sleep, pause,
                           QStringLiteral("mousedown"), QStringLiteral("1"), sleep, pause, QStringLiteral("mousemove"),
                           QStringLiteral("--sync"), QString::number(x + 60), QString::number(y + 40), sleep, pause,
                           QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x + 120),
                           QString::number(y + 80), sleep, pause, QStringLiteral("mouseup"), QStringLiteral("1")});
            QTest::qWaitFor([&] { return d->pos() != described; }, 3000);
            QTest::qWait(200);
            moved = d->pos();
            f.hide();
        });
        v.Command1.click();
        QVERIFY(drag.ran());
    }
    QVERIFY2(moved != described, "the window manager moved the dialog");
    // Shown again once the window manager has let it go, as a user's next click would.
    QTRY_VERIFY(!windowType(d).contains(QStringLiteral("window state: Normal")));
    QTest::qWait(200);
    {
        ModalStep look(tp.f2(), [&](ql::Form& f) {
            QTest::qWait(300);
            again = d->pos();
            f.hide();
        });
        v.Command1.click();
        QVERIFY(look.ran());
    }
    QCOMPARE(again, moved);
}

// Every caption of a check box or an option button, on the three windows, is shown whole in
// the control's width at the program's fonts.
void TstDesktop::captionsFit()
{
    TestProgram tp;
    ql::Form1& v = tp.start();
    QStringList cut;
    // A check box no wider than its box shows no caption, as designed.
    const int boxOnly = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    ModalStep about(qltest::aboutBoxOf(tp.program()), [&](ql::Form& box) {
        for (QWidget* root : {v.widget(), tp.f2().widget(), box.widget()}) {
            for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
                if ((qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) && !b->text().isEmpty()
                    && b->width() > boxOnly && b->sizeHint().width() > b->width())
                    cut.append(QStringLiteral("%1 (%2 < %3)").arg(b->text()).arg(b->width()).arg(b->sizeHint().width()));
            }
        }
        box.hide();
    });
    tp.program().showAbout();
    QVERIFY(about.ran());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

// The search's waiting frame, shown, hides the drive box, the folder list and the type box it
// lies over: the dialog looks the same with them and without them.
void TstDesktop::waitingFrameCoversTheLists()
{
    TestProgram tp;
    tp.mkdir(QStringLiteral("C:\\un"));
    tp.mkdir(QStringLiteral("C:\\deux"));
    ql::Form2& d = tp.f2();
    d.répertoire1.setPath(QStringLiteral("C:\\"));
    d.Frame1.setVisible(true);
    QWidget* page = d.Frame1.widget()->parentWidget();
    const QRect area = d.Frame1.widget()->geometry();
    const QImage covered = page->grab(area).toImage();
    for (ql::Control* c : std::initializer_list<ql::Control*>{&d.lecteur1, &d.répertoire1, &d.ListeModifiable1})
        c->widget()->hide();
    const QImage bare = page->grab(area).toImage();
    QCOMPARE(covered, bare);
}

// A search result wider than the list is cut in its middle: the file name stays in sight, with
// no sideways scrolling, and the whole path shows as the row's tooltip.
void TstDesktop::longResultKeepsItsFileName()
{
    TestProgram tp;
    ql::Form1& v = tp.start();
    QVERIFY(QTest::qWaitForWindowExposed(v.widget()));
    const QString path = QStringLiteral("C:\\home\\utilisateur\\Documents\\Photographies\\vacances en Bretagne 2024\\")
                         + QStringLiteral("journée à la plage\\chateau_de_sable.bmp");
    v.image2.setVisible(true);
    v.lstFoundFiles.addItem(QStringLiteral("C:\\court.txt"));
    v.lstFoundFiles.addItem(path);
    auto* list = qobject_cast<QListView*>(v.lstFoundFiles.widget());
    QVERIFY(list);
    QTest::qWait(100);
    const QModelIndex row = list->model()->index(1, 0);
    QVERIFY(row.isValid());
    const QRect rect = list->visualRect(row);
    QVERIFY2(rect.width() <= list->viewport()->width(), qPrintable(QString::number(rect.width())));
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    // What the row shows is drawn from the path shortened to the row: the name's letters are
    // on screen. The row painted alone matches a row painted with the shortened text.
    const QImage drawn = list->viewport()->grab(rect).toImage();
    const QString shown = ql::shortenedPath(path, list->fontMetrics(), rect.width() - 4);
    QVERIFY2(shown.endsWith(QStringLiteral("\\chateau_de_sable.bmp")) && shown.contains(QChar(0x2026)), qPrintable(shown));
    v.lstFoundFiles.removeItem(1);
    v.lstFoundFiles.addItem(shown);
    QTest::qWait(50);
    QCOMPARE(list->viewport()->grab(rect).toImage(), drawn);
    v.lstFoundFiles.removeItem(1);
    v.lstFoundFiles.addItem(path);
    QTest::qWait(50);

    QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), path);
}

void TstDesktop::shortenedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("widthInChars");  // the width, in widths of "x"
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");
    QTest::newRow("fits") << "C:\\a\\b.txt" << 40 << "C:\\a\\b.txt" << "C:\\a\\b.txt";
    QTest::newRow("long folders") << "C:\\un dossier tres long\\et un autre encore\\fichier.txt" << 30 << "C:\\un"
                                  << "\\fichier.txt";
    QTest::newRow("name alone too long") << "C:\\d\\un nom de fichier vraiment beaucoup trop long.txt" << 15
                                         << QString(QChar(0x2026)) << "long.txt";
    QTest::newRow("no folder") << "un nom de fichier vraiment beaucoup trop long.txt" << 15 << QString(QChar(0x2026))
                               << "long.txt";
}

// A path made to fit: never wider than asked, the name whole while it fits on its own.
void TstDesktop::shortenedPath()
{
    QFETCH(QString, path);
    QFETCH(int, widthInChars);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    const QFontMetrics fm(QApplication::font());
    const int width = widthInChars * fm.horizontalAdvance(u'x');
    const QString shown = ql::shortenedPath(path, fm, width);
    QVERIFY2(fm.horizontalAdvance(shown) <= width, qPrintable(shown));
    QVERIFY2(shown.startsWith(starts) && shown.endsWith(ends), qPrintable(shown));
}

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
