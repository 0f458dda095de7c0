// The full-screen view: centring, scroll bars and their ranges, zoom, leaving it, and its use
// by the scan. Pictures are made at sizes relative to the screen, whatever its size.
#include "support/fixture.h"
#include "support/modal.h"
#include "support/peak_memory.h"

#include "platform/pictures.h"
#include "platform/twips.h"

#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using qltest::TestProgram;
using qltest::startForTicks;

namespace {

// Folder the test program reads. Every picture helper writes into it, and startForTicks opens it.
const QString kData = QStringLiteral("C:\\data");
// Message text expected when the full-screen button runs with nothing selected. It is compared
// exactly, with its leading and trailing spaces.
const QString kNoSelection = QStringLiteral(" Erreur / Pas de fichier sélectionné ");
// Four distinct solid colours, indexed by file number, so a test uses at most four files with
// them.
const QColor kColours[] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 200, 40)};

// Screen size in both units. The pixel values come from the twip values at fifteen twips per
// pixel.
struct Screen {
    double W = 0, H = 0;  // twips
    int w = 0, h = 0;     // pixels
};

// Reads the size through the program's own system object, so pictures are sized against the screen
// the program lays out on. Example: 28800 by 16200 twips gives 1920 by 1080 pixels. The int cast
// drops any remainder.
Screen screenOf(TestProgram& tp)
{
    Screen s;
    s.W = tp.sys().screenWidth();
    s.H = tp.sys().screenHeight();
    s.w = int(s.W / 15);
    s.h = int(s.H / 15);
    return s;
}

void solidBmp(TestProgram& tp, const QString& name, int w, int h, const QColor& c)
{
    // RGB32 has no alpha channel, so colours read back from the loaded picture compare exactly
    // with the fill.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    // The folder is made before every save, so the helpers can be called in any order.
    tp.mkdir(kData);
    // native() maps the Windows-style path to where the test program keeps its files before the
    // BMP is written.
    ql::Pictures::saveBmp(img, tp.native(kData + QLatin1Char('\\') + name));
}

// Every pixel tells where it lies in the picture.
QColor patternAt(int x, int y)
{
    // Red and green are the coordinates modulo 256, and blue changes with each 256-pixel block.
    // Example: (300, 10) gives (44, 10, 40).
    return QColor(x % 256, y % 256, ((x / 256) * 40 + (y / 256) * 90) % 256);
}

void patternBmp(TestProgram& tp, const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Whole scan lines are written through a QRgb pointer, which fits because the format has
        // 32 bits per pixel.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = patternAt(x, y).rgb();
    }
    tp.mkdir(kData);
    ql::Pictures::saveBmp(img, tp.native(kData + QLatin1Char('\\') + name));
}

// Opens the file list's entry in the preview, then "Image plein écran".
void fullScreen(ql::Form1& f, int index)
{
    // Selecting the entry must leave the full-screen button enabled, which the check confirms
    // before the click.
    f.Fichier1.setListIndex(index);
    QVERIFY(f.Commande4.enabled());
    f.Commande4.click();
}

bool coversScreen(ql::Form1& f)
{
    // Compared with the primary screen's geometry in pixels, not with the twips from screenOf.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Full screen here means the form in state 2, its window covering the primary screen, and the
    // picfondz surface visible and filling the window from its origin.
    return f.windowState() == 2 && f.widget()->isVisible() && f.widget()->geometry() == screen
        && f.picfondz.widget()->isVisible() && f.picfondz.widget()->geometry() == QRect(QPoint(0, 0), screen.size());
}

} // namespace

// Each private slot is one Qt Test function. A slot ending in _data supplies the rows its namesake
// runs once each.
class tst_fullscreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictureThatFitsIsCentredWithoutBars_data();
    void pictureThatFitsIsCentredWithoutBars();
    void largerPictureGetsBothBars_data();
    void largerPictureGetsBothBars();
    void oddMaximaStartHalfToEven_data();
    void oddMaximaStartHalfToEven();
    void largeStep_data();
    void largeStep();
    void rangesHoldTheWholePicture_data();
    void rangesHoldTheWholePicture();
    void wheelScrollsThePicture_data();
    void wheelScrollsThePicture();
    void zoomThenFullScreenButtonRestoresOwnSize_data();
    void zoomThenFullScreenButtonRestoresOwnSize();
    void zoomButtonsGoWithTheSurface();
    void zoomKeepsMemoryFlat();
    void zoomedPictureLooksAsWhenScaledWhole_data();
    void zoomedPictureLooksAsWhenScaledWhole();
    void fullScreenButtonDuringScanStopsItFirst_data();
    void fullScreenButtonDuringScanStopsItFirst();
    void scanWithDiaplThenClickBackToPreview();
    void clickLeavesFullScreen_data();
    void clickLeavesFullScreen();
    void failuresOfTheFullScreenView_data();
    void failuresOfTheFullScreenView();
    void screenshotOfScrollingView();
    void screenshotOfAPhotoAtItsCorner();
};

// ---------------------------------------------------------------- pictures that fit

void tst_fullscreen::pictureThatFitsIsCentredWithoutBars_data()
{
    QTest::addColumn<double>("wFactor");
    QTest::addColumn<int>("wAdd");
    QTest::addColumn<double>("hFactor");
    QTest::addColumn<int>("hAdd");
    QTest::newRow("smaller in both") << 0.5 << 0 << 0.5 << 0;
    // One extra pixel shifts the free space by 15 twips, so the centred position can fall on half
    // a twip. The expected values are computed in double and compared exactly.
    QTest::newRow("smaller, half-twip centring") << 0.5 << 1 << 0.5 << 1;
    QTest::newRow("exactly as tall, narrower") << 0.5 << 0 << 1.0 << 0;
    QTest::newRow("exactly as wide, shorter") << 1.0 << 0 << 0.5 << 0;
    QTest::newRow("exactly the screen") << 1.0 << 0 << 1.0 << 0;
}

