/*
 * Named numbers of the Windows Metafile format as the player reads it: the placeable-header key
 * and header sizes, the record function numbers, the mapping modes, and the bit fields and codes
 * that records carry for text, pens, brushes, mixes and raster operations.
 */
#pragma once
// Record numbers and constants of the metafile format read by the player.
#include <QtGlobal>

namespace ql::wmf {

// The 32-bit key a placeable header starts with; a file that begins with it has
// kPlaceableHeaderBytes before the standard header.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableHeaderBytes = 22;
constexpr int kHeaderBytes = 18;
// Each record starts with its 32-bit size, counted in 16-bit words, followed by its 16-bit
// function number.
constexpr int kRecordHeaderBytes = 6;

// The underlying type is quint16, matching the function field read from each record header.
enum Record : quint16 {
    Eof = 0x0000,
    SaveDC = 0x001E,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDC = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    ResizePalette = 0x0139,
    DibCreatePatternBrush = 0x0142,
    SetLayout = 0x0149,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    AnimatePalette = 0x0436,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

// Values taken by the SetMapMode record, numbered 1 to 8 as in the format.
enum MapMode : quint16 {
    MapText = 1,
    MapLoMetric = 2,
    MapHiMetric = 3,
    MapLoEnglish = 4,
    MapHiEnglish = 5,
    MapTwips = 6,
    MapIsotropic = 7,
    MapAnisotropic = 8,
};

// Text alignment bits.
constexpr quint16 kAlignUpdateCp = 0x0001;
// kAlignCenter is the whole horizontal mask and includes kAlignRight's bit. Test alignment as
// (align & kAlignHorizontalMask) == value, because a bit test for right also matches centred text:
// 0x0006 & 0x0002 is nonzero.
constexpr quint16 kAlignHorizontalMask = 0x0006;
constexpr quint16 kAlignRight = 0x0002;
constexpr quint16 kAlignCenter = 0x0006;
// The same holds vertically: kAlignBaseline 0x0018 includes kAlignBottom 0x0008, so compare the
// masked value. A masked value of zero means neither bottom nor baseline.
constexpr quint16 kAlignVerticalMask = 0x0018;
constexpr quint16 kAlignBottom = 0x0008;
constexpr quint16 kAlignBaseline = 0x0018;

// ExtTextOut options.
constexpr quint16 kTextOpaque = 0x0002;
// Option bits of the ExtTextOut record. kTextOpaque fills the record's rectangle with the
// background colour; kTextClipped limits the text to that rectangle.
constexpr quint16 kTextClipped = 0x0004;

// Background modes.
constexpr quint16 kBkTransparent = 1;
constexpr quint16 kBkOpaque = 2;

// Pen styles.
constexpr quint16 kPenStyleMask = 0x000F;
// Style values share the low nibble under kPenStyleMask. They are compared after masking, not
// tested as separate bits.
constexpr quint16 kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNull = 5,
                  kPenInsideFrame = 6;
// Cap and join each have their own nibble. A zero in a nibble is neither value listed, so code
// must handle it as the default.
constexpr quint16 kPenCapMask = 0x0F00, kPenCapSquare = 0x0100, kPenCapFlat = 0x0200;
constexpr quint16 kPenJoinMask = 0xF000, kPenJoinBevel = 0x1000, kPenJoinMiter = 0x2000;

// Brush styles and hatches.
constexpr quint16 kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2, kBrushPattern = 3, kBrushDibPattern = 5,
                  kBrushDibPatternPt = 6;

// How pens and brushes mix with what is under them.
enum Mix : quint16 {
    // The format's sixteen binary mixes, 1 to 16; kMixCopyPen draws the pen colour as it is.
    kMixBlack = 1,
    kMixNotMergePen = 2,
    kMixMaskNotPen = 3,
    kMixNotCopyPen = 4,
    kMixMaskPenNot = 5,
    kMixNot = 6,
    kMixXorPen = 7,
    kMixNotMaskPen = 8,
    kMixMaskPen = 9,
    kMixNotXorPen = 10,
    kMixNop = 11,
    kMixMergeNotPen = 12,
    kMixCopyPen = 13,
    kMixMergePenNot = 14,
    kMixMergePen = 15,
    kMixWhite = 16,
};

// Character sets of fonts that change how text bytes are read.
constexpr int kCharsetSymbol = 2;

// Raster operations used by the bitmap records.
constexpr quint32 kRopSrcCopy = 0x00CC0020;
// Full 32-bit raster-operation codes as the bitmap records carry them; they are matched as whole
// values.
constexpr quint32 kRopSrcAnd = 0x008800C6;
constexpr quint32 kRopSrcPaint = 0x00EE0086;
constexpr quint32 kRopSrcInvert = 0x00660046;
constexpr quint32 kRopNotSrcCopy = 0x00330008;
constexpr quint32 kRopPatCopy = 0x00F00021;
constexpr quint32 kRopPatInvert = 0x005A0049;
constexpr quint32 kRopDstInvert = 0x00550009;
constexpr quint32 kRopBlackness = 0x00000042;
constexpr quint32 kRopWhiteness = 0x00FF0062;

} // namespace ql::wmf
