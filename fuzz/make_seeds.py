#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz-seeds/<target>/.

BMP, ICO and WMF seeds are built byte by byte here (each exercising one branch of the loader:
bit depths, colour tables, run-length packing, bit fields, the oldest header, top-down rows;
metafile records of every kind the player draws). JPEG and GIF seeds are drawn with ImageMagick's
`convert` when it is installed. Text and pattern seeds are short samples. Run once; the files are
kept in the tree, nothing runs this at build or test time.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz-seeds")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ------------------------------------------------------------------------------------- BMP

def pixel_rows(width, height, bits):
    rows = []
    for y in range(height):
        row = bytearray()
        if bits == 24:
            for x in range(width):
                row += bytes(((x * 40) & 255, (y * 50) & 255, ((x + y) * 30) & 255))
        elif bits == 32:
            for x in range(width):
                row += bytes(((x * 40) & 255, (y * 50) & 255, ((x + y) * 30) & 255, 255))
        elif bits == 16:
            for x in range(width):
                row += struct.pack("<H", ((x & 31) << 10) | ((y & 31) << 5) | ((x + y) & 31))
        else:
            per = 8 // bits
            for x in range(0, width, per):
                b = 0
                for i in range(per):
                    b = (b << bits) | ((x + i + y) % (1 << bits))
                row.append(b)
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    return rows