void tst_fullscreen::pictureThatFitsIsCentredWithoutBars()
{
    QFETCH(double, wFactor);
    QFETCH(int, wAdd);
    QFETCH(double, hFactor);
    QFETCH(int, hAdd);
    TestProgram tp;
    const Screen s = screenOf(tp);
    // Example: on a 1920 by 1080 screen, "smaller, half-twip centring" gives 961 by 541 pixels.
    const int w = int(s.w * wFactor) + wAdd, h = int(s.h * hFactor) + hAdd;
    solidBmp(tp, QStringLiteral("a.bmp"), w, h, kColours[0]);
    ql::Form1& f = startForTicks(tp, kData);
    // Messages raised while starting are dropped, so the final check sees only those from the
    // full-screen view.
    tp.msgs().boxes.clear();

    fullScreen(f, 0);

    QVERIFY(coversScreen(f));
    QVERIFY(!f.VScroll1.visible());
    QVERIFY(!f.HScroll1.visible());
    // A picture that fits keeps its own size: its width in twips is its pixels times 15.
    QCOMPARE(f.picture2.width(), w * 15.0);
    QCOMPARE(f.picture2.height(), h * 15.0);
    // Half of the free height lies above the picture. Example: H 16200 and h 540 give (16200 -
    // 8100) / 2 = 4050.
    QCOMPARE(f.picture2.top(), (s.H - h * 15.0) / 2);
    QCOMPARE(f.picture2.left(), (s.W - w * 15.0) / 2);
    QCOMPARE(f.picture2.picture().pixelColor(w / 2, h / 2), kColours[0]);
    // Stretching stays off when no zoom was made. The zoom tests expect it on.
    QVERIFY(!f.picture2.stretch());
    // The pointer setting must be back at 0 once loading ends.
    QCOMPARE(tp.sys().mousePointer(), 0);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// ---------------------------------------------------------------- scrolling

void tst_fullscreen::largerPictureGetsBothBars_data()
{
    QTest::addColumn<int>("wAdd");  // pixels beyond the screen's width (negative: narrower)
    QTest::addColumn<int>("hAdd");
    // Expected maxima, page steps and start values, all in twips.
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vLarge");
    QTest::addColumn<int>("vValue");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("hLarge");
    QTest::addColumn<int>("hValue");
    // Narrower: the range is the free width and the picture starts moved left by half of it.
    QTest::newRow("taller only") << -400 << 100 << 1500 << 75 << 750 << 6000 << 300 << 3000;
    // "Wider only": 60 pixels over gives a horizontal maximum of 900, a page step of 900 / 20 = 45
    // and a start of 450. Being 200 pixels shorter gives a vertical range of the free 3000, a step
    // of 150 and a start of 1500.
    QTest::newRow("wider only") << 60 << -200 << 3000 << 150 << 1500 << 900 << 45 << 450;
    // 50 pixels over gives 750 twips and a page step of 37, which is 750 / 20 truncated. 34 pixels
    // give 510 and 25.
    QTest::newRow("larger in both") << 34 << 50 << 750 << 37 << 375 << 510 << 25 << 255;
}

void tst_fullscreen::largerPictureGetsBothBars()
{
    QFETCH(int, wAdd);
    QFETCH(int, hAdd);
    QFETCH(int, vMax);
    QFETCH(int, vLarge);
    QFETCH(int, vValue);
    QFETCH(int, hMax);
    QFETCH(int, hLarge);
    QFETCH(int, hValue);
    TestProgram tp;
    const Screen s = screenOf(tp);
    solidBmp(tp, QStringLiteral("a.bmp"), s.w + wAdd, s.h + hAdd, kColours[1]);
    ql::Form1& f = startForTicks(tp, kData);

    fullScreen(f, 0);

    QVERIFY(coversScreen(f));
    QVERIFY(f.VScroll1.widget()->isVisible());
    QVERIFY(f.HScroll1.widget()->isVisible());
    // The solid colour at the corner confirms this file was the one loaded.
    QCOMPARE(f.picture2.picture().pixelColor(0, 0), kColours[1]);
    QCOMPARE(f.VScroll1.max(), vMax);
    QCOMPARE(f.VScroll1.largeChange(), vLarge);
    QCOMPARE(f.VScroll1.value(), vValue);
    QCOMPARE(f.VScroll1.smallChange(), 300); // twenty pixels: an arrow moves what one can see
    QCOMPARE(f.HScroll1.max(), hMax);
    QCOMPARE(f.HScroll1.largeChange(), hLarge);
    QCOMPARE(f.HScroll1.value(), hValue);
    // Each bar's value is the picture's offset, so top and left are the negated values in twips.
    QCOMPARE(f.picture2.top(), double(-vValue));
    QCOMPARE(f.picture2.left(), double(-hValue));

    // The layout: bars on the right and bottom edges, shortened; "+" and "-" in the corner gaps.
    QCOMPARE(f.VScroll1.left(), s.W - 225);
    QCOMPARE(f.VScroll1.top(), 30.0);
    QCOMPARE(f.VScroll1.height(), s.H - 675);
    QCOMPARE(f.HScroll1.top(), s.H - 225);
    QCOMPARE(f.HScroll1.left(), 0.0);
    QCOMPARE(f.HScroll1.width(), s.W - 675);
    QCOMPARE(f.zomplus.left(), s.W - 225);
    // "+" sits 345 twips (23 pixels) above the bottom bar's row, in the right-hand column. "-"
    // sits the same distance left of the right bar's column, in the bottom row.
    QCOMPARE(f.zomplus.top(), s.H - (345 + 225));
    QCOMPARE(f.zommoins.left(), s.W - (345 + 225));
    QCOMPARE(f.zommoins.top(), s.H - 225);
    // The pixel geometry confirms the twip positions convert to the screen's last column and last
    // row.
    QCOMPARE(f.VScroll1.widget()->geometry().right(), s.w - 1);
    QCOMPARE(f.HScroll1.widget()->geometry().bottom(), s.h - 1);

    // The bars really move the picture: by code, and by a user's page and line steps.
    f.VScroll1.setValue(0);
    QCOMPARE(f.picture2.top(), 0.0);
    QCOMPARE(f.picture2.widget()->y(), 0);
    // Only a picture taller than the screen lines its bottom up with the screen at the maximum. A
    // shorter one is moved up by the free height instead.
    if (hAdd > 0) {
        f.VScroll1.setValue(vMax);
        QCOMPARE(f.picture2.top() + f.picture2.height(), s.H);
        QCOMPARE(f.picture2.widget()->geometry().bottom(), s.h - 1);
    }
    f.VScroll1.setValue(0);
    // triggerAction goes through the slider as a user's page click would, so this checks the page
    // step reaches the picture's position.
    f.VScroll1.bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(f.VScroll1.value(), vLarge);
    QCOMPARE(f.picture2.top(), double(-vLarge));
    f.HScroll1.setValue(0);
    QCOMPARE(f.picture2.left(), 0.0);
    // A single step is 300 twips, which toPx shows as 20 pixels.
    f.HScroll1.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f.HScroll1.value(), 300);
    QCOMPARE(f.picture2.left(), -300.0);
    QCOMPARE(f.picture2.widget()->x(), -20);
}

