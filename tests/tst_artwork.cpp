// The program's pictures: each renders at its own size with something drawn, the viewer's face
// puts its screen and wells where the window's controls lie, the button pictures show what
// they stand for, and the build leaves pubm.bmp and the desktop icons in the build tree.
#include "platform/artwork.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtTest>

namespace {

// Picks the folder the build writes its outputs into: a compile-time definition wins when one is
// given, and QUELMAR_ASSETS_OUT is preferred over QUELMAR_BINARY_DIR. The two file checks, for
// pubm.bmp and the hicolor icons, look under the folder this returns.
QString buildTree()
{
#if defined(QUELMAR_ASSETS_OUT)
    return QString::fromUtf8(QUELMAR_ASSETS_OUT);
#elif defined(QUELMAR_BINARY_DIR)
    return QString::fromUtf8(QUELMAR_BINARY_DIR);
#else
    // With neither definition, the build tree is taken to be the parent of the folder holding the
    // test executable; cleanPath folds the trailing "/..", so a binary in build/tests gives build.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
#endif
}

// Counts distinct ARGB values but stops as soon as the count reaches enough, so the result is
// never above enough. Callers only compare it with enough, and the early stop keeps a 450 x 437
// picture from being scanned in full. An empty image gives 0.
int distinctColours(const QImage& image, int enough)
{
    QSet<QRgb> seen;
    // Converting first makes pixel() return the same 32-bit ARGB value for any source format,
    // including indexed or 24-bit pictures.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            seen.insert(argb.pixel(x, y));
            // Returning as soon as the set reaches enough skips the rest of the picture; for
            // example, with enough 6 the scan ends at the sixth new colour.
            if (seen.size() >= enough)
                return enough;
        }
    // Reached only when the whole picture holds fewer than enough colours, so a flat fill returns
    // 1 and fails the callers' checks.
    return seen.size();
}

// Share of the clearly visible pixels whose colour has the given hue band (degrees).
double hueShare(const QImage& image, int from, int to)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int visible = 0, inBand = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            // Pixels below alpha 160 are neither counted as visible nor in the band, so
            // antialiased edges and transparent margins do not dilute the share.
            if (c.alpha() < 160)
                continue;
            ++visible;
            // QColor::hsvHue returns -1 for achromatic colours, which the h >= 0 test below leaves
            // out of the band while still counting them as visible.
            const int h = c.hsvHue();
            // When from is greater than to, the band wraps through 0: from 345 to 15 accepts 350
            // and 10 but rejects 180, which the plain range test would mishandle.
            const bool band = from <= to ? (h >= from && h <= to) : (h >= from || h <= to);
            // Saturation above 90 out of 255 keeps washed-out greys and pastels out of the band
            // even when their hue falls inside it.
            if (c.hsvSaturation() > 90 && h >= 0 && band)
                ++inBand;
        }
    // A picture with no clearly visible pixel gives 0.0 rather than dividing by zero, which fails
    // every share check above 0.
    return visible ? double(inBand) / visible : 0.0;
}

// Opacity in the left half minus the right half, over the total: an arrow pointing right
// carries its broad base on the left.
double leftHeavy(const QImage& image)
{
    // Sums alpha per half and returns a value in [-1, 1]: 1 when everything drawn lies left of the
    // middle, -1 when it all lies right of it.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    double left = 0, right = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(argb.pixel(x, y));
            // Doubling x + 1 compares each column's centre with the picture's middle without
            // rounding: at width 14 columns 0 to 6 go left and 7 to 13 right; at width 15 column 7
            // straddles the middle and is counted in neither half.
            if (2 * x + 1 < w)
                left += a;
            else if (2 * x + 1 > w)
                right += a;
        }
    // qMax(1.0, ...) keeps a fully transparent picture from dividing by zero; it then yields 0,
    // which would pass the symmetric check.
    return (left - right) / qMax(1.0, left + right);
}

