#include "platform/textcodec.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <vector>

namespace ql {

namespace {

// Qt's own Windows-1252 converter keeps the five bytes the code page leaves undefined as their
// own code points (0x81 is U+0081), so every byte comes back as it was.
constexpr const char* kWindows1252 = "windows-1252";

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QStringDecoder decoder(kWindows1252);
    if (!decoder.isValid()) // without the converter, one character per byte as Latin-1
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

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
    return decodeWindows1252(bytes);
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    // The code page is a one-to-one map of the 256 bytes, so its reverse is read off the decoder:
    // the byte of each character of the basic plane, or -1 for one the code page lacks.
    static const std::vector<qint16> bytesOf = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString chars = decodeWindows1252(all);
        std::vector<qint16> reverse(0x10000, -1);
        for (int b = 0; b < chars.size(); ++b)
            reverse[chars.at(b).unicode()] = qint16(b);
        return reverse;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (const qint16 b = bytesOf[c]; b >= 0) {
            out.append(char(b));
            continue;
        }
        // A character the code page lacks is saved as '?'; one outside the basic plane is one
        // '?', not two.
        out.append('?');
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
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