// The element's size after a zoom is any number of twips; these run the scrolling layout on
// such sizes directly (loading with stretching on keeps the element's size).
static void scrollingLayoutWithHeight(TestProgram& tp, ql::Form1& f, double height)
{
    const Screen s = screenOf(tp);
    f.Fichier1.setListIndex(0);
    // With stretching on, défileimage keeps the width and height set next instead of the picture's
    // own size.
    f.picture2.setStretch(true);
    // 6000 twips narrower than the screen, so the horizontal range is 6000 and its start 3000.
    f.picture2.setWidth(s.W - 6000);
    f.picture2.setHeight(height);
    // Runs the scrolling layout directly on the sizes set above.
    f.défileimage();
}

void tst_fullscreen::oddMaximaStartHalfToEven_data()
{
    QTest::addColumn<double>("extra");  // twips beyond the screen's height
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vValue");
    // An odd maximum has a half-way start, rounded to the even neighbour: 3001 / 2 = 1500.5 gives
    // 1500, and 3003 / 2 = 1501.5 gives 1502.
    QTest::newRow("3001") << 3001.0 << 3001 << 1500;
    QTest::newRow("3003") << 3003.0 << 3003 << 1502;
    // Fractional heights: the maximum itself rounds half to even, 3000.5 to 3000 and 3001.5 to
    // 3002, and then 3002 / 2 = 1501.
    QTest::newRow("3000.5 rounds to 3000") << 3000.5 << 3000 << 1500;
    QTest::newRow("3001.5 rounds to 3002") << 3001.5 << 3002 << 1501;
}

void tst_fullscreen::oddMaximaStartHalfToEven()
{
    QFETCH(double, extra);
    QFETCH(int, vMax);
    QFETCH(int, vValue);
    TestProgram tp;
    const Screen s = screenOf(tp);
    // The picture's own size plays no part. Only the height set by the helper counts.
    solidBmp(tp, QStringLiteral("a.bmp"), 40, 30, kColours[2]);
    ql::Form1& f = startForTicks(tp, kData);

    scrollingLayoutWithHeight(tp, f, s.H + extra);

    QVERIFY(coversScreen(f));
    QVERIFY(f.picture2.hasPicture());
    QCOMPARE(f.picture2.height(), s.H + extra);
    QCOMPARE(f.VScroll1.max(), vMax);
    QCOMPARE(f.VScroll1.value(), vValue);
    QCOMPARE(f.picture2.top(), double(-vValue));
    QCOMPARE(f.HScroll1.max(), 6000);
    QCOMPARE(f.HScroll1.value(), 3000);
    QCOMPARE(tp.sys().mousePointer(), 0);
}

void tst_fullscreen::largeStep_data()
{
    QTest::addColumn<double>("extra");  // twips beyond the screen's height
    QTest::addColumn<bool>("real");     // a real picture one pixel taller, through the button
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vLarge");
    QTest::addColumn<int>("vValue");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("hLarge");
    QTest::addColumn<int>("hValue");
    // 39 twips over gives a page step of 39 / 20 = 1 and a start of 39 / 2 = 19.5, rounded to the
    // even 20.
    QTest::newRow("39: step 1") << 39.0 << false << 39 << 1 << 20 << 6000 << 300 << 3000;
    // A step of 0 is refused: the routine ends there, the rest keeps the earlier settings (the
    // new maximum already pulled the value down to it).
    QTest::newRow("19: step 0 refused") << 19.0 << false << 19 << 10 << 19 << 32000 << 10 << 100;
    // 15 twips over gives 15 / 20 = 0, refused as in the row above. The vertical value stays at 15
    // and the horizontal bar keeps its earlier settings.
    QTest::newRow("one pixel taller: step 0 refused") << 15.0 << true << 15 << 10 << 15 << 32000 << 10 << 100;
}