// Builds the QColor from the QRgb value, so alpha is ignored; lightness runs from 0 for black to
// 255 for white.
int lightness(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y)).lightness();
}

} // namespace

// Each slot is a QtTest case; the _data slots supply the rows that the matching slot fetches with
// QFETCH.
class tst_Artwork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourcesAreInTheLibrary();
    void rendersAtItsOwnSize_data();
    void rendersAtItsOwnSize();
    void unknownNameGivesNothing();
    void rendersAreKept();
    void backgroundIsOpaque();
    void backgroundScreenCoversTheTextView_data();
    void backgroundScreenCoversTheTextView();
    void backgroundWellsSitBehindTheButtons_data();
    void backgroundWellsSitBehindTheButtons();
    void transportPicturesAreRed_data();
    void transportPicturesAreRed();
    void arrowsPointTheirWay_data();
    void arrowsPointTheirWay();
    void infoBubbleIsYellow();
    void searchAnimationMovesInsideItsPicture();
    void appIconHasEverySize();
    void startupPictureIsA24BitBmp();
    void desktopIcons_data();
    void desktopIcons();
};

// The ":/" prefix reads Qt's resource system, so both files must be compiled into the linked
// library's resources rather than read from disk.
void tst_Artwork::sourcesAreInTheLibrary()
{
    // The library's resources must reach a program that only links quelmar_core.
    QVERIFY(QFile::exists(QStringLiteral(":/assets/background.argb")));
    QVERIFY(QFile::exists(QStringLiteral(":/assets/search-0.argb")));
}

// Each row gives a picture name, its expected size in pixels and its frame count; only the search
// picture is animated.
void tst_Artwork::rendersAtItsOwnSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::newRow("background") << "background" << QSize(450, 437) << 1;
    for (const char* n : {"scan", "next", "prev", "save", "stop"})
        QTest::newRow(n) << n << QSize(14, 14) << 1;
    QTest::newRow("drive") << "drive" << QSize(49, 17) << 1;
    QTest::newRow("delete") << "delete" << QSize(67, 17) << 1;
    QTest::newRow("fullscreen") << "fullscreen" << QSize(50, 17) << 1;
    QTest::newRow("editor") << "editor" << QSize(47, 17) << 1;
    QTest::newRow("info") << "info" << QSize(23, 17) << 1;
    QTest::newRow("quelmar") << "quelmar" << QSize(32, 32) << 1;
    QTest::newRow("help") << "help" << QSize(69, 33) << 1;
    // The search picture has 8 frames, and searchAnimationMovesInsideItsPicture checks how they
    // differ.
    QTest::newRow("search") << "search" << QSize(107, 98) << 8;
    QTest::newRow("about") << "about" << QSize(107, 98) << 1;
}

void tst_Artwork::rendersAtItsOwnSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, frames);

    // The pixmap, the image and the frame list for one name are checked against the same size, so
    // the three calls must agree.
    const QPixmap pixmap = ql::artwork(name);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), size);

    const QImage image = ql::artworkImage(name);
    QCOMPARE(image.size(), size);
    // A drawing, not a flat fill: far more than a couple of colours once antialiased.
    QVERIFY2(distinctColours(image, 6) >= 6, qPrintable(name));

    // Every frame must be the declared size and be a drawing; a still picture gives a list of
    // exactly one frame.
    const QList<QPixmap> list = ql::artworkFrames(name);
    QCOMPARE(list.size(), frames);
    for (const QPixmap& frame : list) {
        QCOMPARE(frame.size(), size);
        QVERIFY(distinctColours(frame.toImage(), 6) >= 6);
    }
}

void tst_Artwork::unknownNameGivesNothing()
{
    // An unknown name yields a null pixmap, a null image and an empty frame list rather than a
    // placeholder picture.
    QVERIFY(ql::artwork(QStringLiteral("nothing")).isNull());
    QVERIFY(ql::artworkImage(QStringLiteral("nothing")).isNull());
    QVERIFY(ql::artworkFrames(QStringLiteral("nothing")).isEmpty());
    // A name climbing out of the assets, toward the build tree's pubm.bmp, must find nothing.
    QVERIFY(ql::artworkImage(QStringLiteral("../pubm")).isNull());
    // The empty name is treated like any unknown name.
    QVERIFY(ql::artwork(QString()).isNull());
}

