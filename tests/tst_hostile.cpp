// Hostile and awkward files, each opened through the viewer as a user would (folder chosen,
// entry clicked in the file list): pictures whose headers lie or that stop short, a text over the
// text view's limit, files that vanish or change between listing and opening, names that a shell
// would misread or that are not UTF-8, folder trees that change or loop during a search, and very
// large folders. Every case must end in its documented outcome or failure path, and leave every
// file but the one named exactly as it was (names and sizes compared before and after).
#include "platform/pictures.h"
#include "support/fixture.h"
#include "support/modal.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using qltest::TestProgram;
using qltest::removeTree;

namespace {

using Box = ql::MessageRecorder::Box;

const QString kData = QStringLiteral("C:\\data");
const QString kOpenFailed = QStringLiteral("Quelmar n'est pas autorisé a ouvrir ce fichier, Essayer un autre type !");
const QString kCannotOpenFolder = QStringLiteral(" Trie fichier: Ouverture impossible ");
const QString kResults = QStringLiteral("&Initialiser");
const char* const kChildCase = "QUELMAR_HOSTILE_CHILD_CASE";
enum : int { kChildSkip = 77 };

// ------------------------------------------------------------------ files on disk, byte exact

// Names and sizes of everything under a native folder, names as raw bytes, links not followed.
using Snapshot = QMap<QByteArray, qint64>;

void snapshotInto(const QByteArray& folder, const QByteArray& prefix, Snapshot& out)
{
    qltest::forEachEntry(folder, [&](const QByteArray& name, const QByteArray& path, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            out.insert(prefix + name + '/', -1);
            snapshotInto(path, prefix + name + '/', out);
        } else {
            out.insert(prefix + name, S_ISREG(st.st_mode) ? qint64(st.st_size) : -2);
        }
    });
}

Snapshot snapshot(const QString& nativeFolder)
{
    Snapshot s;
    snapshotInto(QFile::encodeName(nativeFolder), QByteArray(), s);
    return s;
}

// Differences between two snapshots, for a readable failure.
QString changes(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            out.append(QStringLiteral("removed %1").arg(QString::fromLatin1(it.key().toPercentEncoding("/ "))));
        else if (after.value(it.key()) != it.value())
            out.append(QStringLiteral("resized %1").arg(QString::fromLatin1(it.key().toPercentEncoding("/ "))));
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            out.append(QStringLiteral("created %1").arg(QString::fromLatin1(it.key().toPercentEncoding("/ "))));
    return out.join(QStringLiteral("; "));
}

void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        QVERIFY(n > 0);
        done += n;
    }
    ::close(fd);
}

QByteArray seed(const char* relative)
{
    // The fuzz targets' seed files, beside this source.
    QFile f(QStringLiteral(QUELMAR_TEST_SOURCE "/fuzz-seeds/") + QString::fromLatin1(relative));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing seed %s", relative);
    return f.readAll();
}

// ------------------------------------------------------------------ pictures that lie

void put16(QByteArray& b, int at, quint16 v) { b[at] = char(v); b[at + 1] = char(v >> 8); }
void put32(QByteArray& b, int at, quint32 v) { for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i)); }
void putBe16(QByteArray& b, int at, quint16 v) { b[at] = char(v >> 8); b[at + 1] = char(v); }

// A bitmap header; `pixels` follow it. 8-bit pictures get a grey table of 256 entries.
QByteArray bmpHeader(qint32 width, qint32 height, int bits, quint32 compression, qsizetype pixelBytes)
{
    const int table = bits <= 8 ? 4 * 256 : 0;
    QByteArray b(14 + 40 + table, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, quint32(b.size() + pixelBytes));
    put32(b, 10, quint32(b.size()));
    put32(b, 14, 40);
    put32(b, 18, quint32(width));
    put32(b, 22, quint32(height));
    put16(b, 26, 1);
    put16(b, 28, quint16(bits));
    put32(b, 30, compression);
    put32(b, 34, quint32(pixelBytes));
    for (int i = 0; i < table / 4; ++i)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = char(i);
    return b;
}

// Run-length 8-bit bitmap: each row a few runs of colour, then end of line; end of bitmap.
QByteArray rleBomb(qint32 width, qint32 height)
{
    QByteArray rows;
    const QByteArray line = QByteArray("\xFF\x20\xFF\x60\xFF\xA0\x00\x00", 8);
    rows.reserve(qsizetype(height) * line.size() + 2);
    for (qint32 y = 0; y < height; ++y)
        rows += line;
    rows += QByteArray("\x00\x01", 2);
    return bmpHeader(width, height, 8, 1, rows.size()) + rows;
}