def palette(count, entry=4):
    out = bytearray()
    for i in range(count):
        c = (i * 255 // max(1, count - 1)) & 255
        out += bytes((c, 255 - c, (c * 7) & 255)) + (b"\0" if entry == 4 else b"")
    return bytes(out)


def bmp(width, height, bits, compression=0, top_down=False, pixels=None, core=False, masks=None):
    colours = (1 << bits) if bits <= 8 else 0
    table = palette(colours, 3 if core else 4)
    if pixels is None:
        rows = pixel_rows(width, height, bits)
        if not top_down:
            rows = rows[::-1]
        pixels = b"".join(rows)
    if core:
        info = struct.pack("<IhhHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                           compression, len(pixels), 2835, 2835, colours, 0)
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    off = 14 + len(info) + len(extra) + len(table)
    head = b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)
    return head + info + extra + table + pixels


def rle8(width, height):
    out = bytearray()
    for y in range(height):
        out += bytes((width // 2, y & 255))                # a run
        rest = width - width // 2
        out += bytes((0, rest)) + bytes((i * 3) & 255 for i in range(rest))  # a literal run
        if rest & 1:
            out.append(0)
        out += b"\0\0"                                     # end of line
    out += b"\0\x02\x01\x01"                               # a move
    out += b"\0\x01"                                       # end of bitmap
    return bytes(out)


def rle4(width, height):
    out = bytearray()
    for y in range(height):
        out += bytes((width, 0x12 + y))
        out += b"\0\0"
    out += b"\0\x01"
    return bytes(out)


def make_bmp():
    put("fuzz_bmp", "rgb24.bmp", bmp(7, 5, 24))
    put("fuzz_bmp", "rgb32-topdown.bmp", bmp(6, 4, 32, top_down=True))
    put("fuzz_bmp", "rgb16.bmp", bmp(5, 3, 16))
    put("fuzz_bmp", "bitfields16.bmp", bmp(5, 3, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)))
    put("fuzz_bmp", "bitfields32.bmp", bmp(4, 3, 32, compression=3, masks=(0xFF0000, 0xFF00, 0xFF)))
    put("fuzz_bmp", "pal1.bmp", bmp(17, 3, 1))
    put("fuzz_bmp", "pal4.bmp", bmp(9, 4, 4))
    put("fuzz_bmp", "pal8.bmp", bmp(6, 6, 8))
    put("fuzz_bmp", "core8.bmp", bmp(5, 4, 8, core=True))
    put("fuzz_bmp", "rle8.bmp", bmp(8, 4, 8, compression=1, pixels=rle8(8, 4)))
    put("fuzz_bmp", "rle4.bmp", bmp(8, 4, 4, compression=2, pixels=rle4(8, 4)))


# ------------------------------------------------------------------------------------- ICO

def icon_dib(size, bits):
    colours = (1 << bits) if bits <= 8 else 0
    rows = pixel_rows(size, size, bits)[::-1]
    mask_row = ((size + 31) // 32) * 4
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)
    return info + palette(colours) + b"".join(rows) + b"\0" * (mask_row * size)


def png(size, declared=None):
    raw = b"".join(b"\0" + b"".join(bytes(((x * 16) & 255, (y * 16) & 255, 128, 200)) for x in range(size))
                   for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", *(declared or (size, size)), 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ico(entries):
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    table = b""
    body = b""
    for size, bits, data in entries:
        table += struct.pack("<BBBBHHII", size & 255, size & 255, 0, 0, 1, bits, len(data), offset + len(body))
        body += data
    return head + table + body


def make_ico():
    put("fuzz_ico", "one32.ico", ico([(8, 32, icon_dib(8, 32))]))
    put("fuzz_ico", "pal4-and-24.ico", ico([(8, 4, icon_dib(8, 4)), (16, 24, icon_dib(16, 24))]))
    put("fuzz_ico", "pal1.ico", ico([(16, 1, icon_dib(16, 1))]))
    put("fuzz_ico", "png.ico", ico([(12, 32, png(12))]))
    # Found by the fuzzer: a PNG entry declaring about 4e9 x 3.5e9 pixels.
    put("fuzz_ico", "png-huge-size.ico", ico([(0, 32, png(2, declared=(4004669678, 3499159278)))]))


# ------------------------------------------------------------------------------------- WMF

def rec(function, params=b""):
    if len(params) % 2:
        params += b"\0"
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def words(*values):
    return b"".join(struct.pack("<h", v) for v in values)


def wmf(records, placeable=True, box=(0, 0, 200, 150), inch=96):
    body = b"".join(records) + rec(0x0000)
    max_record = max(len(r) for r in records) // 2 if records else 3
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 8, max_record, 0)
    if not placeable:
        return header + body
    ph = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *box, inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", ph[i:i + 2])[0]
    return ph + struct.pack("<H", checksum) + header + body


def colour(r, g, b):
    return bytes((r, g, b, 0))


def make_wmf():
    frame = [rec(0x020B, words(0, 0)), rec(0x020C, words(150, 200))]
    pens = [
        rec(0x02FA, words(0, 3, 0) + colour(200, 0, 0)),         # pen 0: solid, width 3
        rec(0x02FC, words(0) + colour(0, 120, 255) + words(0)),  # brush 1: solid
        rec(0x02FC, words(2) + colour(0, 90, 0) + words(3)),     # brush 2: hatched
        rec(0x012D, words(0)),
        rec(0x012D, words(1)),
    ]
    shapes = [
        rec(0x041B, words(120, 180, 10, 10)),                    # Rectangle(bottom, right, top, left)
        rec(0x012D, words(2)),
        rec(0x0418, words(140, 190, 60, 100)),                   # Ellipse
        rec(0x061C, words(20, 20, 90, 90, 20, 20)),              # RoundRect
        rec(0x0324, words(4, 10, 10, 100, 30, 60, 120, 5, 80)),  # Polygon
        rec(0x0325, words(3, 0, 0, 50, 140, 190, 0)),            # Polyline
        rec(0x0538, words(2, 3, 4, 10, 10, 40, 10, 25, 40, 100, 100, 150, 100, 150, 140, 100, 140)),  # PolyPolygon
        rec(0x0214, words(5, 5)), rec(0x0213, words(145, 195)),  # MoveTo, LineTo
        rec(0x0817, words(0, 100, 100, 200, 140, 190, 60, 100)),  # Arc
        rec(0x081A, words(50, 50, 100, 150, 120, 80, 20, 20)),    # Pie
        rec(0x0830, words(30, 30, 100, 150, 120, 80, 20, 20)),    # Chord
        rec(0x041F, colour(255, 0, 255) + words(70, 70)),         # SetPixel
        rec(0x061D, struct.pack("<I", 0x00F00021) + words(20, 20, 5, 5)),  # PatBlt PATCOPY
    ]
    text = [
        rec(0x02FB, words(-24, 0, 0, 0, 700) + bytes((1, 1, 0, 0, 0, 0, 0, 0)) + b"Arial\0"),
        rec(0x012D, words(3)),
        rec(0x0209, colour(0, 0, 0)),
        rec(0x0102, words(1)),
        rec(0x012E, words(0x18)),
        rec(0x0521, words(6) + b"Bonjou" + words(100, 20)),       # TextOut(count, text, y, x)
        rec(0x0A32, words(60, 30, 5, 6, 25, 50, 120, 70) + b"texte\0" + words(9, 9, 9, 9, 9)),  # ExtTextOut
    ]
    state = [
        rec(0x001E),                                             # SaveDC
        rec(0x0416, words(140, 190, 10, 10)),                    # IntersectClipRect
        rec(0x0415, words(60, 60, 40, 40)),                      # ExcludeClipRect
        rec(0x0220, words(3, 3)),                                # OffsetClipRgn
        rec(0x041B, words(100, 100, 0, 0)),
        rec(0x0127, words(-1)),                                  # RestoreDC
        rec(0x0103, words(8)),                                   # SetMapMode anisotropic
        rec(0x0410, words(1, 2, 1, 2)),                          # ScaleWindowExt
        rec(0x020F, words(5, 5)),                                # OffsetWindowOrg
        rec(0x0106, words(2)),                                   # SetPolyFillMode winding
        rec(0x01F0, words(0)),                                   # DeleteObject
    ]
    dib = struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, 24, 0, 0, 0, 0, 0, 0) + b"".join(pixel_rows(4, 3, 24))
    dib8 = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 8, 0, 0, 0, 0, 4, 0) + palette(4) + b"".join(pixel_rows(4, 2, 8))
    bitmaps = [
        # StretchDIB(rop, usage, hSrc, wSrc, ySrc, xSrc, hDst, wDst, yDst, xDst, dib)
        rec(0x0F43, struct.pack("<I", 0x00CC0020) + words(0, 3, 4, 0, 0, 60, 80, 10, 10) + dib),
        # DibStretchBlt(rop, hSrc, wSrc, ySrc, xSrc, hDst, wDst, yDst, xDst, dib)
        rec(0x0B41, struct.pack("<I", 0x008800C6) + words(2, 4, 0, 0, 40, 40, 90, 100) + dib8),
        # DibBitBlt(rop, ySrc, xSrc, h, w, yDst, xDst, dib)
        rec(0x0940, struct.pack("<I", 0x00660046) + words(0, 0, 3, 4, 5, 150) + dib),
        # DibCreatePatternBrush(style, usage, dib)
        rec(0x0142, words(5, 0) + dib8),
        rec(0x012D, words(4)),
        rec(0x041B, words(140, 190, 110, 150)),
    ]
    put("fuzz_wmf", "shapes.wmf", wmf(pens + shapes))
    put("fuzz_wmf", "text.wmf", wmf(text + [rec(0x02FA, words(1, 1, 0) + colour(0, 0, 0)), rec(0x012D, words(0))]))
    put("fuzz_wmf", "state.wmf", wmf(pens + state + shapes[:3]))
    put("fuzz_wmf", "bitmaps.wmf", wmf(bitmaps))
    put("fuzz_wmf", "plain.wmf", wmf(frame + pens + shapes[:4], placeable=False))
    put("fuzz_wmf", "plain-metric.wmf", wmf([rec(0x0103, words(2))] + frame + pens + text, placeable=False))
    make_wmf_more(frame, pens, shapes, dib)


