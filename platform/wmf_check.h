#pragma once
// The metafile's checking pass: walks the record chain whole before anything is drawn, so a cut
// or malformed file fails at once, and finds the drawing's frame and its size on the picture.
// Also the record reader every later step uses: each field through a bounds-checked accessor.
#include "platform/picture_internals.h"

#include <QColor>
#include <QPointF>
#include <QSize>

namespace ql::wmf {

constexpr int kMaxSide = 4096;                       // output, in pixels, each way
constexpr qint64 kMaxRecords = 1'000'000;
constexpr qreal kScreenDpi = 96.0;

// Refuses the file: the loader's error 481, with the reason for a reader of the logs.
[[noreturn]] void fault(const char* why);

// One record's parameters with checked access (offsets in bytes).
struct RecordData {
    quint16 function = 0;
    const uchar* p = nullptr;
    qsizetype size = 0;

    void need(qsizetype at, qint64 bytes) const
    {
        if (at < 0 || bytes < 0 || qint64(at) + bytes > qint64(size))
            fault("record too short");
    }
    quint16 u16(qsizetype at) const { need(at, 2); return detail::le16(p + at); }
    qint16 s16(qsizetype at) const { need(at, 2); return detail::les16(p + at); }
    quint32 u32(qsizetype at) const { need(at, 4); return detail::le32(p + at); }
    QColor colour(qsizetype at) const { need(at, 3); return QColor(p[at], p[at + 1], p[at + 2]); }
    quint8 byte(qsizetype at) const { need(at, 1); return p[at]; }
};

// The drawing's frame and where its records start, found by the checking pass.
struct Layout {
    qsizetype firstRecord = 0;
    QPointF origin;   // logical coordinates of the picture's top-left corner
    QPointF extent;   // logical size of the picture (signed: a negative height runs upwards)
    QSize pixels;
};

// Pixels a logical unit of a map mode covers on the screen.
qreal unitsToPixels(int mapMode);

// Checks the file whole and finds its frame; fault() on anything wrong.
Layout checkStructure(const uchar* d, qsizetype n);

} // namespace ql::wmf