QByteArray bmp60k()
{
    // 24-bit, 60,000 x 60,000 declared, one row of pixels present.
    return bmpHeader(60000, 60000, 24, 0, 180000) + QByteArray(180000, '\x7f');
}

QByteArray gif60k()
{
    QByteArray g = seed("fuzz_gif/still.gif");
    put16(g, 6, 60000);  // the logical screen
    put16(g, 8, 60000);
    // The first image descriptor too: after the colour table and any extension blocks.
    qsizetype at = 13 + ((uchar(g[10]) & 0x80) ? 3 * (qsizetype(2) << (uchar(g[10]) & 7)) : 0);
    while (at < g.size() && g[at] == '!') {
        at += 2;
        while (at < g.size() && g[at] != 0)
            at += uchar(g[at]) + 1;
        ++at;
    }
    if (at + 9 < g.size() && g[at] == ',') {
        put16(g, int(at) + 5, 60000);
        put16(g, int(at) + 7, 60000);
    }
    return g;
}

QByteArray jpeg60k()
{
    QByteArray j = seed("fuzz_jpeg/baseline.jpg");
    // The frame header (SOF0..SOF2): FF C0 len(2) precision(1) height(2) width(2).
    for (qsizetype i = 0; i + 9 < j.size(); ++i) {
        if (uchar(j[i]) == 0xFF && (uchar(j[i + 1]) >= 0xC0 && uchar(j[i + 1]) <= 0xC2)) {
            putBe16(j, int(i) + 5, 60000);
            putBe16(j, int(i) + 7, 60000);
            break;
        }
    }
    return j;
}

QByteArray ico60k()
{
    // One entry holding a PNG whose header declares 60,000 x 60,000.
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    png[16] = 0; png[17] = 0; png[18] = char(0xEA); png[19] = 0x60;
    png[20] = 0; png[21] = 0; png[22] = char(0xEA); png[23] = 0x60;
    QByteArray ico(6 + 16, '\0');
    put16(ico, 2, 1);
    put16(ico, 4, 1);
    put16(ico, 6 + 4, 1);
    put16(ico, 6 + 6, 32);
    put32(ico, 6 + 8, quint32(png.size()));
    put32(ico, 6 + 12, 22);
    return ico + png;
}

QByteArray wmf60k()
{
    // A placeable metafile whose frame is 60,000 x 60,000 at 96 units an inch.
    QByteArray w = seed("fuzz_wmf/shapes.wmf");
    put16(w, 10, 30000);
    put16(w, 12, 30000);
    put16(w, 6, quint16(-30000));
    put16(w, 8, quint16(-30000));
    return w;
}

// ------------------------------------------------------------------ the viewer

struct Viewer {
    Viewer()
    {
        tp.mkdir(kData);
        tp.fakes.install(QStringLiteral("vlc"));
        tp.fakes.isolate();
    }
    ~Viewer() { removeTree(QFile::encodeName(tp.native(kData))); }
    QString native(const QString& programPath = kData) { return tp.native(programPath); }
    QByteArray nativeBytes(const QByteArray& name) { return QFile::encodeName(native()) + '/' + name; }
    void start()
    {
        tp.start();
        tp.browse(kData);
        tp.f2().erreurcoche.setValue(1);
        tp.msgs().boxes.clear();
    }
    ql::Form1& f() { return tp.f1(); }
    int indexOf(const QString& name)
    {
        for (int i = 0; i < f().Fichier1.listCount(); ++i)
            if (f().Fichier1.list(i) == name)
                return i;
        return -1;
    }
    bool open(const QString& name)
    {
        const int i = indexOf(name);
        if (i < 0)
            return false;
        f().Fichier1.setListIndex(i);
        return true;
    }

    TestProgram tp;
};

