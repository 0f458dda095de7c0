// Text decoding for the text view and encoding for the save: UTF-8 when the bytes are valid
// UTF-8, otherwise Windows-1252 one character per byte, and every file's bytes come back
// unchanged from an unedited text.
#include "platform/textcodec.h"

#include <QtTest>

using ql::TextEncoding;
// Lets QTest::addColumn<TextEncoding> and QFETCH carry the encoding enum through roundTrip's data
// table.
Q_DECLARE_METATYPE(TextEncoding)

class TestTextCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void everyByteRoundTripsAsWindows1252();
    void windows1252Characters_data();
    void windows1252Characters();
    void byteOrderMarkIsKept();
    void encodeReplacesWhatTheCodePageLacks_data();
    void encodeReplacesWhatTheCodePageLacks();
    void encodeUtf8();
    void restoreLineEnds_data();
    void restoreLineEnds();
};

// Each row gives the bytes, the encoding decodeText must report and the exact text. Every
// Windows-1252 row fails as UTF-8 somewhere: an overlong form, an encoded surrogate, a value above
// U+10FFFF, a cut sequence or a stray byte. The whole input is then decoded one character per
// byte, its valid stretches included.
void TestTextCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");

    const auto utf8 = TextEncoding::Utf8;
    const auto cp = TextEncoding::Windows1252;
    QTest::newRow("empty") << QByteArray() << utf8 << QString();
    QTest::newRow("ascii with CR LF") << QByteArray("a\r\nb\r\n") << utf8 << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("utf-8 accents") << QByteArray("caf\xC3\xA9 \xC3\xA0 l'\xC3\xA9t\xC3\xA9") << utf8 << QStringLiteral("café à l'été");
    QTest::newRow("utf-8 outside the basic plane") << QByteArray("\xF0\x9F\x98\x80") << utf8 << QString::fromUcs4(U"\U0001F600");
    // The literal is split after \x1A so that c is not read into the hex escape, and the explicit
    // length 5 keeps the embedded NUL; NUL and character 26 must pass through as ordinary
    // characters.
    QTest::newRow("NUL and character 26 inside")
        << QByteArray("a\0b\x1A" "c", 5) << utf8 << QString::fromUtf16(u"a\u0000b\u001Ac", 5);
    QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBFok") << utf8 << QStringLiteral("\uFEFFok");
    QTest::newRow("latin letters") << QByteArray("caf\xE9 \xE0") << cp << QStringLiteral("café à");
    QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94") << cp << QStringLiteral("€ “x”");
    // Bytes without a code-page character decode to the code point of the same value, so they
    // still come back as themselves.
    QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D") << cp << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("overlong NUL") << QByteArray("\xC0\x80") << cp << QStringLiteral("À€");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << cp << QStringLiteral("\u00ED\u00A0\u20AC");
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << cp << QStringLiteral("ô\u0090€€");
    QTest::newRow("truncated sequence at the end") << QByteArray("ok\xE2\x82") << cp << QStringLiteral("ok\u00E2\u201A");
    // A single invalid byte after 2000 valid ones turns the whole input to Windows-1252: each byte
    // of every pair becomes its own character, 2001 characters in all.
    QTest::newRow("one bad byte in long utf-8") << (QByteArray("\xC3\xA9").repeated(1000) + '\xFF') << cp
                                                << (QStringLiteral("Ã©").repeated(1000) + QStringLiteral("ÿ"));
    // Before bytes that are not UTF-8 the mark gets no special treatment: its three bytes become
    // three characters.
    QTest::newRow("byte-order mark then latin-1") << QByteArray("\xEF\xBB\xBF\xE9") << cp << QStringLiteral("ï»¿é");
}

void TestTextCodec::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    // used starts as the other encoding, so the check below proves that decodeText wrote it rather
    // than left it alone.
    TextEncoding used = encoding == TextEncoding::Utf8 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    const QString decoded = ql::decodeText(bytes, &used);
    QCOMPARE(used, encoding);
    QCOMPARE(decoded, text);
    // Encoding the decoded text with the reported encoding must give exactly the input bytes back.
    QCOMPARE(ql::encodeText(decoded, used), bytes);
}