void tst_fullscreen::largeStep()
{
    QFETCH(double, extra);
    QFETCH(bool, real);
    QFETCH(int, vMax);
    QFETCH(int, vLarge);
    QFETCH(int, vValue);
    QFETCH(int, hMax);
    QFETCH(int, hLarge);
    QFETCH(int, hValue);
    TestProgram tp;
    const Screen s = screenOf(tp);
    if (real)
        solidBmp(tp, QStringLiteral("a.bmp"), s.w - 400, s.h + 1, kColours[3]);
    else
        solidBmp(tp, QStringLiteral("a.bmp"), 40, 30, kColours[3]);
    ql::Form1& f = startForTicks(tp, kData);
    tp.msgs().boxes.clear();

    if (real)
        fullScreen(f, 0);
    else
        scrollingLayoutWithHeight(tp, f, s.H + extra);

    QVERIFY(coversScreen(f));
    QVERIFY(f.VScroll1.visible() && f.HScroll1.visible());
    QVERIFY(f.picture2.hasPicture());
    QCOMPARE(f.VScroll1.max(), vMax);
    QCOMPARE(f.VScroll1.largeChange(), vLarge);
    QCOMPARE(f.VScroll1.value(), vValue);
    QCOMPARE(f.HScroll1.max(), hMax);
    QCOMPARE(f.HScroll1.largeChange(), hLarge);
    QCOMPARE(f.HScroll1.value(), hValue);
    QCOMPARE(f.picture2.top(), double(-vValue));
    if (hValue == 100)  // untouched: the picture stays centred across
        QCOMPARE(f.picture2.left(), (s.W - f.picture2.width()) / 2);
    else
        QCOMPARE(f.picture2.left(), double(-hValue));
    QCOMPARE(tp.sys().mousePointer(), 0);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

// The bars hold the whole free width and height: past the old 16-bit range (32767 twips) as well,
// so every part of a photo can be reached.
void tst_fullscreen::rangesHoldTheWholePicture_data()
{
    QTest::addColumn<int>("wPx"); // picture size; 0: as the screen, below 0: that much narrower
    QTest::addColumn<int>("hPx");
    QTest::addColumn<int>("extraH"); // pixels added to the height beyond the screen's
    // 2184 pixels over is 32760 twips, just under 32767. 2185 pixels is 32775, just over it.
    QTest::newRow("32760 twips taller") << 40 << 0 << 2184;
    QTest::newRow("32775 twips taller") << 40 << 0 << 2185;
    QTest::newRow("a 4000 x 3000 photo") << 4000 << 3000 << 0;
    QTest::newRow("a 6000 x 4000 photo") << 6000 << 4000 << 0;
}

void tst_fullscreen::rangesHoldTheWholePicture()
{
    QFETCH(int, wPx);
    QFETCH(int, hPx);
    QFETCH(int, extraH);
    TestProgram tp;
    const Screen s = screenOf(tp);
    // A height of zero means the screen's height plus extraH.
    const int w = wPx, h = hPx ? hPx : s.h + extraH;
    solidBmp(tp, QStringLiteral("a.bmp"), w, h, kColours[0]);
    ql::Form1& f = startForTicks(tp, kData);
    tp.msgs().boxes.clear();

    fullScreen(f, 0);

    QVERIFY(coversScreen(f));
    QVERIFY(f.VScroll1.visible() && f.HScroll1.visible());
    QCOMPARE(f.picture2.height(), h * 15.0);
    QVERIFY(tp.msgs().boxes.isEmpty());
    QCOMPARE(tp.sys().mousePointer(), 0);
    // Each expected maximum is the absolute difference between screen and picture in twips,
    // computed in 64 bits.
    const long long vMax = std::llabs(qint64(s.H) - h * 15LL), hMax = std::llabs(qint64(s.W) - w * 15LL);
    // Half, rounded to even: for 3001 the half 1500 is even and kept. For 3003 the half 1501 is
    // odd and raised to 1502.
    const auto halfEven = [](long long m) { return (m % 2 == 0 || (m / 2) % 2 == 0) ? m / 2 : m / 2 + 1; };
    QCOMPARE(f.VScroll1.max(), int(vMax));
    // The page step is the maximum divided by 20, truncated.
    QCOMPARE(f.VScroll1.largeChange(), int(vMax / 20));
    QCOMPARE(f.VScroll1.value(), int(halfEven(vMax)));
    QCOMPARE(f.HScroll1.max(), int(hMax));
    QCOMPARE(f.HScroll1.largeChange(), int(hMax / 20));
    QCOMPARE(f.HScroll1.value(), int(halfEven(hMax)));
    QCOMPARE(f.picture2.top(), -double(halfEven(vMax)));
    // The far corner can be reached.
    f.VScroll1.setValue(f.VScroll1.max());
    f.HScroll1.setValue(f.HScroll1.max());
    // A picture taller than the screen ends at the screen's bottom. Otherwise the top is -vMax at
    // the maximum, so the bottom lies at the picture's height minus vMax.
    QCOMPARE(f.picture2.top() + f.picture2.height(), h > s.h ? s.H : h * 15.0 - vMax);
    if (w > s.w)
        QCOMPARE(f.picture2.left() + f.picture2.width(), s.W);
}

// The wheel, turned over the picture through the X server, scrolls it: down and up, and sideways
// with Shift held.
void tst_fullscreen::wheelScrollsThePicture_data()
{
    QTest::addColumn<QString>("buttons"); // X buttons: 4 up, 5 down
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("vBy");
    QTest::addColumn<int>("hBy");
    // One notch scrolls the system's wheel lines times 300 twips, one small step per line.
    const int notch = QApplication::wheelScrollLines() * 300;
    QTest::newRow("down two notches") << "5 5" << false << 2 * notch << 0;
    QTest::newRow("down then up") << "5 4" << false << 0 << 0;
    QTest::newRow("sideways with Shift") << "5" << true << 0 << notch;
}

void tst_fullscreen::wheelScrollsThePicture()
{
    QFETCH(QString, buttons);
    QFETCH(bool, shift);
    QFETCH(int, vBy);
    QFETCH(int, hBy);
    // The wheel is sent as real X button clicks through xdotool, so the test needs the tool and
    // the xcb platform.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (scripts/deps.sh test installs it)");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    TestProgram tp;
    const Screen s = screenOf(tp);
    // Twice the screen in both directions, so both bars can move either way from their start.
    patternBmp(tp, QStringLiteral("grand.bmp"), s.w * 2, s.h * 2);
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    QVERIFY(coversScreen(f));
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));
    // Activating the window and waiting gives the X server time to send the wheel events to this
    // window.
    f.widget()->activateWindow();
    QTest::qWait(100);
    const int v0 = f.VScroll1.value(), h0 = f.HScroll1.value();

    // The pointer goes to the screen's centre, over the picture, before the wheel clicks.
    QStringList args{QStringLiteral("mousemove"), QString::number(s.w / 2), QString::number(s.h / 2)};
    if (shift)
        args << QStringLiteral("keydown") << QStringLiteral("shift");
    for (const QString& b : buttons.split(QLatin1Char(' ')))
        args << QStringLiteral("click") << b;
    if (shift)
        args << QStringLiteral("keyup") << QStringLiteral("shift");
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);

    // The clicks arrive asynchronously, so the values are polled for up to three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.VScroll1.value(), v0 + vBy, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f.HScroll1.value(), h0 + hBy, 3000);
    QCOMPARE(f.picture2.top(), -double(f.VScroll1.value()));
    QCOMPARE(f.picture2.left(), -double(f.HScroll1.value()));
}

