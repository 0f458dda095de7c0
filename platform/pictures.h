#pragma once
// Picture loading and saving. Loads BMP, ICO, JPG, GIF (Qt's readers, guarded) and WMF (our own
// metafile player on QPainter). Any other or damaged content fails with 481; a missing file 53.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace ql {

// What a view needs of a picture: the whole of it, or only what a frame of `frame` pixels shows
// of it, scaled to the frame (Scaled) or centred in it at its own size (Centred).
struct ViewRequest {
    enum Mode { Whole, Scaled, Centred };
    Mode mode = Whole;
    QSize frame;
    bool operator==(const ViewRequest&) const = default;
};

// A picture as a view shows it. When only the view's share was decoded, `source` keeps the file's
// bytes, from which the whole picture is decoded exactly as a whole load would, when asked.
struct ViewPicture {
    QImage shown;       // what the view draws
    QSize whole;        // the picture's own size
    // Where `shown` lies in the picture's own pixels; empty when `shown` is the whole picture
    // scaled to the frame.
    QRect part;
    QByteArray source;  // empty when `shown` is the whole picture
    bool isWhole() const { return source.isEmpty(); }
};

class Pictures {
public:
    // Largest picture accepted, in pixels (width × height); larger ones fail with 481 before
    // any pixel is decoded.
    static constexpr qint64 kMaxPixels = 200'000'000;

    // Raises Qt's image allocation limit once (a 48-megapixel photo must load).
    static void configureImageLimits();

    // Loads a native file. 53 missing, 75 unreadable, 481 not a picture of the five kinds
    // (content decides, not the extension), truncated, or larger than kMaxPixels.
    static QImage load(const QString& nativePath);
    // Same, and beyond the five kinds any picture one of Qt's installed readers recognises by
    // its content (PNG, WebP, TIFF, ...), read straight from the file with the same size limit;
    // readers that cannot tell their files from others by content are left out.
    static QImage loadAnyKind(const QString& nativePath);
    // Same from a plain file already opened for reading (a name Qt cannot open), whose
    // descriptor the call takes over and closes.
    static QImage loadOpenFile(int fd, bool anyKind);
    // Same from bytes already read (the fuzz targets use it).
    static QImage decode(const QByteArray& bytes);

    // The same loads for a view. A large JPEG is decoded at the frame's size, or only the part a
    // centred frame shows, which costs a fraction of the whole; every other picture is whole.
    static ViewPicture loadView(const QString& nativePath, bool anyKind, const ViewRequest& want);
    static ViewPicture loadOpenFileView(int fd, bool anyKind, const ViewRequest& want);
    static ViewPicture decodeView(QByteArray bytes, const ViewRequest& want);

    // Writes a 24-bit BMP; transparency is composited onto `background` first.
    // 75 when the file cannot be written; 481 for an empty picture.
    static void saveBmp(const QImage& picture, const QString& nativePath, const QColor& background = Qt::white);

    // System clipboard.
    static void clearClipboard();
    static void setClipboardImage(const QImage& picture);  // 481 for an empty picture
};

// The metafile player: placeable (0x9AC6CDD7 header) and plain WMF. Every count and size is
// checked against the record and the file length; work is bounded. 481 on any fault.
QImage renderWmf(const QByteArray& bytes);

} // namespace ql
