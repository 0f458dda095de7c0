// The metafile player: replays the drawing records of a WMF on a QPainter over a white picture,
// once the checking pass (wmf_check) has found the file whole and its frame. Every record's
// fields are read through bounds-checked accessors, and the work is bounded (records, points,
// text, bitmap pixels, and the estimate of the pixels touched kept by wmf_cost), so no file can
// keep the viewer busy.
#include "platform/errors.h"
#include "platform/picture_internals.h"
#include "platform/pictures.h"
#include "platform/textcodec.h"
#include "platform/wmf_check.h"
#include "platform/wmf_cost.h"
#include "platform/wmf_records.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtMath>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ql {

using detail::le16;
using detail::le32;
using detail::les16;
using detail::les32;
using namespace wmf;

namespace {

// countPoints adds every polygon's count to points_ before the polygon is allocated, so many small
// shapes add up against this one limit.
constexpr qint64 kMaxPoints = 4'000'000;             // all polylines and polygons together
// drawText adds each record's byte count to textChars_ before trailing NULs are dropped, so every
// text record counts its full length.
constexpr qint64 kMaxTextChars = 100'000;
// bitmap passes what is left of this to readPackedDib, and deviceBitmap checks it before
// allocating, so the limit holds across every bitmap record of the file.
constexpr qint64 kMaxBitmapPixels = 64ll * 1024 * 1024; // all embedded bitmaps together

// Device coordinates are kept within this (a legitimate drawing stays well inside), and the
// window's scale within these bounds, so that no sum or rounding overflows.
constexpr qreal kMaxCoordinate = 4e8;
// setMapping leaves the mapping as it was when either scale, in pixels per logical unit, falls
// outside these bounds.
constexpr qreal kMinScale = 1e-6;
constexpr qreal kMaxScale = 65536;
// A SaveDC beyond this depth is dropped, so a later RestoreDC counts only the states that were
// kept.
constexpr int kMaxSavedStates = 1024;
// Once the table holds this many slots and none is free, addObject drops the new object.
constexpr int kMaxObjects = 65536;                   // object indexes are 16-bit

constexpr int kWholeStrokePoints = 16;           // wider lines with more points go segment by segment

// A pen as the create-pen record gives it. The style holds the dash kind under kPenStyleMask and
// the cap and join under their own masks, all read by usePen.
struct LogPen {
    quint16 style = kPenSolid;
    int width = 0; // logical; 0 is one pixel
    QColor colour = Qt::black;
};

// A logical font as the create-font record lays it out. Height and width are logical units, which
// drawText and deviceFont turn into pixels through the current scale.
struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString face;
};

// One slot of the object table. The kind tells selectObject which of the three members to copy
// into the state; Other is used for palettes and regions, which have nothing to draw.
struct GdiObject {
    enum Kind { Pen, Brush, Font, Other } kind = Other;
    LogPen pen;
    QBrush brush;
    LogFont font;
};

// The device context: everything the records set. SaveDC copies it whole, so RestoreDC brings back
// pen, brush, font, mapping and clip together.
struct DcState {
    LogPen pen;
    QBrush brush = QBrush(Qt::white);
    LogFont font;
    QColor textColour = Qt::black;
    QColor bkColour = Qt::white;
    int bkMode = kBkOpaque;
    quint16 textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    // The mapping starts in the fixed text mode, where setMapping ignores the viewport extent and
    // maps the window onto the frame.
    int mapMode = MapText;
    QPointF windowOrg;
    // The window extent in logical units. Through setMapping, its sign on each axis decides which
    // way that axis runs on the picture.
    QPointF windowExt;
    // The viewport, in the recording device's units: its origin, and the extent the window maps
    // onto (which counts only in the two scalable map modes).
    QPointF viewportOrg;
    QPointF viewportExt;
    // The current position in logical units. MoveTo and LineTo set it, and text drawn with
    // kAlignUpdateCp moves it.
    QPointF current;
    // When false, the clip is the whole picture and clip is not read. The first IntersectClipRect
    // or ExcludeClipRect then starts from bounds_.
    bool clipped = false;
    QRegion clip;
    quint16 rop2 = 13; // how pens and brushes mix with the picture: copy
    int charExtra = 0;  // logical units after each letter
    int breakExtra = 0; // logical units shared among the spaces of a text
    // The number of spaces breakExtra is shared among; zero turns justification off.
    int breakCount = 0;
};

// Replays records through a painter that stays open on the caller's picture for the Player's whole
// life. state_ is the live device context and saved_ is its SaveDC stack.
class Player {
public:
    // budget_ is built from the picture's rectangle, and later uses it to estimate the visible
    // area of each operation.
    Player(const uchar* data, const Layout& layout, QImage& target)
        : data_(data), layout_(layout), image_(target), painter_(&target),
          bounds_(0, 0, target.width(), target.height()), budget_(bounds_)
    {
        state_.windowOrg = layout.origin;
        state_.windowExt = layout.extent;
        // A device unit is what a unit of the frame is on the picture; the viewport starts as the
        // frame, so that the window maps onto the whole picture.
        frameViewport_ = QPointF(std::abs(layout.extent.x()), std::abs(layout.extent.y()));
        // A frame with zero width or height gives no device unit; the check comes before
        // deviceUnit_ divides by it.
        if (frameViewport_.x() == 0 || frameViewport_.y() == 0)
            fault("bad frame");
        // Pixels per device unit. For example, a frame of 1000 by 500 drawn on a 200 by 100
        // picture gives 0.2 in both directions.
        deviceUnit_ = QPointF(target.width() / frameViewport_.x(), target.height() / frameViewport_.y());
        state_.viewportExt = frameViewport_;
        // In the text map mode the scale comes out as deviceUnit_ times the sign of the extent, so
        // a negative frame extent flips that axis.
        if (!setMapping(layout.extent, state_.viewportExt, MapText))
            fault("bad frame");
        // Edges are drawn without antialiasing, so each pixel is either painted or left.
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // QFont and text layout need a QGuiApplication. Without one, drawText still fills opaque
        // boxes but draws no letters.
        canDrawText_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }

    // Walks the records from the first one the layout gives. Each header holds the record's size
    // in 16-bit words and its function, and the walk stops at the end-of-file record.
    void run()
    {
        qsizetype pos = layout_.firstRecord;
        while (true) {
            RecordData r;
            // The size field counts 16-bit words, so a size of 10 is 20 bytes, header included.
            const qint64 bytes = qint64(le32(data_ + pos)) * 2;
            r.function = le16(data_ + pos + 4);
            r.p = data_ + pos + kRecordHeaderBytes;
            // r.size counts only the parameters after the header, and RecordData's accessors check
            // their reads against it.
            r.size = qsizetype(bytes) - kRecordHeaderBytes;
            if (r.function == Eof)
                break;
            play(r);
            // The walk has no bounds test of its own; it follows the chain of record sizes that
            // the checking pass accepted.
            pos += qsizetype(bytes);
        }
        // Ending the painter finishes all drawing before renderWmf hands the picture back.
        painter_.end();
    }

private:
    // -- coordinates ----------------------------------------------------------------------------

