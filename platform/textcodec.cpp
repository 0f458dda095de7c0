#include "platform/textcodec.h"

#include <QByteArrayView>
#include <QHash>
#include <QStringDecoder>

namespace ql {

namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes keep their own code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

const QHash<char16_t, char>& reverseHigh()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHigh[i], char(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QString decodeText(const QByteArray& bytes, TextEncoding* used)
{
    if (QByteArrayView(bytes).isValidUtf8()) {
        if (used)
            *used = TextEncoding::Utf8;
        // QString::fromUtf8 drops a leading byte-order mark (a second one too, after the first
        // was taken off): every mark is part of the file, keep them all.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    if (used)
        *used = TextEncoding::Windows1252;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    const auto& high = reverseHigh();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
        } else {
            out.append(high.value(c, '?'));
            // A character outside the basic plane is one '?', not two.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

namespace {

bool breaksParagraph(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == u'\xFDD0' || c == u'\xFDD1';
}

// Length of the line end starting at `i` (0 when there is none): CR LF counts as one.
qsizetype lineEndAt(const QString& t, qsizetype i)
{
    if (!breaksParagraph(t[i]))
        return 0;
    return t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n' ? 2 : 1;
}

// Length of the line end ending just before `i` (0 when there is none).
qsizetype lineEndBefore(const QString& t, qsizetype i)
{
    if (!breaksParagraph(t[i - 1]))
        return 0;
    return t[i - 1] == u'\n' && i >= 2 && t[i - 2] == u'\r' ? 2 : 1;
}

QString addedLineEnd(const QString& original)
{
    if (original.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (const qsizetype n = lineEndAt(original, i))
            return original.mid(i, n);
    }
    return QStringLiteral("\r\n");
}

} // namespace

QString restoreLineEnds(const QString& original, const QString& edited)
{
    constexpr QChar kBreak = QChar::ParagraphSeparator;
    // Unchanged lead: the same characters, a line end of the original against a break.
    qsizetype o = 0, e = 0;
    while (o < original.size() && e < edited.size()) {
        const qsizetype end = lineEndAt(original, o);
        if (end ? edited[e] != kBreak : edited[e] == kBreak || edited[e] != original[o])
            break;
        o += end ? end : 1;
        ++e;
    }
    // Unchanged tail, not reaching back into the lead.
    qsizetype oe = original.size(), ee = edited.size();
    while (oe > o && ee > e) {
        const qsizetype end = lineEndBefore(original, oe);
        if (end ? edited[ee - 1] != kBreak || oe - end < o : edited[ee - 1] == kBreak || edited[ee - 1] != original[oe - 1])
            break;
        oe -= end ? end : 1;
        --ee;
    }
    QString out;
    out.reserve(original.size() + (ee - e) * 2);
    out.append(QStringView(original).left(o));
    // The edited stretch: its breaks take the line ends the original had in its own stretch, in
    // order, then the added line end.
    qsizetype next = o;
    QString added;
    for (qsizetype i = e; i < ee; ++i) {
        if (edited[i] != kBreak) {
            out.append(edited[i]);
            continue;
        }
        while (next < oe && !lineEndAt(original, next))
            ++next;
        if (next < oe) {
            const qsizetype n = lineEndAt(original, next);
            out.append(QStringView(original).mid(next, n));
            next += n;
        } else {
            if (added.isEmpty())
                added = addedLineEnd(original);
            out.append(added);
        }
    }
    out.append(QStringView(original).mid(oe));
    return out;
}

} // namespace ql