def bitmap16(width, height, bits):
    """A device bitmap of the old bitmap records: rows top-down, 2-byte aligned, no colours."""
    stride = ((width * bits + 15) // 16) * 2
    rows = b"".join(bytes(((x * 37 + y * 11) & 255) for x in range(stride)) for y in range(height))
    return struct.pack("<HHHHBB", 0, width, height, stride, 1, bits) + rows


def make_wmf_more(frame, pens, shapes, dib):
    viewport = [
        rec(0x0103, words(8)),                                   # SetMapMode anisotropic
        rec(0x020D, words(10, 20)),                              # SetViewportOrg(y, x)
        rec(0x020E, words(100, 150)),                            # SetViewportExt(y, x)
        rec(0x0211, words(-5, 7)),                               # OffsetViewportOrg
        rec(0x0412, words(3, 2, 2, 3)),                          # ScaleViewportExt
        rec(0x0104, words(7)),                                   # SetROP2 xor
    ]
    put("fuzz_wmf", "viewport-mix.wmf", wmf(pens + viewport + shapes[:6] + [rec(0x0104, words(11))] + shapes[:2]))
    fonts = []
    for index, (charset, data) in enumerate([(204, b"\xcf\xf0\xe8\xe2\xe5\xf2"), (128, b"\x93\xfa\x96\x7b\x93"),
                                             (129, b"\xc7\xd1\xb1\xdb"), (2, b"\x61\xb6\xf0")]):
        fonts += [
            rec(0x02FB, words(-20, 0, 0, 0, 400) + bytes((0, 0, 0, charset, 0, 0, 0, 0)) + b"Arial\0"),
            rec(0x012D, words(index)),
            rec(0x0108, words(3)),                               # SetTextCharExtra
            rec(0x020A, words(1, 12)),                           # SetTextJustification(count, extra)
            rec(0x0521, words(len(data)) + data + (b"\0" if len(data) % 2 else b"") + words(20 + 30 * index, 10)),
            rec(0x0A32, words(40 + 30 * index, 100, len(data), 0) + data + (b"\0" if len(data) % 2 else b"")
                + words(*([15] * len(data)))),
        ]
    put("fuzz_wmf", "charsets.wmf", wmf(fonts))
    blits = [
        rec(0x0209, colour(200, 0, 0)),
        rec(0x0201, colour(0, 0, 200)),
        # SetDIBitsToDevice(usage, scans, start, yDib, xDib, h, w, yDst, xDst, dib)
        rec(0x0D33, words(0, 3, 0, 0, 0, 3, 4, 20, 20) + dib),
        # BitBlt(rop, ySrc, xSrc, h, w, yDst, xDst, bitmap)
        rec(0x0922, struct.pack("<I", 0x00CC0020) + words(0, 0, 3, 9, 40, 40) + bitmap16(9, 3, 1)),
        rec(0x0922, struct.pack("<I", 0x00660046) + words(0, 0, 2, 5, 60, 60) + bitmap16(5, 2, 24)),
        # StretchBlt(rop, hSrc, wSrc, ySrc, xSrc, hDst, wDst, yDst, xDst, bitmap)
        rec(0x0B23, struct.pack("<I", 0x00CC0020) + words(2, 3, 0, 0, 50, 70, 80, 100) + bitmap16(3, 2, 32)),
        rec(0x0B23, struct.pack("<I", 0x00CC0020) + words(4, 4, 0, 0, 30, 30, 10, 150) + bitmap16(4, 4, 8)),
    ]
    put("fuzz_wmf", "old-bitmaps.wmf", wmf(frame + blits))


# ------------------------------------------------------------------------------------- JPEG, GIF

def convert(target, name, *args):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["convert", *args, os.path.join(folder, name)], check=True)