void tst_Artwork::rendersAreKept()
{
    const QPixmap first = ql::artwork(QStringLiteral("help"));
    const QPixmap again = ql::artwork(QStringLiteral("help"));
    // Equal cache keys mean the second call returned the same shared pixmap data, not a fresh
    // render of the same picture.
    QCOMPARE(first.cacheKey(), again.cacheKey());
    const QImage image = ql::artworkImage(QStringLiteral("help"));
    // The image form is cached too; the temporary from the second call is compared while it is
    // still alive.
    QCOMPARE(image.cacheKey(), ql::artworkImage(QStringLiteral("help")).cacheKey());
}

void tst_Artwork::backgroundIsOpaque()
{
    // The window shows the whole face; a transparent pixel would show whatever lies below.
    const QImage face = ql::artworkImage(QStringLiteral("background")).convertToFormat(QImage::Format_ARGB32);
    // Stops at the first pixel whose alpha is not 255 and reports its coordinates in the failure
    // message.
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(face.pixel(x, y)) != 255)
                QFAIL(qPrintable(QStringLiteral("transparent at %1,%2").arg(x).arg(y)));
}

void tst_Artwork::backgroundScreenCoversTheTextView_data()
{
    // Corners and middle of the text view (34,24; 387 x 287), the largest thing on the screen.
    QTest::addColumn<QPoint>("at");
    QTest::newRow("top left") << QPoint(34, 24);
    // The right and bottom probes are the view's last pixels: 34 + 387 - 1 = 420 and 24 + 287 - 1
    // = 310.
    QTest::newRow("top right") << QPoint(420, 24);
    QTest::newRow("bottom left") << QPoint(34, 310);
    QTest::newRow("bottom right") << QPoint(420, 310);
    // Middle point: 34 + 387 / 2 = 227 and 24 + 287 / 2 = 167, using integer division.
    QTest::newRow("middle") << QPoint(227, 167);
}

void tst_Artwork::backgroundScreenCoversTheTextView()
{
    QFETCH(QPoint, at);
    const QImage face = ql::artworkImage(QStringLiteral("background"));
    // Lightness below 40 of 255 counts as black; a single pixel at each probe decides.
    QVERIFY2(lightness(face, at.x(), at.y()) < 40, "the screen is black there");
}

void tst_Artwork::backgroundWellsSitBehindTheButtons_data()
{
    // Button places in twips, as on the window; each must have a light raised well around it.
    QTest::addColumn<QRect>("twips");
    // Each row names a control and gives its left, top, width and height in twips.
    QTest::newRow("Commande5") << QRect(450, 5265, 375, 285);
    QTest::newRow("pub") << QRect(810, 5265, 375, 285);
    QTest::newRow("Command10") << QRect(1530, 5280, 750, 285);
    QTest::newRow("Command1") << QRect(2370, 5280, 765, 285);
    QTest::newRow("Commande6") << QRect(1530, 5670, 735, 285);
    QTest::newRow("Commande4") << QRect(2370, 5670, 780, 285);
    QTest::newRow("etiquette1") << QRect(330, 5700, 1020, 225);
    QTest::newRow("Commande1") << QRect(480, 6120, 1065, 285);
    QTest::newRow("Command6") << QRect(1530, 6120, 330, 285);
    QTest::newRow("Commande8") << QRect(1845, 6120, 330, 285);
    QTest::newRow("Command9") << QRect(2160, 6120, 330, 285);
    QTest::newRow("Command8") << QRect(2470, 6120, 330, 285);
    QTest::newRow("Command5") << QRect(2790, 6120, 360, 285);
    QTest::newRow("Commande3") << QRect(6480, 2970, 240, 1365);
    QTest::newRow("Command4") << QRect(6480, 4410, 240, 240);
    QTest::newRow("Check1") << QRect(150, 4830, 225, 225);
}

