// The registry stand-in: open key, query value, close key with the old result codes.
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace ql;

namespace {

// Second root, used for the cases under the user key beside HKEY_LOCAL_MACHINE_.
constexpr uint32_t kHkcu = 0x80000001u;
constexpr uint32_t kAllAccessAsked = 0x2003Fu;  // read + set value + create sub-key + create link
// Key path shared by every machine-key case. The lookups below ignore letter case.
const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");

// Builds a registry holding one value of each shape: a string with its trailing NUL (11 bytes), a
// string without one, a four-byte number, raw type-3 bytes, an empty string, and a single value
// under the user root. The explicit lengths keep the embedded NUL bytes, which the char*
// constructor alone would stop at.
Registry filled()
{
    Registry r;
    r.setValue(HKEY_LOCAL_MACHINE_, kMsinfo, QStringLiteral("PATH"), REG_SZ_, QByteArray("C:\\x\\y.exe\0", 11));
    r.setValue(HKEY_LOCAL_MACHINE_, kMsinfo, QStringLiteral("NoNul"), REG_SZ_, QByteArray("abc"));
    r.setValue(HKEY_LOCAL_MACHINE_, kMsinfo, QStringLiteral("Number"), REG_DWORD_, QByteArray("\x04\x03\x02\x01", 4));
    // The data begins with a NUL byte, so its length 3 must be given.
    r.setValue(HKEY_LOCAL_MACHINE_, kMsinfo, QStringLiteral("Binary"), 3, QByteArray("\x00\xff\x10", 3));
    r.setValue(HKEY_LOCAL_MACHINE_, kMsinfo, QStringLiteral("Empty"), REG_SZ_, QByteArray());
    r.setValue(kHkcu, QStringLiteral("Software\\Quelmar"), QStringLiteral("x"), REG_SZ_, QByteArray("1\0", 2));
    return r;
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows show the order of checks. A missing key gives 2 even when write is asked, so
    // existence is checked before access. Write on the machine root gives 5, while the same
    // request on the user key succeeds. Key names must match whole, so a prefix fails, and a key
    // that only holds sub-keys still opens.
    void openKey_data()
    {
        QTest::addColumn<uint>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<uint>("access");
        QTest::addColumn<int>("result");
        QTest::newRow("read") << uint(HKEY_LOCAL_MACHINE_) << kMsinfo << uint(KEY_READ_) << 0;
        QTest::newRow("no access bits") << uint(HKEY_LOCAL_MACHINE_) << kMsinfo << 0u << 0;
        QTest::newRow("other letter case") << uint(HKEY_LOCAL_MACHINE_) << "software\\MICROSOFT\\shared tools\\msinfo"
                                           << uint(KEY_READ_) << 0;
        QTest::newRow("key holding only sub-keys") << uint(HKEY_LOCAL_MACHINE_) << "SOFTWARE\\Microsoft"
                                                   << uint(KEY_READ_) << 0;
        QTest::newRow("write asked on machine key") << uint(HKEY_LOCAL_MACHINE_) << kMsinfo << kAllAccessAsked << 5;
        QTest::newRow("set value asked") << uint(HKEY_LOCAL_MACHINE_) << kMsinfo << uint(KEY_READ_ | 0x2u) << 5;
        QTest::newRow("missing key") << uint(HKEY_LOCAL_MACHINE_) << "SOFTWARE\\Microsoft\\Shared Tools Location"
                                     << uint(KEY_READ_) << 2;
        QTest::newRow("prefix of a key name") << uint(HKEY_LOCAL_MACHINE_) << "SOFTWARE\\Microsoft\\Shared"
                                              << uint(KEY_READ_) << 2;
        QTest::newRow("missing key, write asked") << uint(HKEY_LOCAL_MACHINE_) << "SOFTWARE\\Nothing"
                                                  << kAllAccessAsked << 2;
        QTest::newRow("same path under another root") << uint(kHkcu) << kMsinfo << uint(KEY_READ_) << 2;
        QTest::newRow("user key, write asked") << uint(kHkcu) << "Software\\Quelmar" << kAllAccessAsked << 0;
        QTest::newRow("unknown root") << 0x1234u << kMsinfo << uint(KEY_READ_) << 6;
    }

    void openKey()
    {
        QFETCH(uint, root);
        QFETCH(QString, path);
        QFETCH(uint, access);
        QFETCH(int, result);
        Registry r = filled();
        // The key starts at a nonzero value, so the failure branch shows that the call writes 0 on
        // failure.
        uint32_t key = 0xDEADu;
        QCOMPARE(r.RegOpenKeyExA(root, path, 0, access, &key), long(result));
        if (result == 0) {
            QVERIFY(key != 0);
            QCOMPARE(r.RegCloseKey(key), ERROR_SUCCESS_);
        } else {
            QCOMPARE(key, 0u);
            // The 0 left by a failed open is refused by close.
            QCOMPARE(r.RegCloseKey(key), ERROR_INVALID_HANDLE_);
        }
    }

    void queryValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("bufferSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("type");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QByteArray>("data");
        // The size column is what the call writes back. On success and on a too-small buffer it is
        // the full length, 11 for PATH. On a missing value, type and size stay as passed in (0xFF
        // and 1024).
        QTest::newRow("string with its NUL") << "PATH" << 1024u << 0 << 1u << 11u << QByteArray("C:\\x\\y.exe\0", 11);
        QTest::newRow("value name case") << "path" << 1024u << 0 << 1u << 11u << QByteArray("C:\\x\\y.exe\0", 11);
        QTest::newRow("string without NUL") << "NONUL" << 1024u << 0 << 1u << 3u << QByteArray("abc");
        QTest::newRow("number") << "Number" << 1024u << 0 << 4u << 4u << QByteArray("\x04\x03\x02\x01", 4);
        QTest::newRow("other type") << "Binary" << 1024u << 0 << 3u << 3u << QByteArray("\x00\xff\x10", 3);
        QTest::newRow("size 0") << "Empty" << 1024u << 0 << 1u << 0u << QByteArray();
        QTest::newRow("exact fit") << "PATH" << 11u << 0 << 1u << 11u << QByteArray("C:\\x\\y.exe\0", 11);
        // A 10-byte buffer for 11 bytes returns 234, reports the needed 11, and copies nothing.
        QTest::newRow("buffer too small") << "PATH" << 10u << 234 << 1u << 11u << QByteArray();
        QTest::newRow("missing value") << "MSINFO" << 1024u << 2 << 0xFFu << 1024u << QByteArray();
    }

    void queryValue()
    {
        QFETCH(QString, name);
        QFETCH(uint, bufferSize);
        QFETCH(int, result);
        QFETCH(uint, type);
        QFETCH(uint, size);
        QFETCH(QByteArray, data);
        Registry r = filled();
        uint32_t key = 0;
        QCOMPARE(r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, KEY_READ_, &key), ERROR_SUCCESS_);
        QByteArray buffer(1024, 'Z');  // no NUL anywhere: a NUL added by the call would show
        uint32_t gotType = 0xFF;
        // gotSize carries the buffer size in and the data size out.
        uint32_t gotSize = bufferSize;
        QCOMPARE(r.RegQueryValueExA(key, name, 0, &gotType, buffer.data(), &gotSize), long(result));
        QCOMPARE(gotType, type);
        QCOMPARE(gotSize, size);
        QCOMPARE(buffer.left(data.size()), data);
        // Bytes after the data stay 'Z', so the call writes exactly size bytes and adds no
        // terminator.
        QCOMPARE(buffer.mid(data.size()), QByteArray(1024 - data.size(), 'Z'));
        QCOMPARE(r.RegCloseKey(key), ERROR_SUCCESS_);
    }