// ---------------------------------------------------------------- zoom

void tst_fullscreen::zoomThenFullScreenButtonRestoresOwnSize_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<double>("factor");
    // Each "+" multiplies the size by 1.1 and each "-" by 0.9: 1.1 * 1.1 = 1.21 and 1.1 * 0.9 =
    // 0.99.
    QTest::newRow("+ twice") << "++" << 1.21;
    QTest::newRow("+ then -") << "+-" << 0.99;
    QTest::newRow("- once") << "-" << 0.9;
}

void tst_fullscreen::zoomThenFullScreenButtonRestoresOwnSize()
{
    QFETCH(QString, clicks);
    QFETCH(double, factor);
    TestProgram tp;
    const Screen s = screenOf(tp);
    // A quarter of the screen, so even at 1.21 the picture still fits and stays centred.
    const int w = s.w / 4, h = s.h / 4;
    solidBmp(tp, QStringLiteral("a.bmp"), w, h, kColours[1]);
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    QCOMPARE(f.picture2.width(), w * 15.0);

    for (QChar c : clicks)
        (c == QLatin1Char('+') ? f.zomplus : f.zommoins).click();

    QVERIFY(f.picture2.stretch());
    QVERIFY(f.picture2.hasPicture());
    // Compared within 1e-6 because repeated multiplication by 1.1 and 0.9 leaves floating-point
    // error.
    QVERIFY(qAbs(f.picture2.width() - w * 15.0 * factor) < 1e-6);
    QVERIFY(qAbs(f.picture2.height() - h * 15.0 * factor) < 1e-6);
    QCOMPARE(f.picture2.top(), (s.H - f.picture2.height()) / 2);
    QCOMPARE(f.picture2.left(), (s.W - f.picture2.width()) / 2);
    // The widget's pixel width follows the zoomed twip width through toPx.
    QCOMPARE(f.picture2.widget()->width(), ql::toPx(w * 15.0 * factor));
    QVERIFY(coversScreen(f));
    QCOMPARE(tp.sys().mousePointer(), 0);

    // The full-screen button resets the element to the picture's own size with stretching off,
    // while the view stays full screen.
    f.Commande4.click();
    QVERIFY(!f.picture2.stretch());
    QCOMPARE(f.picture2.width(), w * 15.0);
    QCOMPARE(f.picture2.height(), h * 15.0);
    QCOMPARE(f.picture2.top(), (s.H - h * 15.0) / 2);
    QVERIFY(coversScreen(f));
}

void tst_fullscreen::zoomButtonsGoWithTheSurface()
{
    TestProgram tp;
    const Screen s = screenOf(tp);
    // 50 pixels over in both directions, so both bars are shown as well.
    solidBmp(tp, QStringLiteral("a.bmp"), s.w + 50, s.h + 50, kColours[2]);
    ql::Form1& f = startForTicks(tp, kData);
    QVERIFY(!f.zomplus.widget()->isVisible());
    QVERIFY(!f.zommoins.widget()->isVisible());

    fullScreen(f, 0);
    // Shown with the surface, above the picture that covers it.
    for (ql::CommandButton* b : {&f.zomplus, &f.zommoins}) {
        QVERIFY(b->widget()->isVisible());
        const QPoint centre = b->widget()->geometry().center();
        // childAt at the button's centre returns the button itself, so no picture widget covers
        // it.
        QCOMPARE(f.picfondz.widget()->childAt(centre), b->widget());
    }
    f.zommoins.click();
    QVERIFY(f.picture2.stretch());

    // A click on the picture leaves the view; the buttons go with the surface.
    QTest::mouseClick(f.picture2.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // State 0 is the normal window expected after leaving.
    QCOMPARE(f.windowState(), 0);
    QVERIFY(!f.zomplus.widget()->isVisible());
    QVERIFY(!f.zommoins.widget()->isVisible());
}

namespace {

// A smooth picture, as a photo is: gradients with a few soft shapes.
void photoBmp(TestProgram& tp, const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(40 + 180 * x / w, 60 + 150 * y / h, 200 - 150 * (x + y) / (w + h));
    }
    tp.mkdir(kData);
    ql::Pictures::saveBmp(img, tp.native(kData + QLatin1Char('\\') + name));
}

} // namespace

// Forty clicks on "+" make the element 45 times the picture's size; painting it takes no more
// memory than painting the screen.
void tst_fullscreen::zoomKeepsMemoryFlat()
{
    TestProgram tp;
    // A small photo, so forty zooms grow the element about 1.1^40 ≈ 45.3 times while the source
    // stays tiny.
    photoBmp(tp, QStringLiteral("a.bmp"), 150, 100);
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));
    // The wait lets the first paint finish before the peak is reset, so that paint is not counted.
    QTest::qWait(50);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory in quarantine, so the peak says nothing of what the zoom
    // itself holds: the normal build measures it.
    QSKIP("peak memory is not the program's own under AddressSanitizer");
