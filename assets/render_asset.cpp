// Build-time tool: renders one SVG picture to a bitmap file.
//
//   quelmar_render_asset <source.svg> <output.bmp|.png|.argb> [<size>|<width>x<height>]
//   quelmar_render_asset --search-frames <source.svg> <output-pattern.argb>
//
// Without a size the picture's own size is used. A .bmp is written as a 24-bit picture
// (transparent parts laid on black); a .png keeps its transparency. An .argb file is the raw
// picture the program shows without decoding anything: "QLPX", the width and the height (32-bit,
// little-endian), then the premultiplied 32-bit pixels row by row in this machine's byte order.
// Missing folders of the output are created.
//
// --search-frames renders the search animation: the picture's "scene" stays, its "loupe" goes
// round it clockwise, starting from where the drawing puts it (over the top folder). Frame k is
// written where "%1" stands in the pattern.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QStringList>
#include <QtMath>
#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "quelmar_render_asset: %s\n", qPrintable(message));
    return 1;
}

bool parseSize(const QString& text, QSize& size)
{
    const QStringList parts = text.toLower().split(QLatin1Char('x'));
    if (parts.size() > 2)
        return false;
    bool okW = false, okH = false;
    const int w = parts.at(0).toInt(&okW);
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okH) : w;
    if (parts.size() == 1)
        okH = okW;
    if (!okW || !okH || w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    size = QSize(w, h);
    return true;
}

QImage blank(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool writeRaw(const QImage& picture, const QString& output)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray data("QLPX");
    for (quint32 v : {quint32(pixels.width()), quint32(pixels.height())})
        for (int shift = 0; shift < 32; shift += 8)
            data.append(char((v >> shift) & 0xFF));
    for (int y = 0; y < pixels.height(); ++y)
        data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        fail(QStringLiteral("cannot write %1").arg(output));
        return false;
    }
    return true;
}

bool writePicture(QImage picture, const QString& output)
{
    const QString suffix = QFileInfo(output).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("bmp")) {
        QImage opaque(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter(&opaque).drawImage(0, 0, picture);
        picture = opaque.convertToFormat(QImage::Format_RGB888);
        format = "BMP";
    } else if (suffix == QLatin1String("png")) {
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        format = "PNG";
    } else if (suffix != QLatin1String("argb")) {
        fail(QStringLiteral("unknown output kind %1").arg(output));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(output).absolutePath())) {
        fail(QStringLiteral("cannot create the folder of %1").arg(output));
        return false;
    }
    if (format.isEmpty())
        return writeRaw(picture, output);
    if (!picture.save(output, format.constData())) {
        fail(QStringLiteral("cannot write %1").arg(output));
        return false;
    }
    return true;
}

constexpr int kSearchFrames = 8;
constexpr qreal kLoopRadiusX = 32.0, kLoopRadiusY = 22.0;

int renderSearchFrames(const QString& source, const QString& pattern)
{
    QSvgRenderer renderer;
    if (!renderer.load(source) || !renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(source));
    if (!pattern.contains(QLatin1String("%1")))
        return fail(QStringLiteral("the output pattern %1 has no place for the frame number").arg(pattern));
    const QSize size = renderer.defaultSize();
    const QRectF scene = renderer.boundsOnElement(QStringLiteral("scene"));
    const QRectF loupe = renderer.boundsOnElement(QStringLiteral("loupe"));
    if (size.isEmpty() || scene.isEmpty() || loupe.isEmpty())
        return fail(QStringLiteral("%1 lacks its scene or its loupe").arg(source));
    for (int k = 0; k < kSearchFrames; ++k) {
        const qreal angle = 2 * M_PI * k / kSearchFrames;
        // Offset from the drawn place, which is the top of the loop.
        const QPointF offset(kLoopRadiusX * qSin(angle), kLoopRadiusY * (1 - qCos(angle)));
        QImage image = blank(size);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QStringLiteral("scene"), scene);
            renderer.render(&painter, QStringLiteral("loupe"), loupe.translated(offset));
        }
        if (!writePicture(image, pattern.arg(k)))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A build step has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--search-frames"))
        return renderSearchFrames(args.at(2), args.at(3));
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("usage: quelmar_render_asset <source.svg> <output.bmp|.png|.argb> [<w>x<h>]\n"
                                           "       quelmar_render_asset --search-frames <source.svg> <output-%1.argb>"));

    QSvgRenderer renderer;
    if (!renderer.load(args.at(1)) || !renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));

    QSize size = renderer.defaultSize();
    if (args.size() == 4 && !parseSize(args.at(3), size))
        return fail(QStringLiteral("bad size %1").arg(args.at(3)));
    if (size.isEmpty())
        return fail(QStringLiteral("%1 has no size").arg(args.at(1)));

    QImage picture = blank(size);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    return writePicture(picture, args.at(2)) ? 0 : 1;
}