void TestTextCodec::everyByteRoundTripsAsWindows1252()
{
    // All 256 bytes (not UTF-8 as a whole): 256 distinct characters, and back to the same bytes.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    TextEncoding used = TextEncoding::Utf8;
    const QString text = ql::decodeText(all, &used);
    QCOMPARE(used, TextEncoding::Windows1252);
    QCOMPARE(text.size(), 256);
    // 256 distinct characters means no two bytes share one, which the encode back to all relies
    // on.
    QSet<QChar> distinct(text.begin(), text.end());
    QCOMPARE(distinct.size(), 256);
    QCOMPARE(ql::encodeText(text, used), all);
    // Each byte alone, behind a byte that makes the file Windows-1252.
    for (int b = 0; b < 256; ++b) {
        // 0xFF is never valid UTF-8, so the pair decodes as Windows-1252 whatever b is, and each
        // byte gets a two-byte file of its own.
        const QByteArray one = QByteArray("\xFF") + char(b);
        QCOMPARE(ql::encodeText(ql::decodeText(one, &used), TextEncoding::Windows1252), one);
    }
}

// The five bytes named undefined map to the code point of equal value, and the bytes from 0xA0 up
// map to equal code points.
void TestTextCodec::windows1252Characters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("0x80 euro") << 0x80 << 0x20AC;
    QTest::newRow("0x81 undefined") << 0x81 << 0x0081;
    QTest::newRow("0x85 ellipsis") << 0x85 << 0x2026;
    QTest::newRow("0x8C OE") << 0x8C << 0x0152;
    QTest::newRow("0x8D undefined") << 0x8D << 0x008D;
    QTest::newRow("0x8F undefined") << 0x8F << 0x008F;
    QTest::newRow("0x90 undefined") << 0x90 << 0x0090;
    QTest::newRow("0x92 apostrophe") << 0x92 << 0x2019;
    QTest::newRow("0x96 en dash") << 0x96 << 0x2013;
    QTest::newRow("0x99 trade mark") << 0x99 << 0x2122;
    QTest::newRow("0x9C oe") << 0x9C << 0x0153;
    QTest::newRow("0x9D undefined") << 0x9D << 0x009D;
    QTest::newRow("0x9F Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("0xA0 no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("0xE9 e acute") << 0xE9 << 0x00E9;
    QTest::newRow("0xFF y diaeresis") << 0xFF << 0x00FF;
}

void TestTextCodec::windows1252Characters()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    // The trailing 0xFF makes the input invalid UTF-8, so the first byte is read by the code page;
    // only text.at(0) is checked.
    const QString text = ql::decodeText(QByteArray(1, char(byte)) + "\xFF");
    QCOMPARE(int(text.at(0).unicode()), codePoint);
    QCOMPARE(ql::encodeText(QString(QChar(codePoint)), TextEncoding::Windows1252), QByteArray(1, char(byte)));
}

// The mark stays as U+FEFF at the front of the text and is written back by the UTF-8 encode, with
// CR LF untouched.
void TestTextCodec::byteOrderMarkIsKept()
{
    const QByteArray bytes("\xEF\xBB\xBFligne 1\r\nligne 2");
    const QString text = ql::decodeText(bytes);
    QCOMPARE(text.at(0), QChar(0xFEFF));
    QCOMPARE(text.mid(1), QStringLiteral("ligne 1\r\nligne 2"));
    QCOMPARE(ql::encodeText(text, TextEncoding::Utf8), bytes);
    // A text without one gains none.
    QCOMPARE(ql::encodeText(QStringLiteral("é"), TextEncoding::Utf8), QByteArray("\xC3\xA9"));
}

// Characters that have no Windows-1252 byte become one '?' each, and the rest encode as usual.
void TestTextCodec::encodeReplacesWhatTheCodePageLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("greek") << QStringLiteral("a\u03B1b") << QByteArray("a?b");
    // U+0080 has no byte because 0x80 decodes to the euro sign, as windows1252Characters checks.
    QTest::newRow("C1 control without a byte") << QStringLiteral("\u0080") << QByteArray("?");
    // The emoji is two UTF-16 units but yields a single '?', so x?y is three bytes.
    QTest::newRow("outside the basic plane is one character") << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFa") << QByteArray("?a");
    // Only the missing Greek letter becomes '?'; the character 26 on either side encodes as byte
    // 0x1A.
    QTest::newRow("character 26 beside a missing one stays itself")
        << QStringLiteral("\u001A\u03B1\u001A") << QByteArray("\x1A?\x1A");
}

