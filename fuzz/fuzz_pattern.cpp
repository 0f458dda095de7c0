// File names and the file-list pattern matcher (input: the name's bytes as on disk, a NUL byte,
// the pattern in UTF-8). The name is decoded as the file system decodes a listed name, and must
// encode back to the same bytes (or it would open or delete another file). The matcher must
// answer within kMaxMillis whatever the pattern, and, for an ASCII pattern against a name of
// ASCII and undecodable bytes, give the documented rule's answer: masks joined by ';', trailing
// blanks of a mask ignored, '*' any run, '?' one character, letter case ignored, "*.*" every name.
#include "platform/filesystem.h"
#include "platform/lists.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 kMaxMillis = 200;

// Reference, written independently of the matcher: a table of which mask prefixes match each
// name prefix, O(name × mask).
bool wildcard(const QString& name, const QString& mask)
{
    const qsizetype m = mask.size();
    std::vector<char> d(size_t(m) + 1, 0);  // d[j]: the name read so far matches mask[0, j)
    d[0] = 1;
    for (qsizetype j = 0; j < m && mask.at(j) == u'*'; ++j)
        d[size_t(j) + 1] = 1;
    for (QChar c : name) {
        char diag = d[0];
        d[0] = 0;
        for (qsizetype j = 1; j <= m; ++j) {
            const char up = d[size_t(j)];
            const QChar k = mask.at(j - 1);
            d[size_t(j)] = k == u'*' ? char(d[size_t(j) - 1] || up)
                                     : char(diag && (k == u'?' || k.toCaseFolded() == c.toCaseFolded()));
            diag = up;
        }
    }
    return d[size_t(m)] != 0;
}

bool reference(const QString& name, const QString& pattern)
{
    for (QString mask : pattern.split(u';')) {
        while (mask.endsWith(u' '))
            mask.chop(1);
        if (mask.isEmpty())
            continue;
        if (mask == u"*.*" || wildcard(name, mask))
            return true;
    }
    return false;
}

// Plain ASCII, or a byte of the name that is not UTF-8 (kept as U+DC80..U+DCFF).
bool simple(const QString& s, bool rawBytesToo)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80 && !(rawBytesToo && c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QByteArray nameBytes = cut < 0 ? bytes : bytes.left(cut);
    const QString name = ql::FileSystem::decodeName(nameBytes);
    if (ql::FileSystem::encodeName(name) != nameBytes) {
        fprintf(stderr, "fuzz_pattern: a name of %lld bytes does not encode back to itself\n", (long long)nameBytes.size());
        abort();
    }
    const QString pattern = cut < 0 ? QStringLiteral("*.*") : QString::fromUtf8(bytes.mid(cut + 1));
    QElapsedTimer clock;
    clock.start();
    const bool got = ql::FileListBox::matches(name, pattern);
    // One name against one pattern of a few thousand characters at most: a matcher that takes
    // longer than this would hang the file list on a folder of such names.
    if (clock.elapsed() > kMaxMillis) {
        fprintf(stderr, "fuzz_pattern: one match took %lld ms\n", (long long)clock.elapsed());
        abort();
    }
    if (simple(name, true) && simple(pattern, false) && got != reference(name, pattern)) {
        fprintf(stderr, "fuzz_pattern: matches(\"%s\", \"%s\") = %d, the rule says %d\n", qPrintable(name),
                qPrintable(pattern), int(got), int(!got));
        abort();
    }
    return 0;
}