void tst_Artwork::backgroundWellsSitBehindTheButtons()
{
    QFETCH(QRect, twips);
    const QImage face = ql::artworkImage(QStringLiteral("background"));
    // Fifteen twips make one pixel at 96 dpi; integer division rounds down, so Commande5 at 450,
    // 5265, 375 x 285 lands at 30, 351 with size 25 x 19.
    const int left = twips.x() / 15, top = twips.y() / 15;
    const int width = twips.width() / 15, height = twips.height() / 15;
    // Just outside the left edge and just above the top edge.
    const QPoint probes[] = {{left - 2, top + height / 2}, {left + width / 2, top - 2}};
    // For Commande5 the probes fall at 28, 360 and 42, 349; both must have a lightness of at least
    // 205.
    for (const QPoint& p : probes)
        QVERIFY2(lightness(face, p.x(), p.y()) >= 205,
                 qPrintable(QStringLiteral("no well at %1,%2").arg(p.x()).arg(p.y())));
    // The strip itself is darker than its wells, so they stand out.
    QVERIFY(lightness(face, 7, 390) < 200);
    // The two fixed strip points are the same in every row; they keep a face that is light
    // everywhere from passing the well checks.
    QVERIFY(lightness(face, 95, 403) < 200);
}

void tst_Artwork::transportPicturesAreRed_data()
{
    QTest::addColumn<QString>("name");
    for (const char* n : {"scan", "next", "prev", "save", "stop"})
        QTest::newRow(n) << n;
}

void tst_Artwork::transportPicturesAreRed()
{
    QFETCH(QString, name);
    // Hue from 345 wrapping through 0 to 15 is red; more than 80 percent of the visible pixels
    // must be saturated red.
    QVERIFY2(hueShare(ql::artworkImage(name), 345, 15) > 0.8, qPrintable(name));
}

void tst_Artwork::arrowsPointTheirWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("way");  // 1 right, -1 left, 0 symmetric
    // The expected way of each picture is matched against the sign of leftHeavy's balance.
    QTest::newRow("scan") << "scan" << 1;
    QTest::newRow("next") << "next" << 1;
    QTest::newRow("prev") << "prev" << -1;
    QTest::newRow("save") << "save" << 0;
    QTest::newRow("stop") << "stop" << 0;
}

void tst_Artwork::arrowsPointTheirWay()
{
    QFETCH(QString, name);
    QFETCH(int, way);
    const double balance = leftHeavy(ql::artworkImage(name));
    // The 0.1 margin for arrows and the tighter 0.05 for symmetric pictures leave a gap, so a
    // picture that is nearly symmetric is never read as an arrow.
    if (way > 0)
        QVERIFY2(balance > 0.1, qPrintable(QString::number(balance)));
    else if (way < 0)
        QVERIFY2(balance < -0.1, qPrintable(QString::number(balance)));
    else
        QVERIFY2(qAbs(balance) < 0.05, qPrintable(QString::number(balance)));
}

void tst_Artwork::infoBubbleIsYellow()
{
    // Hues from 40 to 65 are yellow; only more than half of the visible pixels need it, which
    // leaves room for an outline or text.
    QVERIFY(hueShare(ql::artworkImage(QStringLiteral("info")), 40, 65) > 0.5);
}