    // Maps the window onto the viewport (the whole picture unless the file moves or sizes it);
    // false (and nothing changed) for a scale out of bounds.
    bool setMapping(const QPointF& extent, const QPointF& viewport, int mapMode)
    {
        // A zero extent on either side would divide by zero below, so such a record changes
        // nothing.
        if (extent.x() == 0 || extent.y() == 0 || viewport.x() == 0 || viewport.y() == 0)
            return false;
        // Only the isotropic and anisotropic modes honour the viewport extent. Every other mode
        // maps the window onto the frame's size.
        const bool scalable = mapMode == MapIsotropic || mapMode == MapAnisotropic;
        const QPointF to = scalable ? viewport : frameViewport_;
        // Pixels per logical unit. For example, a window extent of 2000 onto a viewport of 1000
        // device units, at 0.2 pixels a unit, gives 0.2 × 1000 / 2000 = 0.1.
        qreal sx = deviceUnit_.x() * to.x() / extent.x();
        qreal sy = deviceUnit_.y() * to.y() / extent.y();
        // Isotropic mode keeps units square: the smaller magnitude is used on both axes, and each
        // axis keeps its own sign, so a flipped axis stays flipped.
        if (mapMode == MapIsotropic) {
            const qreal s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        // The negated test also refuses NaN, which fails both comparisons.
        for (qreal v : {sx, sy}) {
            if (!(std::abs(v) >= kMinScale && std::abs(v) <= kMaxScale))
                return false;
        }
        // Only a mapping within bounds is stored, so a refused record leaves the previous window,
        // viewport, mode and scales intact.
        state_.windowExt = extent;
        state_.viewportExt = viewport;
        state_.mapMode = mapMode;
        scaleX_ = sx;
        scaleY_ = sy;
        return true;
    }
    // SetMapMode, SetWindowExt and ScaleWindowExt come through here, keeping the current viewport
    // extent.
    bool setWindow(const QPointF& extent, int mapMode) { return setMapping(extent, state_.viewportExt, mapMode); }
    // The scales are kept outside DcState, so after RestoreDC replaces state_ they must be derived
    // again from the restored window, viewport and mode.
    void updateTransform() { setMapping(state_.windowExt, state_.viewportExt, state_.mapMode); }
    // The viewport origin is clamped rather than refused, so repeated OffsetViewportOrg records
    // cannot push it without end.
    void moveViewport(const QPointF& origin)
    {
        const qreal far = kMaxCoordinate;
        state_.viewportOrg = QPointF(std::clamp(origin.x(), -far, far), std::clamp(origin.y(), -far, far));
    }
    // Maps a logical point to pixels: the viewport origin in device units, plus the distance from
    // the window origin times the scale. For example, with the viewport at 0, the window origin at
    // 100, x 150 and scale 0.2, the result is 10. Both results are clamped so later sums stay in
    // range.
    QPointF dev(qreal x, qreal y) const
    {
        return QPointF(std::clamp(state_.viewportOrg.x() * deviceUnit_.x() + (x - state_.windowOrg.x()) * scaleX_,
                                  -kMaxCoordinate, kMaxCoordinate),
                       std::clamp(state_.viewportOrg.y() * deviceUnit_.y() + (y - state_.windowOrg.y()) * scaleY_,
                                  -kMaxCoordinate, kMaxCoordinate));
    }
    // normalized() accepts corners in any order and under flipped axes, and always yields a
    // positive width and height.
    QRectF devRect(qreal left, qreal top, qreal right, qreal bottom) const
    {
        return QRectF(dev(left, top), dev(right, bottom)).normalized();
    }

    // -- work bound -----------------------------------------------------------------------------

    void charge(double ns) { budget_.charge(ns); }
    // These forward to budget_, adding the cost of the current clip's rectangles wherever the
    // budget takes one.
    double visibleArea(const QRectF& r) const { return budget_.visibleArea(r); }
    double rowsCrossed(qreal y0, qreal y1) const { return budget_.rowsCrossed(y0, y1); }
    // With no clip set, the cost is figured for zero clip rectangles, although the painter clips
    // to the whole picture.
    double clipCost() const { return WorkBudget::clipCost(state_.clipped ? state_.clip.rectCount() : 0); }
    void chargeFill(const QRectF& bounds, double crossings, bool patterned)
    {
        budget_.chargeFill(bounds, crossings, patterned, clipCost());
    }
    void chargeFill(const QRectF& bounds, bool patterned) { budget_.chargeFill(bounds, patterned, clipCost()); }
    void chargeStroke(double length, qreal width) { budget_.chargeStroke(length, width, clipCost()); }
    // Every brush but a solid one counts as patterned, so hatches and bitmap brushes alike are
    // charged as patterned fills.
    bool patterned(const QBrush& brush) const { return brush.style() != Qt::SolidPattern; }
    // readPoints calls this before allocating the polygon, so an oversized count fails before its
    // memory is taken.
    void countPoints(qint64 n)
    {
        points_ += n;
        if (points_ > kMaxPoints)
            fault("too many points");
    }

    // -- drawing tools --------------------------------------------------------------------------

    qreal penWidth() const
    {
        // A width of 0 or less is one pixel. Any other logical width scales by the x scale alone:
        // width 10 at 0.2 is 2 pixels. The result is then held between one pixel and twice the
        // picture's longer side.
        const qreal w = state_.pen.width <= 0 ? 1 : std::abs(state_.pen.width * scaleX_);
        return std::clamp<qreal>(w, 1, 2 * std::max(bounds_.width(), bounds_.height()));
    }
    bool hasPen() const { return (state_.pen.style & kPenStyleMask) != kPenNull; }
    bool hasBrush() const { return state_.brush.style() != Qt::NoBrush; }

    void usePen(bool stroke)
    {
        if (!stroke || !hasPen()) {
            painter_.setPen(Qt::NoPen);
            return;
        }
        const qreal width = penWidth();
        QPen pen(state_.pen.colour, width);
        // A cosmetic pen keeps the pixel width computed here, so the painter's transform never
        // scales it again.
        pen.setCosmetic(true);
        // Styled lines are one pixel wide; a wider pen draws solid.
        if (width <= 1.5) {
            // Masking off the cap and join bits leaves the dash kind; solid and every unlisted
            // kind draw solid.
            switch (state_.pen.style & kPenStyleMask) {
            case kPenDash: pen.setStyle(Qt::DashLine); break;
            case kPenDot: pen.setStyle(Qt::DotLine); break;
            case kPenDashDot: pen.setStyle(Qt::DashDotLine); break;
            case kPenDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
            default: break;
            }
        }
        switch (state_.pen.style & kPenCapMask) {
        case kPenCapSquare: pen.setCapStyle(Qt::SquareCap); break;
        case kPenCapFlat: pen.setCapStyle(Qt::FlatCap); break;
        // Any cap bits other than square or flat give a round cap, as does a pen with no cap bits.
        default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (state_.pen.style & kPenJoinMask) {
        case kPenJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
        case kPenJoinMiter: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
        painter_.setPen(pen);
    }
    // How pens and brushes mix with the picture; false when they leave it as it is.
    bool useMix()
    {
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (state_.rop2) {
        case kMixBlack: mode = QPainter::RasterOp_ClearDestination; break;
        case kMixNotMergePen: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case kMixMaskNotPen: mode = QPainter::RasterOp_NotSourceAndDestination; break;
        case kMixNotCopyPen: mode = QPainter::RasterOp_NotSource; break;
        case kMixMaskPenNot: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case kMixNot: mode = QPainter::RasterOp_NotDestination; break;
        case kMixXorPen: mode = QPainter::RasterOp_SourceXorDestination; break;
        case kMixNotMaskPen: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
        case kMixMaskPen: mode = QPainter::RasterOp_SourceAndDestination; break;
        case kMixNotXorPen: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        // A no-op mix returns before the mode changes, and useTools then draws with neither pen
        // nor brush.
        case kMixNop: return false;
        case kMixMergeNotPen: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        case kMixMergePenNot: mode = QPainter::RasterOp_SourceOrNotDestination; break;
        case kMixMergePen: mode = QPainter::RasterOp_SourceOrDestination; break;
        case kMixWhite: mode = QPainter::RasterOp_SetDestination; break;
        default: break; // copy, and values no device knows
        }
        painter_.setCompositionMode(mode);
        return true;
    }
    // Each shape sets its tools here just before drawing, so pen, brush, mix and background follow
    // state_ as it stands at that record.
    void useTools(bool stroke, bool fill)
    {
        const bool draws = useMix();
        usePen(stroke && draws);
        painter_.setBrush(fill && draws ? state_.brush : QBrush());
        // Background mode and colour matter for dashed pens and hatched brushes, whose gaps are
        // filled only in opaque mode.
        painter_.setBackgroundMode(state_.bkMode == kBkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
        painter_.setBackground(state_.bkColour);
    }
    // Text, pixels and bitmaps are not mixed by the pen's mode.
    void plainMix() { painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); }

    // The painter always clips, to the whole picture when the file sets no clip: a painter whose
    // clipping was turned off and on again loses its region at the next change of background
    // mode, and would paint over what the file excluded.
    void applyClip()
    {
        // The charge grows with the region's rectangle count, so a region cut into many pieces
        // costs more each time it is installed.
        const QRegion region = state_.clipped ? state_.clip : QRegion(bounds_.toRect());
        charge(region.rectCount() * kNsPerClipRect * 4);
        painter_.setClipRegion(region);
    }

    // -- objects --------------------------------------------------------------------------------

    void addObject(GdiObject object)
    {
        // A freed index is reused first, the lowest one since the set is ordered; otherwise a new
        // slot is appended. When the table is full the object is dropped, and a later select of
        // that index finds nothing.
        int index;
        if (!freeSlots_.empty()) {
            index = *freeSlots_.begin();
            freeSlots_.erase(freeSlots_.begin());
        } else if (int(objects_.size()) < kMaxObjects) {
            index = int(objects_.size());
            objects_.emplace_back();
        } else {
            return; // table full: the creation fails, as it would on the device
        }
        // Overwrites the slot, which deleteObject has emptied or emplace_back has just added.
        objects_[size_t(index)] = std::move(object);
    }
    // An index that is out of range, deleted or never filled is ignored, and the state stays as it
    // was.
    void selectObject(int index)
    {
        if (index < 0 || index >= int(objects_.size()) || !objects_[size_t(index)])
            return;
        // Selecting copies the object into the state, so deleting the object later does not change
        // what is drawn with it.
        const GdiObject& o = *objects_[size_t(index)];
        switch (o.kind) {
        case GdiObject::Pen: state_.pen = o.pen; break;
        case GdiObject::Brush: state_.brush = o.brush; break;
        case GdiObject::Font: state_.font = o.font; break;
        case GdiObject::Other: break;
        }
    }
    // Frees the slot for the next creation. A second delete of the same index finds the slot empty
    // and does nothing.
    void deleteObject(int index)
    {
        if (index < 0 || index >= int(objects_.size()) || !objects_[size_t(index)])
            return;
        objects_[size_t(index)].reset();
        freeSlots_.insert(index);
    }

    // Turns a logical brush into a Qt brush. Hatches 0 to 5 are horizontal, vertical, the two
    // diagonals, cross and diagonal cross, and an unknown hatch fills solid.
    QBrush logBrush(quint16 style, const QColor& colour, quint16 hatch) const
    {
        switch (style) {
        case kBrushSolid: return QBrush(colour);
        case kBrushNull: return QBrush(Qt::NoBrush);
        case kBrushHatched:
            switch (hatch) {
            case 0: return QBrush(colour, Qt::HorPattern);
            case 1: return QBrush(colour, Qt::VerPattern);
            case 2: return QBrush(colour, Qt::FDiagPattern);
            case 3: return QBrush(colour, Qt::BDiagPattern);
            case 4: return QBrush(colour, Qt::CrossPattern);
            case 5: return QBrush(colour, Qt::DiagCrossPattern);
            default: return QBrush(colour);
            }
        default: return QBrush(colour, Qt::Dense4Pattern); // a pattern we do not have
        }
    }

    // -- bitmaps --------------------------------------------------------------------------------

    // Decodes a packed bitmap of a record; a damaged one fails the whole file.
    std::optional<QImage> bitmap(const RecordData& r, qsizetype at, bool paletteIndices)
    {
        // The 12 bytes of the smallest header, which hold the header size and the core header's
        // bit count, must lie inside the record.
        r.need(at, 12);
        const uchar* dib = r.p + at;
        const qsizetype length = r.size - at;
        const quint32 infoSize = le32(dib);
        // A 12-byte core header keeps its bit count at offset 10 and the larger headers at 14. A
        // record too short for that gives 0, which the palette test below treats as a palette
        // depth.
        const int bits = infoSize == 12 ? le16(dib + 10) : (length >= 16 ? le16(dib + 14) : 0);
        if (paletteIndices && bits <= 8)
            return std::nullopt; // colours index the device's palette: nothing to show
        // The allowance passed is what kMaxBitmapPixels leaves after earlier bitmaps, so the limit
        // holds across the file.
        const QImage image = detail::readPackedDib(dib, length, false, kMaxBitmapPixels - bitmapPixels_);
        if (image.isNull())
            fault("damaged bitmap");
        bitmapPixels_ += qint64(image.width()) * image.height();
        charge(double(image.width()) * image.height() * kNsPerImagePixel);
        // Each decoded bitmap is handed on in 32-bit RGB, the picture's own format.
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // Decodes the device bitmap of the old bitmap records: rows top-down, no colour table. One
    // bit a pixel takes the text colour for 0 and the background colour for 1, as on a colour
    // device; 24 and 32 bits are blue, green, red. Other depths index the recording device's
    // palette, which the file does not hold: nothing to show.
    std::optional<QImage> deviceBitmap(const RecordData& r, qsizetype at)
    {
        // The fields after the first two bytes are width, height, bytes per row, planes and bits
        // per pixel; the rows start at at + 10.
        const int w = r.s16(at + 2), h = r.s16(at + 4), stride = r.s16(at + 6);
        const int planes = r.byte(at + 8), bits = r.byte(at + 9);
        // Each row must hold w pixels. For example, 10 one-bit pixels need a stride of at least 2
        // bytes, since 16 bits cover 10.
        if (w <= 0 || h <= 0 || stride <= 0 || planes != 1 || qint64(stride) * 8 < qint64(w) * bits)
            fault("damaged bitmap");
        if (bits != 1 && bits != 24 && bits != 32)
            return std::nullopt;
        // The whole pixel block, stride times height bytes, must lie inside the record before any
        // row is read.
        r.need(at + 10, qint64(stride) * h);
        const qint64 pixels = qint64(w) * h;
        // The limit is checked before the image is allocated, so it bounds memory as well as work.
        if (bitmapPixels_ + pixels > kMaxBitmapPixels)
            fault("too many bitmap pixels");
        bitmapPixels_ += pixels;
        charge(double(pixels) * kNsPerImagePixel);
        QImage image(w, h, QImage::Format_RGB32);
        if (image.isNull())
            fault("no memory for a bitmap");
        // The colours come from the state at this record, so a later SetTextColor or SetBkColor
        // does not recolour a bitmap already drawn.
        const QRgb zero = state_.textColour.rgb(), one = state_.bkColour.rgb();
        for (int y = 0; y < h; ++y) {
            const uchar* row = r.p + at + 10 + qsizetype(y) * stride;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (bits == 1) {
                    // Bits run from the most significant one down: pixel 9 is bit 0x40 of byte 1.
                    out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? one : zero;
                } else {
                    // Pixels of 24 and 32 bits step 3 or 4 bytes; the fourth byte of a 32-bit
                    // pixel is not read.
                    const uchar* px = row + x * (bits / 8);
                    out[x] = qRgb(px[2], px[1], px[0]);
                }
            }
        }
        return image;
    }
    // A negative height marks rows stored top-down. The core header keeps the height as 16 bits at
    // offset 6, the larger headers as 32 bits at offset 8.
    static bool topDown(const uchar* dib, qsizetype length)
    {
        const quint32 infoSize = le32(dib);
        if (infoSize == 12)
            return les16(dib + 6) < 0;
        return length >= 12 && les32(dib + 8) < 0;
    }
    // Only four source operations mix with the picture; every other one, source copy included,
    // paints the bitmap as it is.
    static QPainter::CompositionMode modeFor(quint32 rop)
    {
        switch (rop) {
        case kRopSrcAnd: return QPainter::RasterOp_SourceAndDestination;
        case kRopSrcPaint: return QPainter::RasterOp_SourceOrDestination;
        case kRopSrcInvert: return QPainter::RasterOp_SourceXorDestination;
        case kRopNotSrcCopy: return QPainter::RasterOp_NotSource;
        default: return QPainter::CompositionMode_SourceOver;
        }
    }
    // Copies the source rectangle of `image` (top-left based) onto the logical destination.
    void blit(const QImage& image, quint32 rop, int xSrc, int ySrc, int wSrc, int hSrc, int xDst, int yDst, int wDst, int hDst)
    {
        // Both destination corners go through the mapping, so a flipped axis or a negative width
        // puts d1 before d0.
        const QPointF d0 = dev(xDst, yDst);
        const QPointF d1 = dev(xDst + wDst, yDst + hDst);
        // The bitmap is mirrored when exactly one of destination and source runs backwards; when
        // both do, they cancel out.
        const bool mirrorX = (d1.x() < d0.x()) != (wSrc < 0);
        const bool mirrorY = (d1.y() < d0.y()) != (hSrc < 0);
        // A negative source size counts back from its start: xSrc 50 with wSrc -20 takes columns
        // 30 to 49.
        QRect source = QRect(QPoint(xSrc, ySrc), QSize(std::abs(wSrc), std::abs(hSrc)));
        if (wSrc < 0)
            source.moveLeft(xSrc + wSrc);
        if (hSrc < 0)
            source.moveTop(ySrc + hSrc);
        // Parts of the source outside the bitmap are dropped, and a source wholly outside draws
        // nothing.
        source = source.intersected(image.rect());
        const QRectF target = QRectF(d0, d1).normalized();
        if (source.isEmpty() || target.isEmpty())
            return;
        // The charge is the destination area inside the picture, since the stretched pixels drawn
        // are the work, not the bitmap's own.
        charge(visibleArea(target) * kNsPerImagePixel + clipCost());
        QImage part = image.copy(source);
        if (mirrorX || mirrorY)
            part = part.mirrored(mirrorX, mirrorY);
        painter_.setCompositionMode(modeFor(rop));
        painter_.drawImage(target, part);
        // The raster operation applies to this copy only; later drawing starts from source-over
        // again.
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // A raster operation that uses no source bitmap, over a logical rectangle.
    void patternBlit(quint32 rop, int x, int y, int w, int h)
    {
        // PatBlt and the bitmap records that carry no bitmap come here. The rectangle is logical
        // and may have a negative size.
        const QRectF target = QRectF(dev(x, y), dev(x + w, y + h)).normalized();
        if (target.isEmpty())
            return;
        chargeFill(target, patterned(state_.brush));
        QBrush brush = state_.brush;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
        // Blackness and whiteness ignore the brush. Destination invert paints white under the
        // not-destination mode, so only the picture's own pixels decide the result.
        case kRopBlackness: brush = QBrush(Qt::black); break;
        case kRopWhiteness: brush = QBrush(Qt::white); break;
        case kRopDstInvert: brush = QBrush(Qt::white); mode = QPainter::RasterOp_NotDestination; break;
        // Pattern invert XORs the current brush with the picture; every other operation, pattern
        // copy included, paints the brush as it is.
        case kRopPatInvert: mode = QPainter::RasterOp_SourceXorDestination; break;
        default: break;
        }
        // A null brush paints nothing, although the fill has already been charged.
        if (brush.style() == Qt::NoBrush)
            return;
        // patternBlit does not go through useTools, so it sets the background here for hatched
        // brushes.
        painter_.setBackgroundMode(state_.bkMode == kBkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
        painter_.setBackground(state_.bkColour);
        painter_.setCompositionMode(mode);
        painter_.fillRect(target, brush);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // -- text -----------------------------------------------------------------------------------

    // The device font for the selected logical font at a size in pixels; each new one is charged
    // (finding and sizing a font takes about a millisecond) and kept.
    QFont deviceFont(qreal pixels)
    {
        // The key holds everything the device font depends on, with the size in sixteenths of a
        // pixel. For example, 12.5 and 12.52 pixels share a font (both round to 200), but 12.6
        // (202) gets its own.
        const LogFont& lf = state_.font;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5%6%7|%8")
                                .arg(lf.face)
                                .arg(lf.height)
                                .arg(lf.width)
                                .arg(lf.weight)
                                .arg(int(lf.italic))
                                .arg(int(lf.underline))
                                .arg(int(lf.strikeOut))
                                .arg(qRound(pixels * 16));
        const auto found = fonts_.find(key);
        if (found != fonts_.end())
            return found->second;
        // Only a font not yet in the cache is charged.
        charge(kNsPerNewFont);
        QFont font;
        // An empty face leaves Qt's default family.
        if (!lf.face.isEmpty())
            font.setFamily(lf.face);
        // The size starts as the height in pixels, never below one. For a zero or negative logical
        // height this is the final size.
        font.setPixelSize(std::max(1, qRound(pixels)));
        if (lf.height > 0) {
            // A positive height is the character cell; the font's size is the cell less its
            // internal leading.
            const QFontMetricsF m(font);
            const qreal cell = m.ascent() + m.descent();
            if (cell > 0)
                font.setPixelSize(std::max(1, qRound(pixels * pixels / cell)));
        }
        if (lf.weight > 0)
            font.setWeight(QFont::Weight(std::clamp((lf.weight + 50) / 100 * 100, 100, 900)));
        font.setItalic(lf.italic);
        font.setUnderline(lf.underline);
        font.setStrikeOut(lf.strikeOut);
        if (lf.width != 0) {
            const QFontMetricsF m(font);
            const qreal have = m.averageCharWidth();
            if (have > 0)
                font.setStretch(std::clamp(qRound(100 * std::abs(lf.width * scaleX_) / have), 25, 400));
        }
        fonts_.emplace(key, font);
        return font;
    }

    void drawText(qreal x, qreal y, QByteArrayView bytes, const std::vector<qint16>& advances, quint16 options,
                  const std::optional<QRectF>& logicalRect)
    {
        textChars_ += bytes.size();
        if (textChars_ > kMaxTextChars)
            fault("too much text");
        plainMix();
        std::optional<QRectF> box;
        if (logicalRect)
            box = devRect(logicalRect->left(), logicalRect->top(), logicalRect->right(), logicalRect->bottom());
        // The opaque box is filled even when the text turns out empty or no letters can be drawn.
        if (box && (options & kTextOpaque)) {
            chargeFill(*box, false);
            painter_.fillRect(*box, state_.bkColour);
        }
        // Trailing NUL bytes are dropped before the text is decoded, so they add no letters and no
        // width.
        while (!bytes.isEmpty() && bytes.back() == '\0')
            bytes.chop(1);
        if (bytes.isEmpty() || !canDrawText_)
            return;

        // A height of 0 takes 12 logical units. A text under one pixel high is skipped, although
        // its opaque box has already been filled.
        const qreal height = state_.font.height == 0 ? 12 * std::abs(scaleY_) : std::abs(state_.font.height * scaleY_);
        if (height < 1)
            return;
        const qreal pixels = std::min<qreal>(height, 2 * std::max(bounds_.width(), bounds_.height()));
        // The bytes are letters of the font's character set; a double-byte letter keeps both
        // bytes' advances.
        const std::vector<detail::TextPiece> pieces = detail::decodeCharset(bytes, state_.font.charset);
        QString text;
        for (const detail::TextPiece& piece : pieces)
            text += piece.text;
        const QFont font = deviceFont(pixels);
        const QFontMetricsF metrics(font);
        // A stretch above 100 percent widens every glyph, so it raises the estimated area;
        // narrower fonts are charged at normal width.
        const double stretch = std::max(1.0, font.stretch() / 100.0);
        const double glyphArea = std::min<double>(pixels * pixels * stretch, bounds_.width() * bounds_.height());
        charge(text.size() * (kNsPerGlyph + kNsPerGlyphPixel * glyphArea) + clipCost());

        const bool updateCp = state_.textAlign & kAlignUpdateCp;
        // With update-current-position set, the record's own coordinates are ignored and the text
        // starts at the current position.
        const QPointF anchor = updateCp ? dev(state_.current.x(), state_.current.y()) : dev(x, y);
        // Each letter at its own advance: those the record gives (one a byte), or the font's
        // widened by the extra spacing and the justification of the device.
        std::vector<qreal> steps;
        const qreal unit = std::abs(scaleX_);
        // The record's advances are used only when there is one for each byte. A double-byte
        // letter sums its two: advances 5 and 7 under a unit of 0.2 give a step of 2.4 pixels.
        if (advances.size() >= size_t(bytes.size())) {
            size_t at = 0;
            for (const detail::TextPiece& piece : pieces) {
                qreal step = 0;
                for (int i = 0; i < piece.bytes; ++i)
                    step += advances[at++] * unit;
                steps.push_back(step);
            }
        } else if (state_.charExtra != 0 || (state_.breakExtra != 0 && state_.breakCount > 0)) {
            // The justification extra is split evenly over the break count and added to every
            // space. For example, breakExtra 30 over breakCount 3 adds 10 logical units to each
            // space.
            const qreal perBreak = state_.breakCount > 0 ? qreal(state_.breakExtra) / state_.breakCount : 0;
            for (const detail::TextPiece& piece : pieces) {
                qreal step = metrics.horizontalAdvance(piece.text) + state_.charExtra * unit;
                if (piece.text == QLatin1String(" "))
                    step += perBreak * unit;
                steps.push_back(step);
            }
        }
        const bool spaced = !steps.empty();
        // The width is the sum of the steps. It serves both the alignment and the move of the
        // current position.
        qreal width = 0;
        if (spaced) {
            for (qreal step : steps)
                width += step;
        } else {
            width = metrics.horizontalAdvance(text);
        }
        qreal left = 0;
        // Alignment shifts the start left of the anchor: by the whole width for right alignment
        // and by half for centring. Left alignment is the default.
        switch (state_.textAlign & kAlignHorizontalMask) {
        case kAlignRight: left = -width; break;
        case kAlignCenter: left = -width / 2; break;
        default: break;
        }
        qreal baseline = 0;
        // Vertical alignment shifts the baseline from the anchor. Top, the default and any unknown
        // value, puts the ascent below the anchor; bottom puts the descent above it; baseline
        // leaves it.
        switch (state_.textAlign & kAlignVerticalMask) {
        case kAlignBaseline: break;
        case kAlignBottom: baseline = -metrics.descent(); break;
        default: baseline = metrics.ascent(); break;
        }

        // save and restore keep this text's translation, rotation, clip, pen and font from
        // reaching later records.
        painter_.save();
        if (box && (options & kTextClipped)) {
            // The box clips only this text, intersected with the file's clip that the painter
            // already holds.
            painter_.setClipRect(*box, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        painter_.translate(anchor);
        if (state_.font.escapement != 0)
            painter_.rotate(-state_.font.escapement / 10.0);
        // In opaque mode the letter cell is filled with the background colour, unless the opaque
        // box has already covered it.
        if (state_.bkMode == kBkOpaque && !(box && (options & kTextOpaque)))
            painter_.fillRect(QRectF(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                              state_.bkColour);
        painter_.setBackgroundMode(Qt::TransparentMode); // the cell's background is ours, above
        painter_.setPen(state_.textColour);
        painter_.setFont(font);
        if (spaced) {
            // Each piece is drawn at its own offset; both branches that fill steps push exactly
            // one step per piece.
            qreal at = left;
            for (size_t i = 0; i < pieces.size(); ++i) {
                painter_.drawText(QPointF(at, baseline), pieces[i].text);
                at += steps[i];
            }
        } else {
            painter_.drawText(QPointF(left, baseline), text);
        }
        painter_.restore();

        if (updateCp) {
            // The width goes back into logical units through the x scale. Centred text leaves the
            // current position where it was.
            const qreal logicalWidth = width / unit;
            switch (state_.textAlign & kAlignHorizontalMask) {
            case kAlignRight: state_.current.rx() -= logicalWidth; break;
            case kAlignCenter: break;
            default: state_.current.rx() += logicalWidth; break;
            }
        }
    }

    // -- shapes ---------------------------------------------------------------------------------

    QPolygonF readPoints(const RecordData& r, qsizetype at, int count)
    {
        // Counts are signed 16-bit values in the records, so a negative one fails the file rather
        // than drawing an empty shape.
        if (count < 0)
            fault("negative count");
        // Each point takes four bytes, x then y, as signed 16-bit values, and all of them must lie
        // inside the record before anything is allocated.
        r.need(at, qint64(count) * 4);
        countPoints(count);
        QPolygonF polygon(count);
        const uchar* p = r.p + at;
        for (int i = 0; i < count; ++i, p += 4)
            polygon[i] = dev(les16(p), les16(p + 2));
        return polygon;
    }
    // Adds up the rows crossed by each edge, including the closing edge from the last point back
    // to the first; fill costs grow with this count.
    double crossings(const QPolygonF& polygon) const
    {
        double sum = 0;
        for (qsizetype i = 0; i < polygon.size(); ++i)
            sum += rowsCrossed(polygon[i].y(), polygon[(i + 1) % polygon.size()].y());
        return sum;
    }
    // Adds up segment lengths, each capped so that a segment running far off the picture costs no
    // more than the cap. When closed is set, the segment back to the first point is included.
    static double length(const QPolygonF& line, bool closed, double cap)
    {
        double sum = 0;
        const qsizetype n = line.size();
        for (qsizetype i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
            const QPointF d = line[(i + 1) % n] - line[i];
            sum += std::min(std::hypot(d.x(), d.y()), cap);
        }
        return sum;
    }

    // Strokes a polyline or a polygon's outline with the current pen.
    void strokeLines(const QPolygonF& line, bool closed)
    {
        // A single point or a null pen draws nothing and is not charged.
        if (line.size() < 2 || !hasPen())
            return;
        const qreal width = penWidth();
        // The cap is twice the picture's perimeter plus the pen width, longer than any visible
        // part of a segment.
        const double segmentCap = 2 * (bounds_.width() + bounds_.height() + width);
        chargeStroke(length(line, closed, segmentCap), width);
        useTools(true, false);
        if (width <= 1.5 || line.size() <= kWholeStrokePoints) {
            // Wide lines are filled as outlines, so besides the stroke they are charged a fill
            // over their bounds, with two crossings for each edge crossing.
            if (width > 1.5) // the outline Qt fills: two long edges a segment
                chargeFill(line.boundingRect(), 2 * (crossings(line)), false);
            if (closed)
                painter_.drawPolygon(line);
            else
                painter_.drawPolyline(line);
            return;
        }
        // Qt outlines a wide line as one polygon, whose filling grows with the square of the
        // segments crossing a row: draw segment by segment, the caps standing in for the joins.
        QPen pen = painter_.pen();
        // Round joins (join bits zero) take round caps; bevel and miter joins take square ones.
        pen.setCapStyle((state_.pen.style & kPenJoinMask) == 0 ? Qt::RoundCap : Qt::SquareCap);
        painter_.setPen(pen);
        const qsizetype n = line.size();
        for (qsizetype i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
            painter_.drawLine(line[i], line[(i + 1) % n]);
    }
    void strokePolyline(const QPolygonF& line) { strokeLines(line, false); }

    // All polygons of a record fill as one path under the current fill rule, so under even-odd an
    // inner polygon cuts a hole in the outer one. The outlines are stroked afterwards, one polygon
    // at a time.
    void drawPolygons(const std::vector<QPolygonF>& polygons)
    {
        if (hasBrush()) {
            QPainterPath path;
            path.setFillRule(state_.fillRule);
            double cross = 0;
            for (const QPolygonF& polygon : polygons) {
                // A polygon with fewer than two points encloses nothing. It still reaches
                // strokeLines, which skips it too.
                if (polygon.size() < 2)
                    continue;
                path.addPolygon(polygon);
                path.closeSubpath();
                cross += crossings(polygon);
            }
            if (!path.isEmpty()) {
                chargeFill(path.boundingRect(), cross, patterned(state_.brush));
                useTools(false, true);
                painter_.drawPath(path);
            }
        }
        for (const QPolygonF& polygon : polygons)
            strokeLines(polygon, true);
    }
    void drawClosedShape(const QPainterPath& path)
    {
        // The charges go by bounds: the fill by the bounding box, the stroke by that box's
        // perimeter at the pen's width.
        const QRectF r = path.boundingRect();
        if (hasBrush())
            chargeFill(r, patterned(state_.brush));
        if (hasPen())
            chargeStroke(2 * (r.width() + r.height()), penWidth());
        // One drawPath both fills and strokes, with whichever of pen and brush the state has.
        useTools(true, true);
        painter_.drawPath(path);
    }

    // Arc, chord and pie: the angles of the two radial points, counter-clockwise on the picture.
    void drawArcShape(const RecordData& r)
    {
        // The parameters run backwards: end y, end x, start y, start x, then the box's bottom,
        // right, top and left.
        const QPointF end = dev(r.s16(2), r.s16(0));
        const QPointF start = dev(r.s16(6), r.s16(4));
        const QRectF box = devRect(r.s16(14), r.s16(12), r.s16(10), r.s16(8));
        // A box with no area draws nothing; this also keeps a and b below from being zero.
        if (box.width() <= 0 || box.height() <= 0)
            return;
        const QPointF c = box.center();
        const qreal a = box.width() / 2, b = box.height() / 2;
        // Takes the angle of a point on the ellipse stretched to a circle, with y negated so that
        // angles grow counter-clockwise on the y-down picture, the way Qt's arc angles count.
        auto angle = [&](const QPointF& p) {
            return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / b, (p.x() - c.x()) / a));
        };
        const qreal from = angle(start);
        qreal sweep = angle(end) - from;
        // The arc always runs counter-clockwise from start to end. For example, start 90 and end 0
        // sweep 270 degrees, and equal angles give a full turn.
        if (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        // A pie closes through the centre and a chord straight across between the arc's ends; a
        // plain arc stays open.
        if (r.function == Pie) {
            path.moveTo(c);
            path.arcTo(box, from, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, from);
            path.arcTo(box, from, sweep);
            if (r.function == Chord)
                path.closeSubpath();
        }
        if (r.function == Arc) {
            // An arc has no inside, so without a pen it is skipped and not charged.
            if (!hasPen())
                return;
            chargeStroke(2 * (box.width() + box.height()), penWidth());
            useTools(true, false);
            painter_.drawPath(path);
        } else {
            drawClosedShape(path);
        }
    }

    // -- records --------------------------------------------------------------------------------

    void play(const RecordData& r)
    {
        // Every record is charged, so even records that draw nothing count against the budget.
        charge(kNsPerRecord);
        switch (r.function) {
        case SetBkColor: state_.bkColour = r.colour(0); break;
        case SetTextColor: state_.textColour = r.colour(0); break;
        case SetBkMode: state_.bkMode = r.u16(0); break;
        case SetTextAlign: state_.textAlign = r.u16(0); break;
        case SetPolyFillMode: state_.fillRule = r.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case SetMapMode:
            // Changing the mode keeps the window extent. A change that setMapping refuses leaves
            // the old mode in place.
            setWindow(state_.windowExt, r.u16(0));
            break;
        case SetWindowOrg:
            // Points in records give y first, then x, as in every case below.
            state_.windowOrg = QPointF(r.s16(2), r.s16(0));
            break;
        case SetWindowExt:
            setWindow(QPointF(r.s16(2), r.s16(0)), state_.mapMode);
            break;
        case OffsetWindowOrg:
            state_.windowOrg += QPointF(r.s16(2), r.s16(0));
            break;
        case SetViewportOrg:
            moveViewport(QPointF(r.s16(2), r.s16(0)));
            break;
        case OffsetViewportOrg:
            moveViewport(state_.viewportOrg + QPointF(r.s16(2), r.s16(0)));
            break;
        case SetViewportExt:
            // The viewport extent is stored in every mode, although only the two scalable modes
            // use it, so a later SetMapMode picks it up.
            setMapping(state_.windowExt, QPointF(r.s16(2), r.s16(0)), state_.mapMode);
            break;
        case ScaleViewportExt: {
            // Scale records give the y denominator, y numerator, x denominator and x numerator, in
            // that order. For example, an extent of 100 scaled by 3 over 2 becomes 150.
            const int yDenom = r.s16(0), yNum = r.s16(2), xDenom = r.s16(4), xNum = r.s16(6);
            if (xDenom == 0 || yDenom == 0)
                break;
            setMapping(state_.windowExt,
                       QPointF(state_.viewportExt.x() * xNum / xDenom, state_.viewportExt.y() * yNum / yDenom),
                       state_.mapMode);
            break;
        }
        case SetRop2: state_.rop2 = r.u16(0); break;
        case SetTextCharExtra: state_.charExtra = r.s16(0); break;
        case SetTextJustification:
            // The break count comes first, then the extra space. drawText shares the extra among
            // spaces only when the count is positive.
            state_.breakCount = r.s16(0);
            state_.breakExtra = r.s16(2);
            break;
        case ScaleWindowExt: {
            const int yDenom = r.s16(0), yNum = r.s16(2), xDenom = r.s16(4), xNum = r.s16(6);
            if (xDenom == 0 || yDenom == 0)
                break;
            setWindow(QPointF(state_.windowExt.x() * xNum / xDenom, state_.windowExt.y() * yNum / yDenom), state_.mapMode);
            break;
        }
        case SaveDC:
            if (saved_.size() < kMaxSavedStates)
                saved_.push_back(state_);
            break;
        case RestoreDC: {
            // A negative index counts back from the top and a positive one counts from 1 at the
            // bottom. For example, with three saved states, -1 and 3 both restore the last and 1
            // the first; the restored state and every state above it leave the stack.
            const int which = r.s16(0);
            const qsizetype depth = qsizetype(saved_.size());
            qsizetype keep = -1; // entries left on the stack after the restore
            if (which < 0 && -which <= depth)
                keep = depth + which;
            else if (which > 0 && which <= depth)
                keep = which - 1;
            // An index of zero or one beyond the stack restores nothing.
            if (keep < 0)
                break;
            state_ = saved_[size_t(keep)];
            saved_.resize(size_t(keep));
            // The scales and the painter's clip live outside state_, so both are rebuilt from the
            // restored state.
            updateTransform();
            applyClip();
            break;
        }
        case IntersectClipRect:
        case ExcludeClipRect: {
            // The parameters are bottom, right, top and left; the mapped rectangle is widened to
            // whole pixels.
            const QRect rect = devRect(r.s16(6), r.s16(4), r.s16(2), r.s16(0)).toAlignedRect();
            // The first clip record starts from the whole picture, so an exclusion removes its
            // rectangle from everything visible.
            const QRegion current = state_.clipped ? state_.clip : QRegion(bounds_.toRect());
            state_.clip = r.function == IntersectClipRect ? current.intersected(rect) : current.subtracted(rect);
            state_.clipped = true;
            applyClip();
            break;
        }
        case OffsetClipRgn:
            if (state_.clipped) {
                // The logical offset is scaled to whole pixels: 7 units at 0.5 pixels a unit moves
                // 4 pixels, since 3.5 rounds up.
                const QPoint by(qRound(r.s16(2) * scaleX_), qRound(r.s16(0) * scaleY_));
                const QRect moved = state_.clip.boundingRect().translated(by);
                // The bounding box is checked before the region moves, so its coordinates stay in
                // range. An unclipped context ignores the record.
                if (std::abs(moved.left()) > kMaxCoordinate || std::abs(moved.top()) > kMaxCoordinate)
                    state_.clip = QRegion(); // far away: nothing shows
                else
                    state_.clip.translate(by);
                applyClip();
            }
            break;

        case CreatePenIndirect: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            // The style is at 0, the width is the x of a point at 2 (its y is not read), and the
            // colour is at 6.
            o.pen.style = r.u16(0);
            o.pen.width = r.s16(2);
            o.pen.colour = r.colour(6);
            addObject(std::move(o));
            break;
        }
        case CreateBrushIndirect: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            // The hatch is read only when the record is long enough to hold it; shorter records
            // use hatch 0.
            o.brush = logBrush(r.u16(0), r.colour(2), r.size >= 8 ? r.u16(6) : 0);
            addObject(std::move(o));
            break;
        }
        case CreateFontIndirect: {
            GdiObject o;
            o.kind = GdiObject::Font;
            // Height, width, escapement and weight are signed 16-bit values; italic, underline,
            // strike-out and charset are the single bytes 10 to 13. The two bytes at 6 are not
            // read.
            r.need(0, 18);
            o.font.height = r.s16(0);
            o.font.width = r.s16(2);
            o.font.escapement = r.s16(4);
            o.font.weight = r.s16(8);
            o.font.italic = r.byte(10);
            o.font.underline = r.byte(11);
            o.font.strikeOut = r.byte(12);
            o.font.charset = r.byte(13);
            // The face name follows the fixed 18 bytes: at most 32 bytes, ending at the first NUL
            // or at the record's end, and read as Windows-1252.
            qsizetype end = 18;
            while (end < r.size && end < 18 + 32 && r.p[end] != 0)
                ++end;
            o.font.face = decodeWindows1252(QByteArrayView(r.p + 18, end - 18));
            addObject(std::move(o));
            break;
        }
        case DibCreatePatternBrush: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            // Usage 1 means the colours index a palette. For depths up to 8, bitmap then returns
            // nothing, and the brush falls back to a black dense pattern.
            const quint16 usage = r.u16(2);
            const std::optional<QImage> pattern = bitmap(r, 4, usage == 1);
            // Even without a pattern the brush is still created, so the object table keeps the
            // index numbering the file expects.
            o.brush = pattern && !pattern->isNull() ? QBrush(*pattern) : QBrush(Qt::black, Qt::Dense4Pattern);
            addObject(std::move(o));
            break;
        }
        case CreatePatternBrush:
        case CreatePalette:
        case CreateRegion: {
            // They take an index of the table like any other object.
            GdiObject o;
            if (r.function == CreatePatternBrush) {
                // This record's bitmap is not decoded; a black dense pattern stands in.
                o.kind = GdiObject::Brush;
                o.brush = QBrush(Qt::black, Qt::Dense4Pattern);
            }
            addObject(std::move(o));
            break;
        }
        case SelectObject: selectObject(r.u16(0)); break;
        case DeleteObject: deleteObject(r.u16(0)); break;

        case MoveTo: state_.current = QPointF(r.s16(2), r.s16(0)); break;
        case LineTo: {
            const QPointF to(r.s16(2), r.s16(0));
            // Both ends go through the mapping here, while the current position stays in logical
            // units.
            strokePolyline(QPolygonF{dev(state_.current.x(), state_.current.y()), dev(to.x(), to.y())});
            state_.current = to;
            break;
        }
        case Polyline: strokePolyline(readPoints(r, 2, r.s16(0))); break;
        case Polygon: drawPolygons({readPoints(r, 2, r.s16(0))}); break;
        case PolyPolygon: {
            // The polygon count is unsigned. The list of point counts must lie inside the record
            // before the points that follow it are read.
            const int count = r.u16(0);
            r.need(2, qint64(count) * 2);
            std::vector<QPolygonF> polygons;
            polygons.reserve(size_t(count));
            // The points of all polygons follow the count list back to back. For example, with
            // counts 3 and 4, the second polygon starts 12 bytes after the first.
            qsizetype at = 2 + qsizetype(count) * 2;
            for (int i = 0; i < count; ++i) {
                const int points = r.u16(2 + i * 2);
                // readPoints checks each polygon's bytes and adds its points to the file-wide
                // total.
                polygons.push_back(readPoints(r, at, points));
                at += qsizetype(points) * 4;
            }
            drawPolygons(polygons);
            break;
        }
        case Rectangle: {
            QPainterPath path;
            // The corners come as bottom, right, top and left; devRect puts them in order.
            path.addRect(devRect(r.s16(6), r.s16(4), r.s16(2), r.s16(0)));
            drawClosedShape(path);
            break;
        }
        case RoundRect: {
            const QRectF box = devRect(r.s16(10), r.s16(8), r.s16(6), r.s16(4));
            // The corner ellipse's width and height are halved into radii, and each radius is held
            // to half the box so that the corners never overlap.
            const qreal rx = std::abs(r.s16(2) * scaleX_) / 2, ry = std::abs(r.s16(0) * scaleY_) / 2;
            QPainterPath path;
            path.addRoundedRect(box, std::min(rx, box.width() / 2), std::min(ry, box.height() / 2));
            drawClosedShape(path);
            break;
        }
        case Ellipse: {
            QPainterPath path;
            path.addEllipse(devRect(r.s16(6), r.s16(4), r.s16(2), r.s16(0)));
            drawClosedShape(path);
            break;
        }
        case Arc:
        case Pie:
        case Chord:
            drawArcShape(r);
            break;
        case SetPixel: {
            plainMix();
            const QPointF at = dev(r.s16(6), r.s16(4));
            // The pixel under the mapped point is filled. The colour leads the record, with y and
            // x after it.
            painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), r.colour(0));
            break;
        }
        case PatBlt:
            // The raster operation comes first as 32 bits, then the destination's height, width, y
            // and x.
            patternBlit(r.u32(0), r.s16(10), r.s16(8), r.s16(6), r.s16(4));
            break;

        case TextOut: {
            const int count = r.s16(0);
            if (count < 0)
                fault("negative count");
            r.need(2, count);
            // The string is padded to an even length, so 5 bytes take 6, and y then follows at 8
            // and x at 10.
            const qsizetype after = 2 + ((qsizetype(count) + 1) & ~qsizetype(1));
            const int y = r.s16(after), x = r.s16(after + 2);
            // TextOut carries neither advances nor a box.
            drawText(x, y, QByteArrayView(r.p + 2, count), {}, 0, std::nullopt);
            break;
        }
        case ExtTextOut: {
            const int y = r.s16(0), x = r.s16(2);
            const int count = r.s16(4);
            const quint16 options = r.u16(6);
            if (count < 0)
                fault("negative count");
            qsizetype at = 8;
            std::optional<QRectF> rect;
            // The rectangle is present only when the options use it, and it moves the string 8
            // bytes further on.
            if (options & (kTextOpaque | kTextClipped)) {
                const int left = r.s16(8), top = r.s16(10), right = r.s16(12), bottom = r.s16(14);
                rect = QRectF(QPointF(left, top), QPointF(right, bottom));
                at += 8;
            }
            r.need(at, count);
            const QByteArrayView text(r.p + at, count);
            at += (qsizetype(count) + 1) & ~qsizetype(1);
            std::vector<qint16> advances;
            // The advances after the padded string are optional; they are used only when there is
            // a full one for each byte.
            if (count > 0 && r.size - at >= qsizetype(count) * 2) {
                advances.resize(size_t(count));
                for (int i = 0; i < count; ++i)
                    advances[size_t(i)] = les16(r.p + at + 2 * i);
            }
            drawText(x, y, text, advances, options, rect);
            break;
        }

        case StretchDib: {
            const quint32 rop = r.u32(0);
            const quint16 usage = r.u16(4);
            // Source and destination each come backwards: height, width, y, x.
            const int hSrc = r.s16(6), wSrc = r.s16(8), ySrc = r.s16(10), xSrc = r.s16(12);
            const int hDst = r.s16(14), wDst = r.s16(16), yDst = r.s16(18), xDst = r.s16(20);
            const std::optional<QImage> image = bitmap(r, 22, usage == 1);
            if (!image)
                break;
            // The source rectangle of a bottom-up bitmap is measured from its last row.
            const int top = topDown(r.p + 22, r.size - 22) ? ySrc : image->height() - ySrc - std::abs(hSrc);
            // For example, in a bottom-up bitmap 100 rows high, ySrc 10 with hSrc 20 comes to rows
            // 70 to 89 counted from the top.
            blit(*image, rop, xSrc, top, wSrc, hSrc, xDst, yDst, wDst, hDst);
            break;
        }
        case SetDibToDev: {
            const quint16 usage = r.u16(0);
            const int yDib = r.s16(6), xDib = r.s16(8), h = r.s16(10), w = r.s16(12), yDst = r.s16(14), xDst = r.s16(16);
            const std::optional<QImage> image = bitmap(r, 18, usage == 1);
            if (!image)
                break;
            // Pixel for unit, the source measured from the bitmap's last row unless it runs down.
            const int top = topDown(r.p + 18, r.size - 18) ? yDib : image->height() - yDib - std::abs(h);
            // Set-DIB-to-device copies without stretching or mixing, so source and destination
            // take the same width and height.
            blit(*image, kRopSrcCopy, xDib, top, w, h, xDst, yDst, w, h);
            break;
        }
        case DibStretchBlt:
        case StretchBlt: {
            const quint32 rop = r.u32(0);
            // Exactly 22 bytes of parameters means the record carries no bitmap. The destination
            // fields then sit at 14 to 20, and the brush paints it.
            if (r.size == 22) { // no bitmap: a pattern operation
                patternBlit(rop, r.s16(20), r.s16(18), r.s16(16), r.s16(14));
                break;
            }
            const int hSrc = r.s16(4), wSrc = r.s16(6), ySrc = r.s16(8), xSrc = r.s16(10);
            const int hDst = r.s16(12), wDst = r.s16(14), yDst = r.s16(16), xDst = r.s16(18);
            // The old stretch record carries a device bitmap; the DIB record carries a packed
            // bitmap, whose colours are always taken as RGB here.
            const std::optional<QImage> image = r.function == StretchBlt ? deviceBitmap(r, 20) : bitmap(r, 20, false);
            // A depth with nothing to show skips the copy without failing the file.
            if (image)
                blit(*image, rop, xSrc, ySrc, wSrc, hSrc, xDst, yDst, wDst, hDst);
            break;
        }
        case DibBitBlt:
        case BitBlt: {
            const quint32 rop = r.u32(0);
            // An 18-byte block is the bitmap-free form, painted with the brush as PatBlt is.
            if (r.size == 18) {
                patternBlit(rop, r.s16(16), r.s16(14), r.s16(12), r.s16(10));
                break;
            }
            const int ySrc = r.s16(4), xSrc = r.s16(6), h = r.s16(8), w = r.s16(10), yDst = r.s16(12), xDst = r.s16(14);
            const std::optional<QImage> image = r.function == BitBlt ? deviceBitmap(r, 16) : bitmap(r, 16, false);
            // The source width and height serve the destination too, though the mapping may still
            // scale them on the picture.
            if (image)
                blit(*image, rop, xSrc, ySrc, w, h, xDst, yDst, w, h);
            break;
        }

        default:
            // Palettes, regions, escapes, stretching modes: nothing to draw.
            break;
        }
    }

    // The record bytes, owned by renderWmf's QByteArray for the whole replay.
    const uchar* data_;
    Layout layout_;
    QImage& image_;
    QPainter painter_;
    QRectF bounds_;
    DcState state_;
    std::vector<DcState> saved_;
    // Slots indexed by object number. An empty optional is a deleted slot, and its index waits in
    // freeSlots_ for reuse.
    std::vector<std::optional<GdiObject>> objects_;
    std::set<int> freeSlots_;
    // Device fonts, stored under the key deviceFont builds and kept for the whole replay.
    std::map<QString, QFont> fonts_;
    // Pixels per logical unit on each axis, set only by setMapping; their signs carry the flips.
    qreal scaleX_ = 1;
    qreal scaleY_ = 1;
    QPointF frameViewport_; // the frame's size, the viewport a file starts with
    QPointF deviceUnit_;    // a device unit on the picture, in pixels
    // Members are initialised in declaration order, and budget_ must come after bounds_ because
    // the constructor builds it from bounds_.
    WorkBudget budget_;
    // Running totals against kMaxPoints, kMaxTextChars and kMaxBitmapPixels, over the whole file.
    qint64 points_ = 0;
    qint64 textChars_ = 0;
    qint64 bitmapPixels_ = 0;
    bool canDrawText_ = false;
};

} // namespace

// Checks the file, makes a white picture of the size the layout gives, and replays the records
// over it.
QImage renderWmf(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // The checking pass runs first; the player depends on the first record and the frame it
    // returns.
    const Layout layout = checkStructure(data, bytes.size());
    QImage image(layout.pixels, QImage::Format_RGB32);
    // A size too large for memory gives a null image, which fails here before any drawing.
    if (image.isNull())
        fault("no memory for the picture");
    // Records paint only what they touch, so the rest of the picture stays white.
    image.fill(Qt::white);
    {
        // The player lives in its own scope, so its painter is gone before the picture is
        // returned.
        Player player(data, layout, image);
        player.run();
    }
    return image;
}

} // namespace ql
