// The text view's codec: any bytes decode, and the decoded text encodes back to exactly the same
// bytes in the encoding the decoder chose. Encoding any text (the input read as UTF-16) never
// fails, and in Windows-1252 gives one byte per character.
#include "platform/textcodec.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ql::TextEncoding used = ql::TextEncoding::Utf8;
    const QString text = ql::decodeText(bytes, &used);
    if (ql::encodeText(text, used) != bytes) {
        fprintf(stderr, "fuzz_textcodec: round trip changed %zu bytes (%s)\n", size,
                used == ql::TextEncoding::Utf8 ? "UTF-8" : "Windows-1252");
        abort();
    }
    if (used == ql::TextEncoding::Windows1252 && text.size() != bytes.size())
        abort();

    // Any UTF-16 text, lone surrogates included.
    const QString any(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QByteArray cp = ql::encodeText(any, ql::TextEncoding::Windows1252);
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < any.size(); ++i)
        if (any.at(i).isHighSurrogate() && any.at(i + 1).isLowSurrogate())
            ++pairs, ++i;
    if (cp.size() != any.size() - pairs) {
        fprintf(stderr, "fuzz_textcodec: %lld characters gave %lld bytes\n", (long long)any.size(), (long long)cp.size());
        abort();
    }
    // What the Windows-1252 encoder wrote decodes and re-encodes unchanged.
    const QString back = ql::decodeText(cp, &used);
    if (ql::encodeText(back, used) != cp)
        abort();
    (void)ql::encodeText(any, ql::TextEncoding::Utf8);
    return 0;
}