    void queryWithoutBufferGivesTheSize()
    {
        Registry r = filled();
        uint32_t key = 0, type = 0, size = 0;
        QCOMPARE(r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, KEY_READ_, &key), ERROR_SUCCESS_);
        // With a null buffer the call still succeeds and reports the size, so a caller can size
        // its buffer before a second call.
        QCOMPARE(r.RegQueryValueExA(key, QStringLiteral("PATH"), 0, &type, nullptr, &size), ERROR_SUCCESS_);
        QCOMPARE(size, 11u);
        QCOMPARE(type, REG_SZ_);
    }

    // Two opens of the same key give distinct handles. Closing one leaves the other usable, and a
    // closed handle is refused by both close and query.
    void closeKey()
    {
        Registry r = filled();
        uint32_t a = 0, b = 0;
        QCOMPARE(r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, KEY_READ_, &a), ERROR_SUCCESS_);
        QCOMPARE(r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, KEY_READ_, &b), ERROR_SUCCESS_);
        QVERIFY(a != b);
        QCOMPARE(r.RegCloseKey(a), ERROR_SUCCESS_);
        QCOMPARE(r.RegCloseKey(a), ERROR_INVALID_HANDLE_);
        char buf[16];
        uint32_t size = sizeof buf, type = 0;
        QCOMPARE(r.RegQueryValueExA(a, QStringLiteral("PATH"), 0, &type, buf, &size), ERROR_INVALID_HANDLE_);
        QCOMPARE(r.RegQueryValueExA(b, QStringLiteral("PATH"), 0, &type, buf, &size), ERROR_SUCCESS_);
        QCOMPARE(r.RegCloseKey(b), ERROR_SUCCESS_);
        // The zero handle and a number never issued are both refused.
        QCOMPARE(r.RegCloseKey(0), ERROR_INVALID_HANDLE_);
        QCOMPARE(r.RegCloseKey(0x999u), ERROR_INVALID_HANDLE_);
    }

    void systemHoldsTheInformationTool_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("tool");
        QTest::newRow("first tool") << QStringList{"hardinfo", "hardinfo2"} << "hardinfo";
        QTest::newRow("second tool") << QStringList{"hardinfo2"} << "hardinfo2";
        QTest::newRow("none") << QStringList{"vlc"} << "";
    }

    // Registry::system() reads PATH while it is being built. PATH is restored right after, so the
    // registry must already hold the detection result when it is queried.
    void systemHoldsTheInformationTool()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, tool);
        QTemporaryDir t;
        for (const QString& n : installed) {
            QFile f(t.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            // Each fake tool is made executable with mode 0755.
            QVERIFY(::chmod(QFile::encodeName(f.fileName()).constData(), 0755) == 0);
        }
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(t.path()));
        Registry r = Registry::system();
        qputenv("PATH", savedPath);

        uint32_t key = 0;
        const long opened = r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, KEY_READ_, &key);
        if (tool.isEmpty()) {
            // Without any of the tools, the key itself does not exist.
            QCOMPARE(opened, ERROR_FILE_NOT_FOUND_);
            return;
        }
        QCOMPARE(opened, ERROR_SUCCESS_);
        char buf[1024];
        uint32_t size = sizeof buf, type = 0;
        QCOMPARE(r.RegQueryValueExA(key, QStringLiteral("PATH"), 0, &type, buf, &size), ERROR_SUCCESS_);
        QCOMPARE(type, REG_SZ_);
        // The expected value is "C:" plus the tool's full path with '/' turned into '\', followed
        // by a NUL. For example, /tmp/x/tool becomes C:\tmp\x\tool.
        QString expected = QStringLiteral("C:") + t.filePath(tool);
        expected.replace(u'/', u'\\');
        QCOMPARE(QByteArray(buf, int(size)), expected.toUtf8() + '\0');
        // What the about box asks for is refused, as for an ordinary account.
        uint32_t denied = 0;
        QCOMPARE(r.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, kMsinfo, 0, kAllAccessAsked, &denied), ERROR_ACCESS_DENIED_);
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