#endif
    // Resetting the peak makes the measure cover only what the zoom loop adds.
    if (!qltest::resetPeakMemory())
        QSKIP("the peak memory of the process cannot be reset here");
    const qint64 before = qltest::peakMemoryKb();
    for (int i = 0; i < 40; ++i) {
        f.zomplus.click();
        // repaint paints at once instead of scheduling, so every zoom step's painting counts
        // toward the peak.
        f.widget()->repaint(); // painted at each zoom, as the user sees it
        QCoreApplication::processEvents();
    }
    const qint64 grown = qltest::peakMemoryKb() - before;
    // 150 pixels times 15 twips times 45: the element has passed 45 times the picture's width.
    QVERIFY(f.picture2.width() > 150 * 15 * 45);
    // The bound is 64 MiB, given in KiB.
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
}

// What is shown of a zoomed picture is what scaling the whole picture to the element would show.
void tst_fullscreen::zoomedPictureLooksAsWhenScaledWhole_data()
{
    QTest::addColumn<QString>("clicks");
    // Ten "+" give 1.1^10 ≈ 2.59 times a half-screen picture, larger than the screen. Three "-"
    // give 0.729 times, all of it in view.
    QTest::newRow("enlarged, part of it in view") << "++++++++++";
    QTest::newRow("shrunk, all of it in view") << "---";
}

