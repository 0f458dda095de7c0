#include "platform/artwork.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QResource>

#include <cstring>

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

// The pictures are rendered from their SVG sources during the build and kept, uncompressed, in
// the program's resources as raw pixels: "QLPX", width and height (32-bit little-endian), then
// premultiplied 32-bit pixels. The images share the resource's memory, so nothing is decoded
// or copied at start-up. The search animation is one file per frame.
constexpr int kSearchFrames = 8;
constexpr qsizetype kRawHeader = 12;

quint32 littleEndian32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QImage readPicture(const QString& file)
{
    const QResource resource(QStringLiteral(":/assets/") + file);
    const uchar* data = resource.data();
    const qint64 size = resource.size();
    if (resource.isValid() && data && resource.compressionAlgorithm() == QResource::Compression::NoCompression
        && size >= kRawHeader && std::memcmp(data, "QLPX", 4) == 0) {
        const quint32 width = littleEndian32(data + 4), height = littleEndian32(data + 8);
        if (width > 0 && height > 0 && width <= 4096 && height <= 4096
            && size == kRawHeader + qint64(width) * height * 4) {
            const QImage shared(data + kRawHeader, int(width), int(height), int(width) * 4,
                                QImage::Format_ARGB32_Premultiplied);
            // Pixels are read as 32-bit words: should the resource data ever sit at an odd
            // address, the picture gets a copy of its own.
            if (reinterpret_cast<quintptr>(data + kRawHeader) % alignof(quint32) == 0)
                return shared;
            return shared.copy();
        }
    }
    qWarning("artwork: cannot read %s", qPrintable(file));
    return {};
}

QList<QImage> readFrames(const QString& name)
{
    if (name == QLatin1String("search")) {
        QList<QImage> frames;
        for (int k = 0; k < kSearchFrames; ++k) {
            const QImage frame = readPicture(QStringLiteral("search-%1.argb").arg(k));
            if (frame.isNull())
                return {};
            frames.append(frame);
        }
        return frames;
    }
    const QImage image = readPicture(name + QStringLiteral(".argb"));
    if (image.isNull())
        return {};
    return {image};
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
        it = images.insert(name, readFrames(name));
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
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage image = readPicture(QStringLiteral("quelmar-%1.argb").arg(side));
            if (!image.isNull())
                cache.icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return cache.icon;
}

} // namespace ql
