/*
 * Checks a metafile in one pass and works out its frame and output size before anything is drawn.
 * checkStructure reads an optional placeable header, then the standard header, then follows each
 * record's size to the end record, refusing any record that is too small, runs past the buffer or
 * exceeds the record cap. On the way it keeps the first window origin, the first nonzero window
 * extent and the first map mode. The frame comes from the placeable box if there is one, otherwise
 * from those window values, and fitOutput bounds its pixel size. Every refusal goes through fault,
 * which never returns.
 */
#include "platform/wmf_check.h"

#include "platform/errors.h"
#include "platform/wmf_records.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ql::wmf {

using detail::le16;
using detail::le32;
using detail::les16;

[[noreturn]] void fault(const char* why)
{
    raise(ErrInvalidPicture, QString::fromLatin1(why));
}

namespace {

QSize fitOutput(qreal width, qreal height)
{
    // Negated comparisons also reject NaN.
    if (!(width > 0) || !(height > 0))
        fault("empty frame");
    // Only shrinks, keeping the aspect ratio: 8192×2048 gives scale 0.5, so 4096×1024; smaller
    // frames keep scale 1.
    const qreal scale = std::min<qreal>(1.0, kMaxSide / std::max(width, height));
    return QSize(std::clamp(qRound(width * scale), 1, kMaxSide), std::clamp(qRound(height * scale), 1, kMaxSide));
}

} // namespace

qreal unitsToPixels(int mapMode)
{
    switch (mapMode) {
    // Units per inch per mode, so LoMetric at 254 per inch gives 96/254, about 0.378 pixels per
    // unit; any other mode counts a unit as one pixel.
    case MapLoMetric: return kScreenDpi / 254.0;
    case MapHiMetric: return kScreenDpi / 2540.0;
    case MapLoEnglish: return kScreenDpi / 100.0;
    case MapHiEnglish: return kScreenDpi / 1000.0;
    case MapTwips: return kScreenDpi / 1440.0;
    default: return 1.0;
    }
}

Layout checkStructure(const uchar* d, qsizetype n)
{
    Layout layout;
    qsizetype pos = 0;
    bool placeable = false;
    QRectF box;
    int inch = 0;
    if (n >= 4 && le32(d) == kPlaceableKey) {
        if (n < kPlaceableHeaderBytes)
            fault("truncated header");
        placeable = true;
        const int left = les16(d + 6), top = les16(d + 8), right = les16(d + 10), bottom = les16(d + 12);
        box = QRectF(QPointF(left, top), QPointF(right, bottom));
        inch = le16(d + 14);
        pos = kPlaceableHeaderBytes;
    }
    if (n - pos < kHeaderBytes)
        fault("truncated header");
    const quint16 type = le16(d + pos);
    const quint16 headerWords = le16(d + pos + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        fault("not a metafile");
    pos += kHeaderBytes;
    layout.firstRecord = pos;

    std::optional<QPointF> windowOrg, windowExt;
    int mapMode = MapText;
    bool mapModeSeen = false;
    qint64 records = 0;
    while (true) {
        if (n - pos < kRecordHeaderBytes)
            fault("no end record");
        const quint32 words = le32(d + pos);
        const quint16 function = le16(d + pos + 4);
        // Sizes count 16-bit words including the header, so fewer than 3 cannot cover it, and a
        // size of 0 would never advance pos.
        if (words < 3)
            fault("bad record size");
        // 64-bit arithmetic keeps words × 2 from overflowing.
        const qint64 bytes = qint64(words) * 2;
        if (bytes > qint64(n - pos))
            fault("record past the end");
        if (++records > kMaxRecords)
            fault("too many records");
        if (function == Eof)
            break;
        const uchar* params = d + pos + kRecordHeaderBytes;
        if (bytes >= 10 && (function == SetWindowExt || function == SetWindowOrg)) {
            // Parameters store y before x.
            const QPointF v(les16(params + 2), les16(params));
            if (function == SetWindowExt && !windowExt && v.x() != 0 && v.y() != 0)
                windowExt = v;
            if (function == SetWindowOrg && !windowOrg)
                windowOrg = v;
        } else if (function == SetMapMode && bytes >= 8 && !mapModeSeen) {
            mapMode = le16(params);
            mapModeSeen = true;
        }
        pos += qsizetype(bytes);
    }

    if (placeable) {
        if (box.width() == 0 || box.height() == 0)
            fault("empty frame");
        // A zero or negative inch field falls back to 1440; a 2880-wide box then gives 2 inches,
        // or 192 pixels.
        const qreal perInch = inch > 0 ? inch : 1440;
        layout.origin = box.topLeft();
        layout.extent = QPointF(box.width(), box.height());
        layout.pixels = fitOutput(std::abs(box.width()) * kScreenDpi / perInch, std::abs(box.height()) * kScreenDpi / perInch);
    } else {
        if (!windowExt)
            fault("no frame");
        layout.origin = windowOrg.value_or(QPointF());
        layout.extent = *windowExt;
        const qreal unit = unitsToPixels(mapMode);
        // The extent is signed, so abs keeps an upward-running frame positive.
        layout.pixels = fitOutput(std::abs(windowExt->x()) * unit, std::abs(windowExt->y()) * unit);
    }
    return layout;
}

} // namespace ql::wmf