// The failure path of the open operation, with the error-message preference on.
void checkFailurePath(Viewer& v)
{
    ql::Form1& f = v.f();
    QCOMPARE(f.Text1.text(), ql::Form1::banner());
    QVERIFY(!f.Commande1.enabled());
    QVERIFY(!f.Commande6.enabled());
    QVERIFY(!f.Commande8.enabled());
    QVERIFY(!f.Command10.enabled());
    QVERIFY(f.Command1.enabled());
    QVERIFY(!f.Txtedit.visible());
    QVERIFY(!f.dessin1.hasPicture());
    QCOMPARE(v.tp.sys().mousePointer(), 0);
    QCOMPARE(v.tp.msgs().boxes.size(), 1);
    QCOMPARE(v.tp.msgs().boxes[0].text, kOpenFailed);
    QCOMPARE(v.tp.msgs().boxes[0].style, 0);
    QCOMPARE(v.tp.msgs().boxes[0].title, QString());
}

// Runs this suite's `testName` (data row `tag`) again in a child process that dropped to the
// user and group 65534 ("nobody"). Answers its exit code, kChildSkip when it could not start.
int runAsNobody(const char* testName, const char* tag, QByteArray* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildCase), QString::fromLatin1(tag));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(kChildSkip);
    });
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("%1:%2").arg(QLatin1String(testName), QLatin1String(tag))});
    if (!p.waitForStarted(30000))
        return kChildSkip;
    p.waitForFinished(300000);
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Launches through the real process API are recorded by a fake player that writes its working
// folder and each argument, NUL-terminated, raw bytes.
void installRecorder(const QString& binDir, const QString& name)
{
    const QString path = binDir + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n"
            "{ printf '%s\\0' \"$PWD\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$0.log\"\n");
    f.close();
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
}

QList<QByteArray> recorded(const QString& binDir, const QString& name)
{
    QFile f(binDir + QLatin1Char('/') + name + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> parts = f.readAll().split('\0');
    if (!parts.isEmpty())
        parts.removeLast();
    return parts;
}

} // namespace

class TstHostile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ql::DirListBox::clearCache(); }

    void pictures_data();
    void pictures();
    void textOverLimit_data();
    void textOverLimit();
    void changedBeforeOpening_data();
    void changedBeforeOpening();
    void awkwardNames_data();
    void awkwardNames();
    void searchOfChangingTree_data();
    void searchOfChangingTree();
    void patternWithManyStars();
    void hugeFolder();
};

// ---------------------------------------------------------------- pictures

void TstHostile::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shows");  // true: shown in the preview; false: the failure path

    const struct { const char* seed; const char* name; } intact[] = {
        {"fuzz_bmp/rgb24.bmp", "image.bmp"},
        {"fuzz_ico/pal4-and-24.ico", "icone.ico"},
        {"fuzz_gif/still.gif", "anim.gif"},
        {"fuzz_jpeg/progressive.jpg", "photo.jpg"},
        {"fuzz_wmf/shapes.wmf", "dessin.wmf"},
    };
    for (const auto& c : intact) {
        const QByteArray bytes = seed(c.seed);
        // The whole file shows: the cut ones below fail because they are cut (a GIF only when
        // its first frame is).
        QTest::addRow("%s whole", c.name) << QString::fromLatin1(c.name) << bytes << true;
        const qsizetype n = bytes.size();
        const qsizetype cuts[] = {0, 1, 2, 13, 30, n / 3, n / 2, n - 7, n - 2, n - 1};
        for (qsizetype cut : cuts) {
            if (cut < 0 || cut >= n)
                continue;
            // A GIF shows its first frame: one that lacks only its trailer still shows.
            const bool onlyTrailer = QByteArray(c.name).endsWith(".gif") && cut == n - 1;
            QTest::addRow("%s cut at %lld of %lld", c.name, (long long)cut, (long long)n)
                << QString::fromLatin1(c.name) << bytes.left(cut) << onlyTrailer;
        }
    }

    // Headers that declare 60,000 x 60,000 pixels (3.6 billion): refused before any pixel is
    // decoded. A metafile is drawn at a bounded size whatever its frame.
    QTest::newRow("bmp 60000x60000") << QStringLiteral("geant.bmp") << bmp60k() << false;
    QTest::newRow("run-length bmp 60000x60000") << QStringLiteral("geant-rle.bmp") << rleBomb(60000, 60000) << false;
    QTest::newRow("gif 60000x60000") << QStringLiteral("geant.gif") << gif60k() << false;
    // 32 bytes: a logical screen of 218 megapixels around a frame of 6 x 26.
    QTest::newRow("gif screen 6656x32768") << QStringLiteral("ecran.gif") << seed("fuzz_gif/screen-218-megapixels.gif") << false;
    QTest::newRow("jpg 60000x60000") << QStringLiteral("geant.jpg") << jpeg60k() << false;
    QTest::newRow("ico png 60000x60000") << QStringLiteral("geant.ico") << ico60k() << false;
    QTest::newRow("wmf 60000x60000") << QStringLiteral("geant.wmf") << wmf60k() << true;
    // The largest picture shown here: a run-length bitmap of 48 megapixels in a few bytes.
    QTest::newRow("run-length bmp 8000x6000") << QStringLiteral("grand.bmp") << rleBomb(8000, 6000) << true;
    // Not a picture at all, under a picture's name.
    QTest::newRow("text named bmp") << QStringLiteral("faux.bmp") << QByteArray("BMnot really") << false;
}