void tst_fullscreen::zoomedPictureLooksAsWhenScaledWhole()
{
    QFETCH(QString, clicks);
    TestProgram tp;
    const Screen s = screenOf(tp);
    photoBmp(tp, QStringLiteral("a.bmp"), s.w / 2, s.h / 2);
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    for (QChar c : clicks)
        (c == QLatin1Char('+') ? f.zomplus : f.zommoins).click();
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));
    // The window manager sizes the window to the screen a moment later (slower still under the
    // sanitizers): compare once the whole surface is in view.
    QVERIFY(qltest::waitForState(f.widget(), Qt::WindowFullScreen));
    QTRY_COMPARE(f.widget()->geometry(), f.widget()->screen()->geometry());

    // The shown pixels come from the widget's own rendering, which other windows cannot affect.
    const QImage shown = f.picture2.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The reference is the whole picture scaled smoothly to the widget's pixel size, with the
    // aspect ratio ignored.
    const QImage whole = f.picture2.picture()
                             .scaled(f.picture2.widget()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    // Compared where the element is in view.
    const QRect inView = f.picture2.widget()->visibleRegion().boundingRect();
    QVERIFY(!inView.isEmpty());
    int worst = 0, checked = 0;
    // Every seventh pixel is sampled in both directions, and at least 1000 samples must land in
    // view.
    for (int y = inView.top(); y <= inView.bottom(); y += 7)
        for (int x = inView.left(); x <= inView.right(); x += 7) {
            const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            ++checked;
        }
    QVERIFY(checked > 1000);
    // A difference of up to 3 per channel allows for rounding between the two scaling paths.
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

// ---------------------------------------------------------------- with the scan

void tst_fullscreen::fullScreenButtonDuringScanStopsItFirst_data()
{
    QTest::addColumn<bool>("results");
    // Stopping re-reads the file list, which leaves nothing selected there.
    QTest::newRow("file list") << false;
    QTest::newRow("results list") << true;
}

void tst_fullscreen::fullScreenButtonDuringScanStopsItFirst()
{
    QFETCH(bool, results);
    TestProgram tp;
    // Three files, each a different solid colour, so the colour shown tells which file is
    // displayed.
    for (int i = 0; i < 3; ++i)
        solidBmp(tp, QStringLiteral("p%1.bmp").arg(i), 60, 40, kColours[i]);
    ql::Form1& f = startForTicks(tp, kData);
    if (results) {
        // The results list is filled with the same three files, and the counters and the second
        // form's search caption are set, so the button works on that list.
        for (int i = 0; i < 3; ++i)
            f.lstFoundFiles.addItem(kData + QStringLiteral("\\p%1.bmp").arg(i));
        f.image2.setVisible(true);
        f.Text3.setText(QStringLiteral(" 3"));
        f.lblCount.setText(QStringLiteral(" 3"));
        tp.f2().cmdSearch.setCaption(QStringLiteral("&Initialiser"));
    }
    // Command5 starts the scan, which disables the full-screen button. One tick then draws a
    // picture in dessin1.
    f.Command5.click();
    QVERIFY(!f.Commande4.enabled());
    f.Timer1.fire();
    QCOMPARE(f.option1.value(), 1);
    QVERIFY(f.dessin1.hasPicture());
    tp.msgs().boxes.clear();

    // Clicked during the scan: the scan stops first, then the full-screen view is tried.
    f.Commande4.click();

    QCOMPARE(f.option1.value(), 0);
    QVERIFY(!f.Command6.enabled());
    QVERIFY(f.Command5.enabled());
    // After stopping, the count no longer has its leading space.
    QCOMPARE(f.Text3.text(), QStringLiteral("3"));
    if (results) {
        QVERIFY(tp.msgs().boxes.isEmpty());
        // The results list keeps its selection, so the first file opens full screen.
        QVERIFY(coversScreen(f));
        QCOMPARE(f.picture2.picture().pixelColor(0, 0), kColours[0]);
    } else {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        QCOMPARE(tp.msgs().boxes.at(0).text, kNoSelection);
        QCOMPARE(tp.msgs().boxes.at(0).style, 0);
        QCOMPARE(tp.msgs().boxes.at(0).title, QString());
        QCOMPARE(f.windowState(), 0);
        QVERIFY(!f.picfondz.visible());
    }
    // Stopped: a tick moves nothing.
    const int index = f.lstFoundFiles.listIndex();
    f.Timer1.fire();
    QCOMPARE(f.lstFoundFiles.listIndex(), index);
}

void tst_fullscreen::scanWithDiaplThenClickBackToPreview()
{
    TestProgram tp;
    for (int i = 0; i < 4; ++i)
        solidBmp(tp, QStringLiteral("p%1.bmp").arg(i), 80, 50, kColours[i]);
    ql::Form1& f = startForTicks(tp, kData);
    // With diapl at 1, each scan tick shows its picture in the full-screen view instead of in
    // dessin1.
    f.diapl.setValue(1);
    f.Command5.click();

    for (int i = 0; i < 2; ++i) {
        f.Timer1.fire();
        QCOMPARE(f.Fichier1.listIndex(), i);
        QVERIFY(coversScreen(f));
        QCOMPARE(f.picture2.picture().pixelColor(0, 0), kColours[i]);
        // The preview stays empty while pictures go full screen, and the small pictures need no
        // bars.
        QVERIFY(!f.dessin1.hasPicture());
        QVERIFY(!f.VScroll1.visible());
    }

    // A click on the picture brings the normal window back; the scan goes on in the preview.
    QTest::mouseClick(f.picture2.widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(f.windowState(), 0);
    QVERIFY(!f.picfondz.visible());
    // Leaving resets diapl, so later ticks use the preview. option1 stays at 1 and the scan keeps
    // running.
    QCOMPARE(f.diapl.value(), 0);
    QCOMPARE(f.option1.value(), 1);

    f.Timer1.fire();
    QCOMPARE(f.Fichier1.listIndex(), 2);
    QCOMPARE(f.windowState(), 0);
    QVERIFY(!f.picfondz.visible());
    QVERIFY(f.dessin1.hasPicture());
    QCOMPARE(f.dessin1.picture().pixelColor(0, 0), kColours[2]);
    QCOMPARE(f.option1.value(), 1);

    // The fourth tick sets option1 back to 0 and leaves the preview empty.
    f.Timer1.fire();
    QCOMPARE(f.option1.value(), 0);
    QVERIFY(!f.dessin1.hasPicture());
    QCOMPARE(f.windowState(), 0);
}

// ---------------------------------------------------------------- leaving

void tst_fullscreen::clickLeavesFullScreen_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("surface") << "surface";
    QTest::newRow("picture") << "picture";
    QTest::newRow("bare window with a text shown") << "window";
}

void tst_fullscreen::clickLeavesFullScreen()
{
    QFETCH(QString, where);
    TestProgram tp;
    solidBmp(tp, QStringLiteral("a.bmp"), 100, 80, kColours[0]);
    // A text file beside the picture. As the second entry, selecting it shows Txtedit.
    tp.write(kData + QStringLiteral("\\t.txt"), "un texte");
    ql::Form1& f = startForTicks(tp, kData);
    if (where == QLatin1String("window")) {
        f.Fichier1.setListIndex(1);
        QVERIFY(f.Txtedit.visible());
    } else {
        fullScreen(f, 0);
        QVERIFY(coversScreen(f));
    }
    // These settings put the form in a state that leaving must undo. The checks after the click
    // confirm each one is reset.
    f.diapl.setValue(1);
    f.Commande1.setEnabled(true);
    tp.f2().cmdSearch.setEnabled(false);
    f.Text1.setText(QStringLiteral("témoin"));

    if (where == QLatin1String("surface")) {
        // No child lies at (2, 2), so the click lands on the surface itself.
        QVERIFY(!f.picfondz.widget()->childAt(2, 2));
        QTest::mouseClick(f.picfondz.widget(), Qt::LeftButton, {}, QPoint(2, 2));
    } else if (where == QLatin1String("picture")) {
        QTest::mouseClick(f.picture2.widget(), Qt::LeftButton, {}, QPoint(50, 40));
    } else {
        // Searches every seventh pixel from (2, 2) for a point with no child widget. break leaves
        // only the inner loop, and the outer condition stops at the first point found.
        QPoint bare(-1, -1);
        for (int y = 2; y < f.widget()->height() && bare.x() < 0; y += 7)
            for (int x = 2; x < f.widget()->width(); x += 7)
                if (!f.widget()->childAt(x, y)) {
                    bare = QPoint(x, y);
                    break;
                }
        QVERIFY(bare.x() >= 0);
        QTest::mouseClick(f.widget(), Qt::LeftButton, {}, bare);
    }

    QCOMPARE(f.windowState(), 0);
    // The normal window is 6795 by 6525 twips, converted with toPx.
    QCOMPARE(f.widget()->size(), QSize(ql::toPx(6795), ql::toPx(6525)));
    QVERIFY(!f.picfondz.visible());
    QVERIFY(!f.Txtedit.visible());
    // Text1 gets back the form's banner in place of the "témoin" set above.
    QCOMPARE(f.Text1.text(), ql::Form1::banner());
    QVERIFY(!f.Commande1.enabled());
    QVERIFY(tp.f2().cmdSearch.enabled());
    QCOMPARE(f.diapl.value(), 0);
    QVERIFY(f.Fichier1.hasFocus());
}

void tst_fullscreen::failuresOfTheFullScreenView_data()
{
    QTest::addColumn<bool>("selected");
    // Nothing selected: the recovery block's message, the view unchanged.
    QTest::newRow("nothing selected") << false;
    // Not a picture: no message; the surface is shown maximised, empty.
    QTest::newRow("not a picture") << true;
}

void tst_fullscreen::failuresOfTheFullScreenView()
{
    QFETCH(bool, selected);
    TestProgram tp;
    // Named .bmp but holding text, so it is listed yet cannot load as a picture.
    tp.write(kData + QStringLiteral("\\casse.bmp"), "pas une image");
    ql::Form1& f = startForTicks(tp, kData);
    if (selected)
        f.Fichier1.setListIndex(0);
    f.Txtedit.setText(QStringLiteral("témoin"));
    tp.msgs().boxes.clear();

    // Called directly rather than through click(), so it runs even while the button is disabled
    // with nothing selected.
    f.Commande4_Click();

    QCOMPARE(tp.sys().mousePointer(), 0);
    QVERIFY(!f.VScroll1.visible());
    QVERIFY(!f.HScroll1.visible());
    QVERIFY(!f.Txtedit.visible());
    if (!selected) {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        QCOMPARE(tp.msgs().boxes.at(0).text, kNoSelection);
        QCOMPARE(tp.msgs().boxes.at(0).style, 0);
        QCOMPARE(tp.msgs().boxes.at(0).title, QString());
        // The text box is emptied on this path too, even though the view does not open.
        QCOMPARE(f.Txtedit.text(), QString());
        QCOMPARE(f.windowState(), 0);
        QVERIFY(!f.picfondz.visible());
    } else {
        QVERIFY(tp.msgs().boxes.isEmpty());
        QCOMPARE(f.Txtedit.text(), QStringLiteral("témoin"));
        QVERIFY(coversScreen(f));
        // Shown full screen but empty: the failed load leaves no picture and raises no message.
        QVERIFY(!f.picture2.hasPicture());
    }
}

// ---------------------------------------------------------------- on screen

void tst_fullscreen::screenshotOfScrollingView()
{
    TestProgram tp;
    const Screen s = screenOf(tp);
    // 300 pixels wider and 200 taller, so the start offsets are half of each, 150 and 100 pixels.
    const int w = s.w + 300, h = s.h + 200;
    patternBmp(tp, QStringLiteral("grand.bmp"), w, h);
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    QVERIFY(coversScreen(f));
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));
    // The wait lets the view paint before it is grabbed.
    QTest::qWait(200);

    // The whole screen, for a look; the checks below use the window's own rendering, which
    // other windows on the same display cannot spoil.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(!screen.isNull());
    QVERIFY(screen.save(QStringLiteral("/tmp/quelmar_fullscreen.png")));

    const auto shown = [&] { return f.widget()->grab().toImage(); };
    // Picture pixel under a screen pixel: the picture's left and top are in twips.
    const auto under = [&](int x, int y) {
        // toPx turns the twip offsets into pixels, and subtracting them maps a window pixel to the
        // picture pixel behind it.
        return patternAt(x - ql::toPx(f.picture2.left()), y - ql::toPx(f.picture2.top()));
    };
    QImage img = shown();
    QCOMPARE(img.size(), QSize(s.w, s.h));
    QCOMPARE(img.pixelColor(s.w / 2, s.h / 2), under(s.w / 2, s.h / 2));
    // At the start the screen's centre shows the picture's centre: on the horizontal, s.w / 2 +
    // 150 equals w / 2.
    QCOMPARE(img.pixelColor(s.w / 2, s.h / 2), patternAt(w / 2, h / 2));
    // The bars stand over the picture at the right and bottom edges.
    QVERIFY(img.pixelColor(s.w - 5, s.h / 2) != under(s.w - 5, s.h / 2));
    QVERIFY(img.pixelColor(s.w / 2, s.h - 5) != under(s.w / 2, s.h - 5));

    // Scrolled to the top-left corner, then to the bottom-right one.
    f.VScroll1.setValue(0);
    f.HScroll1.setValue(0);
    img = shown();
    // At zero offsets, window pixels and picture pixels coincide.
    QCOMPARE(img.pixelColor(10, 10), patternAt(10, 10));
    f.VScroll1.setValue(f.VScroll1.max());
    f.HScroll1.setValue(f.HScroll1.max());
    img = shown();
    // At the maxima the picture has moved by 300 and 200 pixels, its full excess.
    QCOMPARE(img.pixelColor(s.w / 2, s.h / 2), patternAt(s.w / 2 + 300, s.h / 2 + 200));
}

