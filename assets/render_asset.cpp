// Build-time tool: renders one SVG picture to a bitmap file.
//
//   quelmar_render_asset <source.svg> <output.bmp|.png> [<size>|<width>x<height>]
//
// Without a size the picture's own size is used. A .bmp is written as a 24-bit picture
// (transparent parts laid on black); a .png keeps its transparency. Missing folders of the
// output are created.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QStringList>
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

} // namespace

int main(int argc, char** argv)
{
    // A build step has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("usage: quelmar_render_asset <source.svg> <output.bmp|.png> [<w>x<h>]"));

    QSvgRenderer renderer;
    if (!renderer.load(args.at(1)) || !renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));

    QSize size = renderer.defaultSize();
    if (args.size() == 4 && !parseSize(args.at(3), size))
        return fail(QStringLiteral("bad size %1").arg(args.at(3)));
    if (size.isEmpty())
        return fail(QStringLiteral("%1 has no size").arg(args.at(1)));

    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    const QString output = args.at(2);
    const QString suffix = QFileInfo(output).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("bmp")) {
        QImage opaque(size, QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter(&opaque).drawImage(0, 0, picture);
        picture = opaque.convertToFormat(QImage::Format_RGB888);
        format = "BMP";
    } else if (suffix == QLatin1String("png")) {
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        format = "PNG";
    } else {
        return fail(QStringLiteral("unknown output kind %1").arg(output));
    }

    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(output));
    if (!picture.save(output, format.constData()))
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