void TstHostile::pictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shows);

    Viewer v;
    v.tp.write(kData + QLatin1Char('\\') + name, bytes);
    v.tp.write(kData + QStringLiteral("\\voisin.txt"), "voisin");
    v.start();
    const Snapshot before = snapshot(v.native());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(v.open(name));
    const qint64 ms = clock.elapsed();

    ql::Form1& f = v.f();
    if (shows) {
        QVERIFY(f.dessin1.hasPicture());
        QVERIFY(f.dessin1.picture().width() <= 8192 && f.dessin1.picture().height() <= 8192);
        QCOMPARE(f.Text1.text(), name + QStringLiteral(" : ") + QString::number(bytes.size()) + QStringLiteral(" octets."));
        QVERIFY(f.Command10.enabled());
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        QCOMPARE(v.tp.sys().mousePointer(), 0);
        if (bytes.size() < 100000 && f.dessin1.picture().width() * qint64(f.dessin1.picture().height()) > 1000000)
            qInfo("%s: %dx%d shown in %lld ms", qPrintable(name), f.dessin1.picture().width(), f.dessin1.picture().height(), ms);
    } else {
        checkFailurePath(v);
    }
    // Refused or shown, a lying header costs no more than a few seconds.
    QVERIFY2(ms < 30000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QCOMPARE(changes(before, snapshot(v.native())), QString());
}

// ---------------------------------------------------------------- a text over the limit

void TstHostile::textOverLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("line");  // length of every line; 0 for ordinary lines
    QTest::addColumn<bool>("shows");
    const qint64 limit = ql::Form1::textViewLimit, longest = ql::Form1::textLineLimit;
    QTest::newRow("at the limit") << limit << qint64(0) << true;
    QTest::newRow("one byte over") << limit + 1 << qint64(0) << false;
    QTest::newRow("4 GiB, sparse") << (qint64(4) << 30) << qint64(0) << false;
    // The view lays out a whole line wherever it shows part of it.
    QTest::newRow("at the limit, on one line") << limit << limit << false;
    QTest::newRow("4 MB on one line") << qint64(4000000) << qint64(4000000) << false;
    QTest::newRow("at the limit, lines at the line limit") << limit << longest << true;
    QTest::newRow("one line one byte over the line limit") << (qint64(1) << 20) << longest + 1 << false;
}

void TstHostile::textOverLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, line);
    QFETCH(bool, shows);

    Viewer v;
    const QString path = v.native() + QStringLiteral("/grand.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (line > 0) {
            QByteArray bytes(size, 'a');
            for (qint64 i = line; i + 2 <= size; i += line + 2) {
                bytes[i] = '\r';
                bytes[i + 1] = '\n';
            }
            QCOMPARE(file.write(bytes), size);
        } else if (shows) {
            // Real lines, so that the view lays out real text.
            const QByteArray line = "Une ligne de texte ordinaire, avec des accents : été, à, ç.\r\n";
            QByteArray block;
            while (block.size() < (1 << 20))
                block += line;
            qint64 left = size;
            while (left > 0) {
                const qint64 n = std::min<qint64>(left, block.size());
                QCOMPARE(file.write(block.constData(), n), n);
                left -= n;
            }
        } else {
            QVERIFY(file.resize(size));  // a hole: nothing is written, nothing should be read
        }
    }
    v.start();
    const Snapshot before = snapshot(v.native());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(v.open(QStringLiteral("grand.txt")));
    const qint64 ms = clock.elapsed();
    if (shows) {
        QVERIFY(v.f().Txtedit.visible());
        QCOMPARE(v.f().Txtedit.text().size() > 0, true);
        if (line > 0)
            QCOMPARE(v.f().Txtedit.text().size(), size);
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        qInfo("a text of %lld bytes shown in %lld ms", (long long)size, (long long)ms);
    } else {
        checkFailurePath(v);
        QVERIFY2(ms < 5000, qPrintable(QStringLiteral("refused in %1 ms").arg(ms)));
    }
    QCOMPARE(changes(before, snapshot(v.native())), QString());
}