// A 6000 x 4000 photo in full screen, scrolled to its bottom-right corner: the corner shows, and
// a screenshot is left for a look.
void tst_fullscreen::screenshotOfAPhotoAtItsCorner()
{
    TestProgram tp;
    const Screen s = screenOf(tp);
    // 6000 by 4000 pixels, larger than the screen in both directions, so both bars reach a
    // maximum.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(30 + 200 * x / 6000, 40 + 180 * y / 4000, 120);
    }
    {
        QPainter p(&photo);
        // A red 400 by 300 block at the corner, with a white 200 by 150 block in its own corner,
        // so the samples below tell which part is in view.
        p.fillRect(6000 - 400, 4000 - 300, 400, 300, QColor(220, 30, 30)); // the corner, red
        p.fillRect(6000 - 200, 4000 - 150, 200, 150, Qt::white);
        p.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(60);
        p.setFont(font);
        p.drawText(QRect(6000 - 400, 4000 - 300, 400, 150), Qt::AlignCenter, QStringLiteral("coin"));
    }
    tp.mkdir(kData);
    // Saved as JPEG at quality 90, so the colour checks below use thresholds rather than exact
    // values.
    QVERIFY(photo.save(tp.native(kData + QStringLiteral("\\photo.jpg")), "JPEG", 90));
    // Releases the 6000 * 4000 * 4 = 96,000,000 bytes of the image before the program loads the
    // file.
    photo = QImage();
    ql::Form1& f = startForTicks(tp, kData);
    fullScreen(f, 0);
    QVERIFY(coversScreen(f));
    QVERIFY(QTest::qWaitForWindowExposed(f.widget()));

    f.VScroll1.setValue(f.VScroll1.max());
    f.HScroll1.setValue(f.HScroll1.max());
    QTest::qWait(200);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(screen.save(QStringLiteral("/tmp/shot-photo-fullscreen.png")));

    const QImage img = f.widget()->grab().toImage();
    // The picture's last pixels touch the screen's bottom-right corner, under the bars.
    QCOMPARE(f.picture2.left() + f.picture2.width(), s.W);
    QCOMPARE(f.picture2.top() + f.picture2.height(), s.H);
    // 300 pixels in from the right and 250 up lands in the red block outside the white one. 100
    // and 100 lands in the white block. Both points are clear of the 15-pixel bars.
    const QColor red = img.pixelColor(s.w - 300, s.h - 250), white = img.pixelColor(s.w - 100, s.h - 100);
    QVERIFY2(red.red() > 180 && red.green() < 80, qPrintable(red.name()));
    QVERIFY2(white.lightness() > 230, qPrintable(white.name()));
}

// QTEST_MAIN creates the application object and runs the slots in order.
QTEST_MAIN(tst_fullscreen)
#include "tst_fullscreen.moc"