def make_jpeg_gif():
    if not shutil.which("convert"):
        print("convert not found: JPEG and GIF seeds left as they are", file=sys.stderr)
        return
    strip = ["-strip"]
    convert("fuzz_jpeg", "baseline.jpg", "-size", "16x12", "gradient:red-blue", *strip, "-quality", "60")
    convert("fuzz_jpeg", "progressive.jpg", "-size", "24x8", "plasma:fractal", "-seed", "1", *strip, "-interlace", "JPEG")
    convert("fuzz_jpeg", "grey.jpg", "-size", "9x9", "gradient:", "-colorspace", "Gray", *strip)
    convert("fuzz_jpeg", "subsampled.jpg", "-size", "17x13", "gradient:yellow-green", *strip, "-sampling-factor", "2x2")
    convert("fuzz_jpeg", "exif-rotated.jpg", "-size", "12x6", "gradient:white-black", "-orient", "RightTop")
    convert("fuzz_gif", "still.gif", "-size", "10x7", "gradient:red-blue", "-colors", "16", *strip)
    convert("fuzz_gif", "interlaced.gif", "-size", "12x9", "gradient:green-white", "-colors", "8", "-interlace", "GIF", *strip)
    convert("fuzz_gif", "transparent.gif", "-size", "8x8", "xc:none", "-fill", "red", "-draw", "circle 4,4 4,1", *strip)
    convert("fuzz_gif", "animated.gif", "-delay", "10", "-size", "6x6", "xc:red", "xc:blue", "xc:green", *strip)