// ---------------------------------------------------------------- changed between listing and opening

void TstHostile::changedBeforeOpening_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("name");
    for (const char* name : {"note.txt", "image.bmp", "chanson.wav"}) {
        for (const char* change : {"removed", "replaced by a folder", "replaced by a named pipe", "unreadable"})
            QTest::addRow("%s %s", name, change) << QString::fromLatin1(change) << QString::fromLatin1(name);
    }
}

void TstHostile::changedBeforeOpening()
{
    QFETCH(QString, change);
    QFETCH(QString, name);

    if (change == QLatin1String("unreadable") && ::geteuid() == 0) {
        // As root every file can be read: the case runs in a child that dropped to "nobody".
        QByteArray output;
        const QByteArray tag = QTest::currentDataTag();
        const int rc = runAsNobody("changedBeforeOpening", tag.constData(), &output);
        if (rc == kChildSkip)
            QSKIP("cannot start a child process as the user 65534");
        QVERIFY2(rc == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TstHostile::changedBeforeOpening(" + tag + ")"), output.constData());
        return;
    }

    Viewer v;
    const QByteArray bytes = name.endsWith(QLatin1String(".bmp")) ? seed("fuzz_bmp/rgb24.bmp") : QByteArray("contenu");
    v.tp.write(kData + QLatin1Char('\\') + name, bytes);
    v.tp.write(kData + QStringLiteral("\\voisin.txt"), "voisin");
    v.start();
    QVERIFY(v.indexOf(name) >= 0);

    const QString path = v.native() + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("replaced by a folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (change == QLatin1String("replaced by a named pipe")) {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else {
        QCOMPARE(::chmod(native.constData(), 0), 0);
    }
    const Snapshot before = snapshot(v.native());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(v.open(name));
    // A named pipe is not waited on.
    QVERIFY2(clock.elapsed() < 10000, "the open operation waited");
    const bool stillThere = change == QLatin1String("unreadable") || change == QLatin1String("replaced by a named pipe");
    if (name.endsWith(QLatin1String(".wav")) && stillThere) {
        // A player is handed the name, not the bytes: it gets the file whatever it holds.
        QCOMPARE(v.f().windowState(), 1);
        QVERIFY(v.tp.msgs().boxes.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(v.tp.fakes.calls(QStringLiteral("vlc")).size(), 1, 10000);
    } else {
        checkFailurePath(v);
    }
    QCOMPARE(changes(before, snapshot(v.native())), QString());
}

// ---------------------------------------------------------------- awkward names

void TstHostile::awkwardNames_data()
{
    // Each stem gives a text file <stem>.txt and a sound <stem>.wav, beside decoys that a
    // misread name would reach instead (the part before a blank, what follows ";", the name
    // without its leading "-", the UTF-8 spelling of a Latin-1 byte, ...).
    QTest::addColumn<QByteArray>("stem");
    QTest::addColumn<QList<QByteArray>>("decoys");
    using L = QList<QByteArray>;
    QTest::newRow("blanks") << QByteArray("deux  mots ") << L{"deux", "mots .txt"};
    QTest::newRow("quotes") << QByteArray("l'\"exemple\"") << L{"l", "exemple"};
    QTest::newRow("semicolon") << QByteArray("a;rm b") << L{"a", "b.txt", "rm b.txt"};
    QTest::newRow("command substitution") << QByteArray("$(touch pwned)`touch pwned2`") << L{"touch"};
    QTest::newRow("leading dash") << QByteArray("-rf") << L{"rf.txt", "rf.wav"};
    QTest::newRow("lone dash") << QByteArray("-") << L{".txt", "-.tx"};
    QTest::newRow("newlines") << QByteArray("ligne\nsuite\r") << L{"ligne", "suite\r.txt"};
    QTest::newRow("decoys ending in a newline") << QByteArray("fin") << L{"fin.txt\n", "fin.wav\n"};
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xff\xfe") << L{"caf\xc3\xa9 \xc3\xbf\xc3\xbe.txt", "caf.txt"};
}

void TstHostile::awkwardNames()
{
    QFETCH(QByteArray, stem);
    QFETCH(QList<QByteArray>, decoys);

    Viewer v;
    const QString bin = v.tp.fakes.binDir();
    installRecorder(bin, QStringLiteral("vlc"));
    const QByteArray text = "texte d'origine\n";
    const QByteArray txt = stem + ".txt";
    const QByteArray wav = stem + ".wav";
    writeRaw(v.nativeBytes(txt), text);
    writeRaw(v.nativeBytes(wav), "RIFF....WAVE");
    for (const QByteArray& d : decoys)
        writeRaw(v.nativeBytes(d), "leurre " + d);
    v.start();
    // Launch by preference: the fake player was found at start-up.
    QVERIFY(v.tp.f2().Option1.value() || v.tp.f2().Option2.value());
    const QString txtName = ql::FileSystem::decodeName(txt);
    const QString wavName = ql::FileSystem::decodeName(wav);
    const bool utf8Name = ql::FileSystem::encodeName(txtName) == txtName.toUtf8();

    // Listed.
    QVERIFY(v.indexOf(txtName) >= 0);
    QVERIFY(v.indexOf(wavName) >= 0);

    // Opened: the text view shows this file's text.
    Snapshot before = snapshot(v.native());
    QVERIFY(v.open(txtName));
    QVERIFY(v.f().Txtedit.visible());
    QCOMPARE(v.f().Txtedit.text(), QString::fromUtf8(text));
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    QCOMPARE(changes(before, snapshot(v.native())), QString());

    // Saved under its own name (proposed by the save command): the question, then this file
    // and no other rewritten with the text and a line end.
    v.tp.msgs().answers = {6};
    int shown = 0;
    QString proposed;
    {
        qltest::ModalStep user(v.tp.f2(), [&](ql::Form& form) {
            ++shown;
            proposed = v.tp.f2().nom.text();
            v.tp.f2().enreg_Click();
            if (form.visible())
                form.hide();
        });
        v.f().Commande8_Click();
    }
    QCOMPARE(shown, 1);
    QCOMPARE(proposed, txtName);
    QCOMPARE(v.tp.msgs().boxes.size(), 2);
    QVERIFY(v.tp.msgs().boxes[0].text.contains(txtName));
    QCOMPARE(v.tp.msgs().boxes[0].style, 276);
    QVERIFY(v.tp.msgs().boxes[1].text.startsWith(QStringLiteral(" Enregistrement Fichier texte : ") + txtName));
    Snapshot expected = before;
    expected[txt] = text.size() + 2;
    QCOMPARE(changes(expected, snapshot(v.native())), QString());
    {
        QFile saved(QFile::decodeName(v.nativeBytes(txt)));
        const int fd = ::open(v.nativeBytes(txt).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QVERIFY(saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(saved.readAll(), text + "\r\n");
    }
    v.tp.msgs().boxes.clear();

    // Launched: the player starts in the folder with one argument that names this very file.
    before = snapshot(v.native());
    QVERIFY(v.open(wavName));
    if (utf8Name) {
        QTRY_COMPARE_WITH_TIMEOUT(recorded(bin, QStringLiteral("vlc")).size(), 2, 10000);
        const QList<QByteArray> call = recorded(bin, QStringLiteral("vlc"));
        const QByteArray named = call[1].startsWith('/') ? call[1] : call[0] + '/' + call[1];
        struct stat a, b;
        QCOMPARE(::stat(named.constData(), &a), 0);
        QCOMPARE(::stat(v.nativeBytes(wav).constData(), &b), 0);
        QVERIFY2(a.st_ino == b.st_ino && a.st_dev == b.st_dev, named.constData());
        QVERIFY(v.tp.msgs().boxes.isEmpty());
    } else {
        // The process API passes names as UTF-8: such a name is not launched at all (rather
        // than launched as another name), and the open operation takes its failure path.
        checkFailurePath(v);
        QTest::qWait(200);
        QVERIFY(recorded(bin, QStringLiteral("vlc")).isEmpty());
    }
    QCOMPARE(changes(before, snapshot(v.native())), QString());
    v.tp.msgs().boxes.clear();

    // Deleted without a question: this file and no other.
    v.tp.f2().oksup.setValue(0);
    QVERIFY(v.open(txtName));
    before = snapshot(v.native());
    v.f().commande1_Click();
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    expected = before;
    expected.remove(txt);
    QCOMPARE(changes(expected, snapshot(v.native())), QString());
    QCOMPARE(v.indexOf(txtName), -1);
    QVERIFY(!QFileInfo::exists(v.native() + QStringLiteral("/pwned")));

    // Listed under a pattern that takes it, and nothing that the pattern does not take.
    writeRaw(v.nativeBytes(txt), text);
    v.f().Fichier1.setPattern(QStringLiteral("*.txt"));
    QVERIFY2(v.indexOf(txtName) >= 0, "not listed under *.txt");
    for (int i = 0; i < v.f().Fichier1.listCount(); ++i)
        QVERIFY2(v.f().Fichier1.list(i).endsWith(QLatin1String(".txt"), Qt::CaseInsensitive), qPrintable(v.f().Fichier1.list(i)));
}

// ---------------------------------------------------------------- searches of trees that change or loop

void TstHostile::searchOfChangingTree_data()
{
    QTest::addColumn<QString>("tree");
    QTest::newRow("folder removed during the search") << QStringLiteral("removed");
    QTest::newRow("links to an ancestor") << QStringLiteral("cycle");
    QTest::newRow("links to each other") << QStringLiteral("mutual");
}

void TstHostile::searchOfChangingTree()
{
    QFETCH(QString, tree);

    Viewer v;
    const QString t = kData + QStringLiteral("\\t");
    for (const char* sub : {"a", "b", "c", "a\\x", "a\\x\\y"})
        v.tp.write(t + QLatin1Char('\\') + QLatin1String(sub) + QStringLiteral("\\f.bmp"), "BM");
    v.tp.write(t + QStringLiteral("\\racine.bmp"), "BM");
    const QString nt = v.native(t);
    if (tree == QLatin1String("cycle")) {
        QVERIFY(QFile::link(QStringLiteral(".."), nt + QStringLiteral("/a/up")));
        QVERIFY(QFile::link(QStringLiteral("../../.."), nt + QStringLiteral("/a/x/y/top")));
        QVERIFY(QFile::link(nt, nt + QStringLiteral("/b/back")));
    } else if (tree == QLatin1String("mutual")) {
        QVERIFY(QFile::link(nt + QStringLiteral("/c"), nt + QStringLiteral("/b/toc")));
        QVERIFY(QFile::link(nt + QStringLiteral("/b"), nt + QStringLiteral("/c/tob")));
    }
    v.start();
    ql::Form2& d = v.tp.f2();
    d.répertoire1.setPath(t);
    d.ListeModifiable1.userType(QStringLiteral("*.bmp"));
    const Snapshot before = snapshot(v.native());
    Snapshot expected = before;

    if (tree == QLatin1String("removed")) {
        // While the search stands in c (searched first), a\x goes with everything below it.
        const QString gone = nt + QStringLiteral("/a/x");
        const ql::Handler previous = d.répertoire1.onChange;
        auto done = std::make_shared<bool>(false);
        d.répertoire1.onChange = [&d, previous, t, gone, done] {
            if (previous)
                previous();
            if (!*done && d.répertoire1.path() == t + QStringLiteral("\\c")) {
                *done = true;
                QTimer::singleShot(0, [gone] { QDir(gone).removeRecursively(); });
            }
        };
        for (const QByteArray& k : before.keys())
            if (k.startsWith("t/a/x"))
                expected.remove(k);
    }

    QElapsedTimer clock;
    clock.start();
    d.cmdSearch_Click();
    const qint64 ms = clock.elapsed();

    QCOMPARE(d.cmdSearch.caption(), kResults);
    QVERIFY2(ms < 60000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    for (const Box& b : v.tp.msgs().boxes)
        QCOMPARE(b.text, kCannotOpenFolder);
    QStringList found;
    for (int i = 0; i < v.f().lstFoundFiles.listCount(); ++i)
        found.append(v.f().lstFoundFiles.list(i));
    // Every file once; links to folders are not walked into.
    QStringList want = {t + QStringLiteral("\\a\\f.bmp"), t + QStringLiteral("\\b\\f.bmp"), t + QStringLiteral("\\c\\f.bmp"),
                        t + QStringLiteral("\\racine.bmp")};
    if (tree != QLatin1String("removed"))
        want += {t + QStringLiteral("\\a\\x\\f.bmp"), t + QStringLiteral("\\a\\x\\y\\f.bmp")};
    QStringList sorted = found;
    sorted.sort();
    want.sort();
    QCOMPARE(sorted, want);
    QCOMPARE(changes(expected, snapshot(v.native())), QString());

    // Opening a result whose folder went after the search: the failure path, nothing else.
    QVERIFY(QDir(nt + QStringLiteral("/b")).removeRecursively());
    const Snapshot after = snapshot(v.native());
    v.tp.msgs().boxes.clear();
    v.tp.f2().erreurcoche.setValue(1);
    v.f().lstFoundFiles.setListIndex(int(found.indexOf(t + QStringLiteral("\\b\\f.bmp"))));
    checkFailurePath(v);
    QCOMPARE(changes(after, snapshot(v.native())), QString());
}

// ---------------------------------------------------------------- the file list's matcher

// Names that a backtracking matcher takes seconds over, or answers wrongly once it gives up.
void TstHostile::patternWithManyStars()
{
    Viewer v;
    QStringList matching;
    for (int i = 0; i < 60; ++i) {
        const QString a = QString(120 + i, QLatin1Char('a'));
        v.tp.write(kData + QStringLiteral("\\c") + a, "x");                           // no b at all
        v.tp.write(kData + QStringLiteral("\\") + a + QStringLiteral("b") + QString(i, QLatin1Char('a')), "x");
        matching.append(a + QStringLiteral("b") + QString(i, QLatin1Char('a')));
    }
    v.start();
    QString pattern;
    for (int i = 0; i < 60; ++i)
        pattern += QStringLiteral("*a");
    pattern += QStringLiteral("*b*");

    QElapsedTimer clock;
    clock.start();
    v.f().Fichier1.setPattern(pattern);
    const qint64 ms = clock.elapsed();
    QStringList listed;
    for (int i = 0; i < v.f().Fichier1.listCount(); ++i)
        listed.append(v.f().Fichier1.list(i));
    matching.sort(Qt::CaseInsensitive);
    QCOMPARE(listed, matching);
    QVERIFY2(ms < 2000, qPrintable(QStringLiteral("listed in %1 ms").arg(ms)));
}

// ---------------------------------------------------------------- a folder of 100,000 files

void TstHostile::hugeFolder()
{
    Viewer v;
    const QByteArray folder = QFile::encodeName(v.native());
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = folder + "/fichier " + QByteArray::number(i) + ".txt";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    v.tp.start();
    QElapsedTimer clock;
    clock.start();
    v.tp.browse(kData);
    // Rows are built when the window next paints: that is part of listing.
    v.f().widget()->repaint();
    v.tp.sys().doEvents();
    const qint64 ms = clock.elapsed();
    QCOMPARE(v.f().Fichier1.listCount(), kFiles);
    qInfo("%d files listed in %lld ms", kFiles, (long long)ms);
    QVERIFY2(ms < 120000, qPrintable(QStringLiteral("%1 ms").arg(ms)));

    // Filtered by a pattern: every name goes through the matcher.
    clock.restart();
    v.f().Fichier1.setPattern(QStringLiteral("*1.TXT ;fichier 2?.txt"));
    v.f().widget()->repaint();
    v.tp.sys().doEvents();
    const qint64 filtered = clock.elapsed();
    QCOMPARE(v.f().Fichier1.listCount(), kFiles / 10 + 9);  // 20..29 less 21, taken by the first mask
    qInfo("%d files filtered by a pattern in %lld ms", kFiles, (long long)filtered);
    QVERIFY2(filtered < 120000, qPrintable(QStringLiteral("%1 ms").arg(filtered)));
    v.f().Fichier1.setPattern(QStringLiteral("*.*"));

    // The last entry opens like any other.
    v.tp.f2().erreurcoche.setValue(1);
    v.f().Fichier1.setListIndex(kFiles - 1);
    QVERIFY(v.f().Txtedit.visible());
    QVERIFY(v.tp.msgs().boxes.isEmpty());
    QCOMPARE(v.f().Text3.text(), QString::number(kFiles));
}

QTEST_MAIN(TstHostile)
#include "tst_hostile.moc"