void TestTextCodec::encodeReplacesWhatTheCodePageLacks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ql::encodeText(text, TextEncoding::Windows1252), bytes);
}

void TestTextCodec::encodeUtf8()
{
    QCOMPARE(ql::encodeText(QStringLiteral("€ é\r\n"), TextEncoding::Utf8), QByteArray("\xE2\x82\xAC \xC3\xA9\r\n"));
}

// The text view holds paragraphs: its raw text has U+2029 where the original had a line end.
// The line ends come back from the original around and inside the edit.
void TestTextCodec::restoreLineEnds_data()
{
    // Columns: the original text, the view's raw text after the edit, and what restoreLineEnds
    // must give for the save.
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("expected");
    const QString P(QChar::ParagraphSeparator);
    // An original U+2029 also shows as P in the view and comes back as U+2029, beside the CR LF,
    // CR and LF.
    QTest::newRow("unchanged, every kind of line end")
        << QStringLiteral("a\r\nb\rc\nd") + P + "e" << "a" + P + "b" + P + "c" + P + "d" + P + "e"
        << QStringLiteral("a\r\nb\rc\nd") + P + "e";
    QTest::newRow("a character typed between mixed line ends")
        << QStringLiteral("a\rb\nc\r\nd") << "a" + P + "bX" + P + "c" + P + "d" << QStringLiteral("a\rbX\nc\r\nd");
    // The original has CR then CR LF around an empty line; both come back in order after the typed
    // Z.
    QTest::newRow("a character typed before an empty line")
        << QStringLiteral("a\r\r\nb") << "aZ" + P + P + "b" << QStringLiteral("aZ\r\r\nb");
    // The no-break space and U+2028 are not line ends and pass through; only the P that stood for
    // the original U+2029 is mapped back.
    QTest::newRow("no-break spaces and line separators kept")
        << QStringLiteral("x\u00a0y\u2028z\u2029w") << QStringLiteral("x\u00a0y\u2028zQ") + P + "w"
        << QStringLiteral("x\u00a0y\u2028zQ\u2029w");
    QTest::newRow("frame marks break paragraphs")
        << QStringLiteral("a\uFDD0b\uFDD1c") << "aX" + P + "b" + P + "c" << QStringLiteral("aX\uFDD0b\uFDD1c");
    // Joining the first two lines drops the CR LF that stood between them; the remaining LF stays
    // with its line.
    QTest::newRow("two lines joined")
        << QStringLiteral("a\r\nb\nc") << "ab" + P + "c" << QStringLiteral("ab\nc");
    // A new break takes the original's kind of line end: lone CR here, CR LF for a text with no
    // line ends, and CR LF when CR LF is among mixed ends.
    QTest::newRow("a break typed in a text of lone CRs")
        << QStringLiteral("a\rb") << "a" + P + P + "b" << QStringLiteral("a\r\rb");
    QTest::newRow("a break typed in a text without line ends")
        << QStringLiteral("ab") << "a" + P + "b" << QStringLiteral("a\r\nb");
    QTest::newRow("a break typed where CR LF is among the line ends")
        << QStringLiteral("a\nb\r\nc") << "a" + P + "b" + P + "c" + P << QStringLiteral("a\nb\r\nc\r\n");
    // With every character replaced, the one break still takes the original's lone CR.
    QTest::newRow("everything replaced")
        << QStringLiteral("un\rdeux\rtrois") << "A" + P + "B" << QStringLiteral("A\rB");
    QTest::newRow("emptied") << QStringLiteral("a\r\nb") << QString() << QString();
}

void TestTextCodec::restoreLineEnds()
{
    QFETCH(QString, original);
    QFETCH(QString, edited);
    QFETCH(QString, expected);
    QCOMPARE(ql::restoreLineEnds(original, edited), expected);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