def make_more_pictures():
    """Pictures as other programs write them: bit masks of every width, a JPEG with a trailer, a
    GIF cut after its first frame."""
    put("fuzz_bmp", "bitfields32-11-11-10.bmp", bmp(5, 3, 32, compression=3, masks=(0xFFE00000, 0x001FFC00, 0x3FF)))
    info = struct.pack("<IiiHHIIiiII", 124, 4, 2, 1, 16, 3, 16, 2835, 2835, 0, 0)
    info += struct.pack("<IIII", 0x8000, 0x7FC0, 0x0030, 0x000F) + bytes(124 - 40 - 16)
    pixels = b"".join(struct.pack("<HHHH", 0xFFFF, 0x8000, 0x7FCF, 0x003F) for _ in range(2))
    put("fuzz_bmp", "bitfields16-1-9-2-4-v5.bmp", b"BM" + struct.pack("<IHHI", 14 + 124 + 16, 0, 0, 14 + 124) + info + pixels)
    baseline = os.path.join(ROOT, "fuzz_jpeg", "baseline.jpg")
    if os.path.exists(baseline):
        with open(baseline, "rb") as f:
            jpeg = f.read()
        put("fuzz_jpeg", "trailer.jpg", jpeg + b"\0\0\0\x18ftypmp42" + bytes(range(256)) + b"\xff\xd8\xff\xd9")
    animated = os.path.join(ROOT, "fuzz_gif", "animated.gif")
    if os.path.exists(animated):
        with open(animated, "rb") as f:
            gif = f.read()
        put("fuzz_gif", "animated-cut.gif", gif[:len(gif) * 3 // 4])


def make_regressions():
    # Found by the fuzzer: a 32-byte GIF whose logical screen is 6656 x 32768 (218 megapixels)
    # and whose one frame is 6 x 26; Qt's reader reports the frame's size and paints on the screen's.
    put("fuzz_gif", "screen-218-megapixels.gif", bytes.fromhex(
        "474946383961001a0080000000" "2c00000000" "06001a00" "80" "0000ff00" "a9cb0500" "3b"))


# ------------------------------------------------------------------------------------- text, patterns

def make_text():
    put("fuzz_textcodec", "ascii.txt", b"[config]\r\nnom=Quelmar\r\n")
    put("fuzz_textcodec", "utf8.txt", "Déjà vu, « guillemets » et € — ok\n".encode("utf-8"))
    put("fuzz_textcodec", "utf8-bom.txt", b"\xef\xbb\xbf" + "Été\r\n".encode("utf-8"))
    put("fuzz_textcodec", "cp1252.txt", "Problème connu : « où » €\r\n".encode("cp1252") + bytes(range(0x80, 0xA0)))
    put("fuzz_textcodec", "mixed.txt", b"ok \xc3\xa9 then \xe9 \x1a end\0nul")
    # Found by the fuzzer: a second byte-order mark right after the first.
    put("fuzz_textcodec", "two-boms.txt", b"\xef\xbb\xbf\xef\xbb\xbf" + "Été\r\n".encode("utf-8"))
    put("fuzz_pattern", "simple", b"Lisezmoi.TXT\0*.txt")
    put("fuzz_pattern", "masks", b"chat.jpeg\0(images) ;*.bmp ;*.jpg ;*.gif ;*.wmf ;*.ico")
    put("fuzz_pattern", "question", b"a1.bmp\0??.BMP  ;*.x")
    put("fuzz_pattern", "stars", b"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab\0*a*a*a*a*a*a*b")
    put("fuzz_pattern", "all", "été.doc\0*.*".encode("utf-8"))
    # A name with a byte that is not UTF-8.
    put("fuzz_pattern", "raw-byte", b"caf\xe9 \xff.TXT\0*.txt")
    # A name ending in a line feed is not "*.txt".
    put("fuzz_pattern", "newline", b"x.txt\n\0*.txt")
    # Many stars: a backtracking matcher gives up (wrong answer) or takes seconds.
    put("fuzz_pattern", "stars-match", b"a" * 200 + b"b" + b"a" * 54 + b"\0" + b"*a" * 60 + b"*b*")
    put("fuzz_pattern", "stars-slow", b"c" + b"a" * 254 + b"\0" + (b"*a" * 40 + b"*c;") * 20)


if __name__ == "__main__":
    make_bmp()
    make_ico()
    make_wmf()
    make_jpeg_gif()
    make_more_pictures()
    make_regressions()
    make_text()
