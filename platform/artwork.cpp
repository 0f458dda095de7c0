#include "platform/artwork.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace ql {

namespace {

const char* const kNames[] = {
    "background", "scan", "next", "prev", "save", "stop", "drive", "delete",
    "fullscreen", "editor", "info", "quelmar", "help", "search", "about",
};

bool known(const QString& name)
{
    for (const char* n : kNames)
        if (name == QLatin1String(n))
            return true;
    return false;
}

QString sourceOf(const QString& name)
{
    return QStringLiteral(":/assets/%1.svg").arg(name);
}

QImage blank(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage renderWhole(QSvgRenderer& renderer, const QSize& size)
{
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The search animation: the folders stay, the magnifying glass goes round them clockwise,
// starting from where the drawing puts it (over the top folder).
constexpr int kSearchFrames = 8;
constexpr qreal kLoopRadiusX = 32.0, kLoopRadiusY = 22.0;

QList<QImage> renderSearch(QSvgRenderer& renderer)
{
    const QSize size = renderer.defaultSize();
    const QRectF scene = renderer.boundsOnElement(QStringLiteral("scene"));
    const QRectF loupe = renderer.boundsOnElement(QStringLiteral("loupe"));
    QList<QImage> frames;
    for (int k = 0; k < kSearchFrames; ++k) {
        const qreal angle = 2 * M_PI * k / kSearchFrames;
        // Offset from the drawn place, which is the top of the loop.
        const QPointF offset(kLoopRadiusX * qSin(angle), kLoopRadiusY * (1 - qCos(angle)));
        QImage image = blank(size);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QStringLiteral("scene"), scene);
        renderer.render(&painter, QStringLiteral("loupe"), loupe.translated(offset));
        painter.end();
        frames.append(image);
    }
    return frames;
}

QList<QImage> renderFrames(const QString& name)
{
    QSvgRenderer renderer(sourceOf(name));
    if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
        qWarning("artwork: cannot read %s", qPrintable(sourceOf(name)));
        return {};
    }
    if (name == QLatin1String("search"))
        return renderSearch(renderer);
    return {renderWhole(renderer, renderer.defaultSize())};
}

QMutex imagesLock;

QList<QImage> cachedImages(const QString& name)
{
    static QHash<QString, QList<QImage>> images;
    if (!known(name))
        return {};
    QMutexLocker lock(&imagesLock);
    auto it = images.constFind(name);
    if (it == images.constEnd())
        it = images.insert(name, renderFrames(name));
    return *it;
}

// Pixmaps and the icon belong to the user-interface thread, as do their callers. They are let
// go with the application object, before the window system goes away.
struct PixmapCache {
    QHash<QString, QList<QPixmap>> pixmaps;
    QIcon icon;
};

PixmapCache*& pixmapCacheSlot()
{
    static PixmapCache* cache = nullptr;
    return cache;
}

void dropPixmapCache()
{
    delete pixmapCacheSlot();
    pixmapCacheSlot() = nullptr;
}

PixmapCache& pixmapCache()
{
    PixmapCache*& cache = pixmapCacheSlot();
    if (!cache) {
        cache = new PixmapCache;
        qAddPostRoutine(dropPixmapCache);
    }
    return *cache;
}

} // namespace

QList<QImage> artworkFrameImages(const QString& name)
{
    return cachedImages(name);
}

QImage artworkImage(const QString& name)
{
    const QList<QImage> frames = cachedImages(name);
    return frames.isEmpty() ? QImage() : frames.first();
}

QList<QPixmap> artworkFrames(const QString& name)
{
    PixmapCache& cache = pixmapCache();
    auto it = cache.pixmaps.constFind(name);
    if (it == cache.pixmaps.constEnd()) {
        QList<QPixmap> list;
        for (const QImage& image : cachedImages(name))
            list.append(QPixmap::fromImage(image));
        if (list.isEmpty())
            return {};
        it = cache.pixmaps.insert(name, list);
    }
    return *it;
}

QPixmap artwork(const QString& name)
{
    const QList<QPixmap> frames = artworkFrames(name);
    return frames.isEmpty() ? QPixmap() : frames.first();
}

QIcon appIcon()
{
    PixmapCache& cache = pixmapCache();
    if (cache.icon.isNull()) {
        QSvgRenderer renderer(sourceOf(QStringLiteral("quelmar")));
        if (!renderer.isValid())
            return {};
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            cache.icon.addPixmap(QPixmap::fromImage(renderWhole(renderer, QSize(side, side))));
    }
    return cache.icon;
}

} // namespace ql