void tst_Artwork::searchAnimationMovesInsideItsPicture()
{
    // Frame images are compared as QImage values, so a repeated frame fails exactly.
    const QList<QImage> frames = ql::artworkFrameImages(QStringLiteral("search"));
    QCOMPARE(frames.size(), 8);
    // The first frame must equal the still image, so a still shown before the animation starts
    // matches its first frame.
    QCOMPARE(frames.first(), ql::artworkImage(QStringLiteral("search")));
    for (int i = 0; i < frames.size(); ++i) {
        const QImage& frame = frames.at(i);
        // The modulo wraps the last frame to the first, so the loop also checks that the animation
        // does not stall at its seam.
        const QImage& next = frames.at((i + 1) % frames.size());
        QVERIFY2(frame != next, qPrintable(QStringLiteral("frame %1 equals the next").arg(i)));
        // The glass goes round inside the picture: nothing drawn on its outer edge.
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        // Top and bottom rows, then left and right columns, must be fully transparent on every
        // frame.
        for (int x = 0; x < argb.width(); ++x)
            QVERIFY(qAlpha(argb.pixel(x, 0)) == 0 && qAlpha(argb.pixel(x, argb.height() - 1)) == 0);
        for (int y = 0; y < argb.height(); ++y)
            QVERIFY(qAlpha(argb.pixel(0, y)) == 0 && qAlpha(argb.pixel(argb.width() - 1, y)) == 0);
    }
}

void tst_Artwork::appIconHasEverySize()
{
    // The application icon must offer each of the six listed sides itself, not only by scaling
    // from another size.
    const QIcon icon = ql::appIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // Each size is also rendered and checked for a real drawing, not only listed among the
        // available sizes.
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        QVERIFY(distinctColours(image, 6) >= 6);
    }
    // The 32 px icon is the dialog's Image1 picture.
    QCOMPARE(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32),
             ql::artworkImage(QStringLiteral("quelmar")).convertToFormat(QImage::Format_ARGB32));
}

void tst_Artwork::startupPictureIsA24BitBmp()
{
    // Reads the file the build puts in its tree, not a resource, so a run before the build step
    // fails to open it.
    const QString path = buildTree() + QStringLiteral("/pubm.bmp");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // 54 bytes are the BMP file header of 14 bytes plus the 40-byte info header; a shorter file
    // fails here.
    const QByteArray header = file.read(54);
    QCOMPARE(header.size(), 54);
    QCOMPARE(header.left(2), QByteArray("BM"));
    // Bits per pixel sit at offsets 28 and 29 of the header as a little-endian 16-bit value, hence
    // the low byte or'ed with the high byte shifted by 8.
    const int bits = uchar(header.at(28)) | (uchar(header.at(29)) << 8);
    QCOMPARE(bits, 24);
    file.close();

    QImageReader reader(path);
    // The reader must detect the BMP format from the content before it decodes the file.
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage picture = reader.read();
    QVERIFY2(!picture.isNull(), qPrintable(reader.errorString()));
    // It shows in the 385 x 285 preview without being cut.
    QCOMPARE(picture.size(), QSize(320, 240));
    QVERIFY(!picture.hasAlphaChannel());
    // Fifty colours separate a real picture from a plain fill or a few-colour logo.
    QVERIFY(distinctColours(picture, 50) >= 50);
}

void tst_Artwork::desktopIcons_data()
{
    QTest::addColumn<int>("side");
    // The row names are built as "16 px" and so on; qPrintable's temporary lives until newRow has
    // copied the name.
    for (int side : {16, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(side))) << side;
}

void tst_Artwork::desktopIcons()
{
    QFETCH(int, side);
    // %1 appears twice and arg fills both, so side 48 gives icons/hicolor/48x48/apps/quelmar.png.
    const QString path = buildTree() + QStringLiteral("/icons/hicolor/%1x%1/apps/quelmar.png").arg(side);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage icon = reader.read();
    // A missing file leaves the reader with an empty format, so it already fails at the format
    // comparison before the size check.
    QCOMPARE(icon.size(), QSize(side, side));
    // The device has rounded corners: the file keeps its transparency.
    QVERIFY(icon.hasAlphaChannel());
    // The top-left corner must be fully transparent and the centre fully opaque, so the rounded
    // shape survives in the file.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QVERIFY(qAlpha(icon.pixel(side / 2, side / 2)) == 255);
}

QTEST_MAIN(tst_Artwork)
#include "tst_artwork.moc"
