// Drives, folders and files in the program's path form, mapped onto temporary folders.
#include "platform/errors.h"
#include "platform/filesystem.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using ql::DriveInfo;
using ql::FileSystem;
using ql::PlatformError;

using qltest::runUnprivileged;

namespace {

// Creates any missing parent folders, then opens the file for writing, which truncates an existing
// one, and writes the bytes. If the open fails, QVERIFY2 records the failure with the path and
// returns from this helper only, so the calling test goes on.
void put(const QString& nativePath, const QByteArray& data = {})
{
    QDir().mkpath(QFileInfo(nativePath).path());
    QFile f(nativePath);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(nativePath));
    f.write(data);
}

// A file that cannot be opened reads as the marker "<missing>" rather than as empty bytes, so
// comparing it with an expected empty file still fails.
QByteArray bytesOf(const QString& nativePath)
{
    QFile f(nativePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The error number a statement raises, 0 when it succeeds.
template <class F>
int errorOf(F&& f)
{
    return ql::resumeNext(std::forward<F>(f));
}

// Every entry of a folder, hidden ones included.
QStringList allEntries(const QString& nativeFolder)
{
    // Hidden and System bring in dot files, fifos and dangling links as well, and NoDotAndDotDot
    // drops "." and "..". Sorting makes comparisons independent of the order in which the folder
    // is read.
    QStringList l = QDir(nativeFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

// Takes the list by value, so the caller's list keeps its order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A temporary tree that an unprivileged child may walk into.
void openForEveryone(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

} // namespace

// The shared temporary tree under tmp_ lives for the whole run. Files that one test adds under c_
// or d_ (such as c/a/f.txt) are still there for the tests that run after it. Tests that need a
// fixed set of entries build their own QTemporaryDir instead.
class TestFileSystem : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Empty until initTestCase fills them, so twoDrives must not be used before it.
    QString c_, d_;  // native roots of C: and D:

    // Each call builds a new FileSystem, so no current drive or folder carries over between tests.
    // C: has no label and D: carries the label "DATA".
    FileSystem twoDrives() const
    {
        return FileSystem({{QChar(u'C'), c_, QString()}, {QChar(u'D'), d_, QStringLiteral("DATA")}});
    }

private Q_SLOTS:
    // Runs once before every other test. a/b, sub, x and y are the folders that the path tests
    // make current. chDir refuses a missing folder, so they must exist first.
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        c_ = tmp_.filePath(QStringLiteral("c"));
        d_ = tmp_.filePath(QStringLiteral("d"));
        QVERIFY(QDir().mkpath(c_ + QStringLiteral("/a/b")));
        QVERIFY(QDir().mkpath(c_ + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(d_ + QStringLiteral("/x")));
        QVERIFY(QDir().mkpath(d_ + QStringLiteral("/y")));
    }

    // ---- paths -----------------------------------------------------------------------------

    void absolute_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // With C:\a\b current on C: and D:\x current on D: (set in absolute()), a bare name lands
        // in C:\a\b.
        QTest::newRow("bare name") << "f.txt" << "C:\\a\\b\\f.txt";
        QTest::newRow("dot") << ".\\f.txt" << "C:\\a\\b\\f.txt";
        QTest::newRow("dot dot") << "..\\f.txt" << "C:\\a\\f.txt";
        QTest::newRow("rooted") << "\\f.txt" << "C:\\f.txt";
        // An empty name gives the current folder, without a trailing separator.
        QTest::newRow("empty") << "" << "C:\\a\\b";
        QTest::newRow("trailing separator") << "C:\\a\\b\\" << "C:\\a\\b";
        QTest::newRow("doubled separator") << "sub\\\\name" << "C:\\a\\b\\sub\\name";
        // A drive letter with no separator resolves against that drive's own current folder, D:\x,
        // not against the current drive's folder.
        QTest::newRow("other drive, relative") << "D:f.txt" << "D:\\x\\f.txt";
        QTest::newRow("other drive, lower case") << "d:\\y\\f.txt" << "D:\\y\\f.txt";
        // The drive letter alone names that drive's current folder.
        QTest::newRow("drive alone") << "d:" << "D:\\x";
        // Each ".." above the root stays at the root: from C:\a\b the four steps give C:\a, C:\,
        // C:\, C:\, and then etc\passwd is appended.
        QTest::newRow("climb above root") << "..\\..\\..\\..\\etc\\passwd" << "C:\\etc\\passwd";
        QTest::newRow("climb from drive") << "C:..\\..\\..\\.." << "C:\\";
        QTest::newRow("climb other drive") << "D:..\\..\\secret" << "D:\\secret";
        // Traced from C:\a\b: "a" gives C:\a\b\a, then ".." four times gives C:\a\b, C:\a, C:\,
        // C:\, and "etc" gives C:\etc.
        QTest::newRow("slash climbs no higher") << "a/../../../../etc" << "C:\\etc";
        QTest::newRow("slash is a separator") << "q/r" << "C:\\a\\b\\q\\r";
        // absolute only resolves the name. It does not expand wildcards, so "*" stays in the
        // result.
        QTest::newRow("wildcards kept") << "*.txt" << "C:\\a\\b\\*.txt";
        QTest::newRow("full path") << "C:\\sub\\f.txt" << "C:\\sub\\f.txt";
        QTest::newRow("full path, root") << "D:\\" << "D:\\";
        QTest::newRow("full path, dot") << "C:\\a\\.\\b" << "C:\\a\\b";
        QTest::newRow("full path, dot dot") << "C:\\a\\..\\sub" << "C:\\sub";
        QTest::newRow("full path, slash") << "C:\\a/b" << "C:\\a\\b";
        QTest::newRow("full path, lower-case drive") << "c:\\sub" << "C:\\sub";
    }

    // Each row resolves one name with both drives' folders set. C: stays the current drive,
    // because chDir on another drive leaves the current drive alone (see
    // chDirOfAnotherDriveKeepsTheWorkingFolder).
    void absolute()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FileSystem fs = twoDrives();
        fs.chDir(QStringLiteral("D:\\x"));
        fs.chDir(QStringLiteral("C:\\a\\b"));
        QCOMPARE(fs.absolute(name), expected);
        // The native path never leaves the drive's own folder.
        const QString root = expected.startsWith(u'D') ? d_ : c_;
        const QString native = fs.toNative(name);
        // Adding '/' to the root stops a sibling folder whose name merely starts with the root's
        // name from passing the check.
        QVERIFY2(native == root || native.startsWith(root + u'/'), qPrintable(native));
        // cleanPath leaves the path unchanged only if it holds no ".", "..", doubled or trailing
        // slashes.
        QCOMPARE(QDir::cleanPath(native), native);
    }

    // One file system resolving names in turn, each twice, between changes of folder and drive,
    // answers for each exactly as a fresh one given the same folders does.
    void resolvingInTurn()
    {
        // fs keeps its state across every step. A second object is rebuilt for each name by
        // replaying the steps so far, so any stale or cached state in fs would show up as a
        // mismatch.
        FileSystem fs = twoDrives();
        // Each round ends with the name it starts with, so that name is resolved again just
        // after the folder or the drive changed.
        const QStringList names = {QStringLiteral("f.txt"), QStringLiteral("C:\\a\\b"), QStringLiteral("C:\\a\\b"),
                                   QStringLiteral("..\\f.txt"), QStringLiteral("c:\\a\\b"), QStringLiteral("C:\\a\\b\\"),
                                   QStringLiteral("\\f.txt"), QStringLiteral("\\f.txt"), QStringLiteral("D:\\y"),
                                   QStringLiteral("d:f.txt"), QStringLiteral("C:\\a\\..\\sub"), QStringLiteral("C:\\sub"),
                                   QStringLiteral("\\f.txt"), QStringLiteral("f.txt")};
        // Each step: a folder made current on its drive, or a drive made current ("D:").
        const QStringList steps = {QStringLiteral("C:\\a\\b"), QStringLiteral("C:\\sub"), QStringLiteral("D:"),
                                   QStringLiteral("D:\\y"), QStringLiteral("C:\\"), QStringLiteral("C:")};
        // Grows by one step per round, holding every step up to and including the one just applied
        // to fs.
        QStringList done;
        for (const QString& step : steps) {
            done.append(step);
            const auto apply = [](FileSystem& f, const QString& s) {
                // Only a two-character step such as "D:" changes the drive. "C:\" has three
                // characters, so it is a chDir to the root.
                if (s.size() == 2)
                    f.chDrive(s);
                else
                    f.chDir(s);
            };
            apply(fs, step);
            for (const QString& n : names) {
                // Rebuilt for every name, so its answer depends only on the replayed steps and
                // never on names it resolved before.
                FileSystem fresh = twoDrives();
                for (const QString& s : done)
                    apply(fresh, s);
                QCOMPARE(fs.absolute(n), fresh.absolute(n));
                QCOMPARE(fs.toNative(n), fresh.toNative(n));
            }
        }
    }

    // The native column is relative to tmp_ and is joined with it in fromNative().
    void fromNative_data()
    {
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in C:") << "c/a/b/f.txt" << "C:\\a\\b\\f.txt";
        QTest::newRow("root of C:") << "c" << "C:\\";
        QTest::newRow("volume inside C:'s folder") << "c/mnt/usb/photo.jpg" << "E:\\photo.jpg";
        QTest::newRow("volume root") << "c/mnt/usb" << "E:\\";
        // "usbkey" only shares characters with E:'s root "usb" and is not below it, so the path
        // stays on C:.
        QTest::newRow("name sharing the volume's prefix") << "c/mnt/usbkey" << "C:\\mnt\\usbkey";
        // A path under no drive root maps to an empty string.
        QTest::newRow("outside every drive") << "elsewhere/f" << "";
    }

    void fromNative()
    {
        QFETCH(QString, native);
        QFETCH(QString, expected);
        // Two drives with nested roots, so the longest matching root must be chosen.
        FileSystem fs({{QChar(u'C'), c_, {}}, {QChar(u'E'), c_ + QStringLiteral("/mnt/usb"), {}}});
        QCOMPARE(fs.fromNative(tmp_.filePath(native)), expected);
    }

    // ---- drives and folders ----------------------------------------------------------------

    void chDrive_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("error");
        QTest::addColumn<QChar>("currentAfter");
        // Lower-case letters are accepted and the current drive becomes D:.
        QTest::newRow("letter") << "d" << 0 << QChar(u'D');
        // Text in the drive-list form (letter, colon, label in brackets) is accepted as well.
        QTest::newRow("drive list text") << "d: [DATA]" << 0 << QChar(u'D');
        // Every failing row expects the current drive to stay C:, so a refused change leaves no
        // trace.
        QTest::newRow("no such drive") << "q" << 68 << QChar(u'C');
        QTest::newRow("no such drive, colon") << "Q:" << 68 << QChar(u'C');
        QTest::newRow("empty") << "" << 68 << QChar(u'C');
        QTest::newRow("not a letter") << "7" << 68 << QChar(u'C');
        // A drive that is configured but whose folder is gone, or is a plain file, raises a
        // different number than a letter with no drive at all.
        QTest::newRow("volume folder gone") << "g" << 71 << QChar(u'C');
        QTest::newRow("volume folder is a file") << "f" << 71 << QChar(u'C');
    }

    void chDrive()
    {
        QFETCH(QString, drive);
        QFETCH(int, error);
        QFETCH(QChar, currentAfter);
        const QString gone = tmp_.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        // F:'s root is a regular file, not a folder. put truncates it on every row.
        const QString file = tmp_.filePath(QStringLiteral("plainfile"));
        put(file, "x");
        FileSystem fs({{QChar(u'C'), c_, {}},
                       {QChar(u'D'), d_, QStringLiteral("DATA")},
                       {QChar(u'F'), file, {}},
                       {QChar(u'G'), gone, {}}});
        QVERIFY(QDir(gone).removeRecursively());
        QCOMPARE(errorOf([&] { fs.chDrive(drive); }), error);
        QCOMPARE(fs.currentDrive(), currentAfter);
    }

    // Mode 0 does not stop a privileged process, so the refused change is checked in a child that
    // runs as an unprivileged user.
    void chDriveRefusedAccess()
    {
        QTemporaryDir t;
        QVERIFY(t.isValid());
        // The temporary folder and "open" get mode 0755 so that the child can walk into them.
        openForEveryone(t.path());
        const QString open = t.filePath(QStringLiteral("open"));
        const QString closed = t.filePath(QStringLiteral("closed"));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QDir().mkpath(closed));
        openForEveryone(open);
        QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0) == 0);
        FileSystem fs({{QChar(u'C'), open, {}}, {QChar(u'E'), closed, {}}});

        // 10 and 11 are codes the test picks itself, chosen apart from the error numbers. 11 means
        // the refused change still moved the current drive. Otherwise the child returns the error
        // that chDrive("e") raised.
        const int rc = runUnprivileged([&] {
            if (errorOf([&] { fs.chDrive(QStringLiteral("C")); }) != 0)
                return 10;  // the child cannot even reach the open drive
            const int refused = errorOf([&] { fs.chDrive(QStringLiteral("e")); });
            if (fs.currentDrive() != u'C')
                return 11;
            return refused;
        });
        ::chmod(QFile::encodeName(closed).constData(), 0755);
        // A negative code means no child could drop its privileges, as the skip message states.
        if (rc < 0)
            QSKIP("no child process could drop to an unprivileged user (uid 65534)");
        if (rc == 10)
            QSKIP("the temporary folder cannot be walked by an unprivileged user");
        // Refused access expects 5, which differs from 71, the number for a drive folder that is
        // gone or is a file.
        QCOMPARE(rc, 5);
    }

    // Each drive keeps its own current folder. Changing the folder of a drive that is not current
    // changes neither the current drive nor its folder.
    void chDirOfAnotherDriveKeepsTheWorkingFolder()
    {
        put(c_ + QStringLiteral("/a/f.txt"), "C-a");
        put(d_ + QStringLiteral("/y/f.txt"), "D-y");
        put(d_ + QStringLiteral("/f.txt"), "D-root");
        FileSystem fs = twoDrives();

        fs.chDir(QStringLiteral("C:\\a"));
        QCOMPARE(fs.readAll(QStringLiteral("f.txt")), QByteArray("C-a"));

        // Only D:'s remembered folder changes. The lines after it show C: and C:\a are still
        // current.
        fs.chDir(QStringLiteral("D:\\y"));
        QCOMPARE(fs.currentDrive(), QChar(u'C'));
        QCOMPARE(fs.curDir(), QStringLiteral("C:\\a"));
        QCOMPARE(fs.curDir(QChar(u'd')), QStringLiteral("D:\\y"));
        QCOMPARE(fs.readAll(QStringLiteral("f.txt")), QByteArray("C-a"));
        QCOMPARE(fs.readAll(QStringLiteral("D:f.txt")), QByteArray("D-y"));

        // Switching to D: brings back its remembered folder D:\y. From there "\f.txt" is rooted on
        // D: (d/f.txt) and "C:f.txt" uses C:'s remembered folder C:\a.
        fs.chDrive(QStringLiteral("D"));
        QCOMPARE(fs.curDir(), QStringLiteral("D:\\y"));
        QCOMPARE(fs.readAll(QStringLiteral("f.txt")), QByteArray("D-y"));
        QCOMPARE(fs.readAll(QStringLiteral("\\f.txt")), QByteArray("D-root"));
        QCOMPARE(fs.readAll(QStringLiteral("C:f.txt")), QByteArray("C-a"));
    }

    void chDirFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "C:\\nothere" << 76;
        QTest::newRow("a file") << "C:\\a\\f.txt" << 76;
        QTest::newRow("unknown drive") << "Q:\\" << 68;
    }

    void chDirFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        put(c_ + QStringLiteral("/a/f.txt"), "C-a");
        FileSystem fs = twoDrives();
        fs.chDir(QStringLiteral("C:\\a\\b"));
        QCOMPARE(errorOf([&] { fs.chDir(path); }), error);
        // A failed chDir keeps the previous current folder.
        QCOMPARE(fs.curDir(), QStringLiteral("C:\\a\\b"));
    }

    // FileSystem::system() is built while the process's working folder is the temporary one. That
    // folder is then expected as the current folder of C:, whose native root is "/".
    void systemDrive()
    {
        QTemporaryDir t;
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(t.path()));
        const FileSystem fs = FileSystem::system();
        // The working folder is restored right away, before any check that could end the test
        // early with it still changed.
        QDir::setCurrent(saved);
        QVERIFY(!fs.drives().isEmpty());
        QCOMPARE(fs.drives().first().letter, QChar(u'C'));
        QCOMPARE(fs.drives().first().nativeRoot, QStringLiteral("/"));
        QCOMPARE(fs.currentDrive(), QChar(u'C'));
        // canonicalFilePath resolves symbolic links in the temporary path. The result gets a "C:"
        // prefix and backslashes, so "/tmp/abc" becomes "C:\tmp\abc".
        QString expected = QStringLiteral("C:") + QFileInfo(t.path()).canonicalFilePath();
        expected.replace(u'/', u'\\');
        QCOMPARE(fs.curDir(), expected);
        QCOMPARE(fs.toNative(QStringLiteral("x")), QFileInfo(t.path()).canonicalFilePath() + QStringLiteral("/x"));
    }

    void systemRootLeavesOutVirtualFileSystems()
    {
        const FileSystem fs = FileSystem::system();
        const QStringList root = fs.subFolders(QStringLiteral("C:\\"));
        QVERIFY(root.contains(QStringLiteral("usr")) || root.contains(QStringLiteral("etc")));
        QVERIFY(!root.contains(QStringLiteral("proc")));
        QVERIFY(!root.contains(QStringLiteral("sys")));
        // Every mount point of a virtual file system directly under the root is left out.
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        QVERIFY(mounts.open(QIODevice::ReadOnly));
        const QSet<QByteArray> virtualKinds = {"proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "devpts", "mqueue",
                                               "debugfs", "securityfs", "pstore", "bpf", "tracefs", "hugetlbfs",
                                               "configfs", "fusectl", "binfmt_misc", "autofs"};
        // Each mount table line holds the source, the mount point and the file system type, in
        // that order, separated by spaces.
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 3 || !virtualKinds.contains(f[2]))
                continue;
            const QByteArray point = f[1];
            // Only points directly under the root count. Exactly one slash and more than one
            // character admits "/proc" (checked as "proc"), while "/" and "/sys/fs/cgroup" are
            // skipped.
            if (point.count('/') == 1 && point.size() > 1)
                QVERIFY2(!root.contains(QString::fromUtf8(point.mid(1))), point.constData());
        }
    }

    void drivesFromMountTable()
    {
        const QByteArray table =
            "/dev/vda / ext4 rw 0 0\n"
            "proc /proc proc rw 0 0\n"
            "/dev/sdb1 /media/alice/CLE\\040USB vfat rw 0 0\n"
            "tmpfs /mnt/ram tmpfs rw 0 0\n"
            "systemd-1 /mnt/auto autofs rw 0 0\n"
            "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
            "/dev/sdc2 /mnt/data/inner ext4 rw 0 0\n"
            "/dev/sdd1 /run/media/bob/Photos ext4 rw 0 0\n"
            "/dev/sde1 /srv/x ext4 rw 0 0\n"
            "/dev/sdf1 /media ext4 rw 0 0\n"
            "/dev/sdb1 /media/alice/CLE\\040USB vfat rw 0 0\n";
        // The table is parsed from the given bytes only, so the result does not depend on the
        // machine running the test.
        const QList<DriveInfo> drives = FileSystem::drivesFromMountTable(table);
        // Each drive is flattened to "letter=root|label" so the whole list is compared in one
        // step.
        QStringList got;
        for (const DriveInfo& d : drives)
            got << QString(d.letter) + u'=' + d.nativeRoot + u'|' + d.label;
        // Letters start at D in table order. The \040 escape becomes a space, and the label is the
        // last part of the root. The root mount, virtual, tmpfs and autofs entries, the mount
        // nested in /mnt/data, /srv/x, /media itself and the repeated last line get no letter.
        QCOMPARE(got, QStringList({QStringLiteral("D=/media/alice/CLE USB|CLE USB"), QStringLiteral("E=/mnt/data|data"),
                                   QStringLiteral("F=/run/media/bob/Photos|Photos")}));
    }

    // ---- existence test --------------------------------------------------------------------

    void dir_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Of A.TXT, b.txt, c.txt and Readme.MD, A.TXT comes first when case is ignored.
        // .hidden.txt never counts.
        QTest::newRow("first match, case-insensitive order") << "C:\\docs\\*.txt" << "A.TXT";
        QTest::newRow("upper-case pattern") << "C:\\docs\\*.TXT" << "A.TXT";
        QTest::newRow("question mark") << "C:\\docs\\?.txt" << "A.TXT";
        // Pattern matching ignores case, so "c:\docs\c*" matches c.txt. Readme.MD does not start
        // with c.
        QTest::newRow("prefix") << "c:\\docs\\c*" << "c.txt";
        QTest::newRow("star dot star") << "C:\\docs\\*.*" << "A.TXT";
        // A folder with a trailing separator and no name matches every file in it.
        QTest::newRow("folder alone") << "C:\\docs\\" << "A.TXT";
        QTest::newRow("no match") << "C:\\docs\\*.doc" << "";
        // Hidden files are never returned, even when the name is spelled out exactly.
        QTest::newRow("hidden by pattern") << "C:\\docs\\*hidden*" << "";
        QTest::newRow("hidden by name") << "C:\\docs\\.hidden.txt" << "";
        QTest::newRow("only hidden matches") << "C:\\docs\\?hidden.txt" << "";
        // Folders, fifos and dangling links never count as files. A link that leads to a regular
        // file does count.
        QTest::newRow("folder is no file") << "C:\\docs\\sub.dat" << "";
        QTest::newRow("folder by pattern") << "C:\\docs\\sub*" << "";
        QTest::newRow("fifo is no file") << "C:\\docs\\pipe*" << "";
        QTest::newRow("broken link") << "C:\\docs\\broken*" << "";
        QTest::newRow("link to a file") << "C:\\docs\\lin*" << "link.log";
        QTest::newRow("missing folder") << "C:\\missing\\*.txt" << "";
        QTest::newRow("missing folder, exact") << "C:\\missing\\a.txt" << "";
        QTest::newRow("unknown drive") << "Q:\\docs\\*.txt" << "";
        QTest::newRow("exact name") << "C:\\docs\\zz.log" << "zz.log";
        // An exact name in a different case still matches and returns the spelling stored on disk.
        QTest::newRow("other case accepted") << "C:\\docs\\readme.md" << "Readme.MD";
        QTest::newRow("relative") << "docs\\b.txt" << "b.txt";
        // With no folder changed, "C:b.txt" resolves to C:\b.txt, which does not exist.
        QTest::newRow("drive-relative") << "C:b.txt" << "";
        // Notes.txt and NOTES.txt both exist. The exact spelling wins, and when neither spelling
        // is exact, the entry first in order (NOTES.txt) is returned.
        QTest::newRow("exact spelling first") << "C:\\case\\Notes.txt" << "Notes.txt";
        QTest::newRow("other spelling, first in order") << "C:\\case\\notes.TXT" << "NOTES.txt";
        // Brackets are not a character class: "[xy].txt" does not match x.txt, and "[x]*" matches
        // only the file whose name begins with "[x]".
        QTest::newRow("brackets are letters") << "C:\\odd\\[x]*" << "[x].txt";
        QTest::newRow("brackets match only themselves") << "C:\\odd\\[xy].txt" << "";
        // A star in a name is an ordinary character to the pattern's own star.
        QTest::newRow("star in the name") << "C:\\star\\*.txt" << "*x.txt";
        QTest::newRow("star in the name, prefix") << "C:\\star\\?x*" << "*x.txt";
    }

    // Every row builds a new tree with C: at its root, so the rows do not depend on each other.
    void dir()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QTemporaryDir t;
        const QString c = t.path();
        for (const char* n : {"b.txt", "A.TXT", "c.txt", ".hidden.txt", "zz.log", "Readme.MD"})
            put(c + QStringLiteral("/docs/") + QLatin1String(n));
        QVERIFY(QDir().mkpath(c + QStringLiteral("/docs/sub.dat")));
        QVERIFY(QDir().mkpath(c + QStringLiteral("/docs/sub.txt")));
        // A fifo named like a .txt file, to check that *.txt skips it.
        QVERIFY(::mkfifo(QFile::encodeName(c + QStringLiteral("/docs/pipe.txt")).constData(), 0644) == 0);
        // QFile::link takes the target first and the new link's name second. broken.txt points at
        // a name that does not exist.
        QVERIFY(QFile::link(c + QStringLiteral("/docs/zz.log"), c + QStringLiteral("/docs/link.log")));
        QVERIFY(QFile::link(c + QStringLiteral("/docs/none"), c + QStringLiteral("/docs/broken.txt")));
        put(c + QStringLiteral("/case/Notes.txt"));
        // Both spellings can exist side by side only on a file system that is case-sensitive.
        put(c + QStringLiteral("/case/NOTES.txt"));
        put(c + QStringLiteral("/odd/[x].txt"));
        put(c + QStringLiteral("/odd/x.txt"));
        put(c + QStringLiteral("/star/*x.txt"));
        FileSystem fs({{QChar(u'C'), c, {}}});
        QCOMPARE(fs.dir(pattern), expected);
    }

    // ---- delete, length, read --------------------------------------------------------------

    void killTakesWildcardsLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("after");
        const QStringList some = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        // A name with "*" deletes only the file literally called "*.txt" and leaves a.txt and
        // b.txt alone.
        QTest::newRow("star name") << "*.txt" << (some + QStringList{QStringLiteral("*.txt")}) << 0 << some;
        QTest::newRow("question name") << "?.txt" << (some + QStringList{QStringLiteral("?.txt")}) << 0 << some;
        // With no file literally named "*.txt", kill raises 53 and deletes nothing.
        QTest::newRow("no literal star file") << "*.txt" << some << 53 << some;
        QTest::newRow("plain name") << "a.txt" << some << 0 << QStringList{QStringLiteral("b.txt")};
        QTest::newRow("missing") << "c.txt" << some << 53 << some;
        // A hidden file can be deleted by naming it exactly.
        QTest::newRow("hidden name") << ".h" << (some + QStringList{QStringLiteral(".h")}) << 0 << some;
    }

    // Each file holds its own name as content, so the check at the end proves the survivors were
    // neither removed nor rewritten.
    void killTakesWildcardsLiterally()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, before);
        QFETCH(int, error);
        QFETCH(QStringList, after);
        QTemporaryDir t;
        for (const QString& n : before)
            put(t.filePath(QStringLiteral("k/") + n), n.toUtf8());
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QCOMPARE(errorOf([&] { fs.kill(QStringLiteral("C:\\k\\") + name); }), error);
        QCOMPARE(allEntries(t.filePath(QStringLiteral("k"))), sorted(after));
        for (const QString& n : after)
            QCOMPARE(bytesOf(t.filePath(QStringLiteral("k/") + n)), n.toUtf8());
    }

    void killRefusesFoldersAndKeepsLinkTargets()
    {
        QTemporaryDir t;
        put(t.filePath(QStringLiteral("target.txt")), "keep");
        QVERIFY(QDir().mkpath(t.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(t.filePath(QStringLiteral("target.txt")), t.filePath(QStringLiteral("link.txt"))));
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        // Neither a folder nor the drive root can be deleted (75), and an empty name raises 53.
        // The folder is then shown to still exist.
        QCOMPARE(errorOf([&] { fs.kill(QStringLiteral("C:\\folder")); }), 75);
        QCOMPARE(errorOf([&] { fs.kill(QStringLiteral("C:\\")); }), 75);
        QCOMPARE(errorOf([&] { fs.kill(QString()); }), 53);
        QVERIFY(QFileInfo(t.filePath(QStringLiteral("folder"))).isDir());
        // Deleting a link removes the link only. The target keeps its bytes.
        fs.kill(QStringLiteral("C:\\link.txt"));
        QVERIFY(!QFileInfo(t.filePath(QStringLiteral("link.txt"))).isSymLink());
        QCOMPARE(bytesOf(t.filePath(QStringLiteral("target.txt"))), QByteArray("keep"));
    }

    // Each row also says what fileLen raises for the same name, which can differ from what the
    // read raises.
    void readAndLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("lenError");
        // Seven bytes including CR, LF, NUL and a high byte, so any text conversion or truncation
        // at NUL would show.
        const QByteArray content("a\r\nb\0c\xff", 7);
        // A limit of -1 means no limit. A limit equal to the size passes, while one byte less
        // raises 7 and returns nothing.
        QTest::newRow("whole file") << "f.bin" << qint64(-1) << 0 << content << 0;
        QTest::newRow("limit equals size") << "f.bin" << qint64(7) << 0 << content << 0;
        QTest::newRow("larger than limit") << "f.bin" << qint64(6) << 7 << QByteArray() << 0;
        QTest::newRow("empty file") << "empty" << qint64(0) << 0 << QByteArray() << 0;
        QTest::newRow("missing") << "nothere" << qint64(-1) << 53 << QByteArray() << 53;
        QTest::newRow("empty name") << "" << qint64(-1) << 53 << QByteArray() << 53;
        // A folder makes the read raise 75 but the length raise 53.
        QTest::newRow("folder") << "sub" << qint64(-1) << 75 << QByteArray() << 53;
        // Nothing ever writes to the fifo, so a read that waited on it would hang. It raises 75
        // instead, and its length is 0.
        QTest::newRow("fifo does not block") << "pipe" << qint64(-1) << 75 << QByteArray() << 0;
        // A name that treats a file as a folder raises 53 for both calls.
        QTest::newRow("below a file") << "f.bin\\x" << qint64(-1) << 53 << QByteArray() << 53;
    }

    void readAndLength()
    {
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QFETCH(int, error);
        QFETCH(QByteArray, data);
        QFETCH(int, lenError);
        QTemporaryDir t;
        put(t.filePath(QStringLiteral("f.bin")), QByteArray("a\r\nb\0c\xff", 7));
        put(t.filePath(QStringLiteral("empty")));
        QVERIFY(QDir().mkpath(t.filePath(QStringLiteral("sub"))));
        QVERIFY(::mkfifo(QFile::encodeName(t.filePath(QStringLiteral("pipe"))).constData(), 0644) == 0);
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QByteArray got;
        // When readAll raises, the assignment never happens, so got stays empty. That is why every
        // failing row expects empty data.
        QCOMPARE(errorOf([&] { got = fs.readAll(name, maxBytes); }), error);
        QCOMPARE(got, data);
        qint64 len = -1;
        // len starts at -1 and is compared only when no error is expected. It is checked against
        // the size the file system reports, which is 0 for the fifo.
        QCOMPARE(errorOf([&] { len = fs.fileLen(name); }), lenError);
        if (lenError == 0)
            QCOMPARE(len, QFileInfo(t.filePath(name)).size());
    }

    // ---- write -----------------------------------------------------------------------------

    void writeReplacesAndKeepsMode()
    {
        QTemporaryDir t;
        const QString target = t.filePath(QStringLiteral("w/out.txt"));
        put(target, "old");
        // A mode of 0640 is set so the test can see that the rewritten file keeps it.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        fs.writeFile(QStringLiteral("C:\\w\\out.txt"), QByteArray("new\r\n\0z", 7));
        QCOMPARE(bytesOf(target), QByteArray("new\r\n\0z", 7));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        // The 07777 mask keeps only the permission bits and drops the file type bits.
        QCOMPARE(int(st.st_mode & 07777), 0640);
        fs.writeFile(QStringLiteral("C:\\w\\fresh.txt"), "x");
        // After both writes, only the two named files exist: no temporary file is left in the
        // folder.
        QCOMPARE(allEntries(t.filePath(QStringLiteral("w"))), QStringList({"fresh.txt", "out.txt"}));
    }

    void writeFaultLeavesTargetUntouched_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("existing target") << true;
        QTest::newRow("new target") << false;
    }

    // writeFault is called with the temporary file's path during the write. Throwing from it
    // simulates a failed write.
    void writeFaultLeavesTargetUntouched()
    {
        QFETCH(bool, existing);
        QTemporaryDir t;
        const QString folder = t.filePath(QStringLiteral("w"));
        QVERIFY(QDir().mkpath(folder));
        // Twelve bytes including NUL, a high byte and CRLF, so any change to the old content would
        // show.
        const QByteArray old("old\0bytes\xfe\r\n", 12);
        if (existing)
            put(folder + QStringLiteral("/doc.txt"), old);
        // The entries before the write, so the failed write can be shown to leave no file behind.
        const QStringList before = allEntries(folder);

        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QString seenTemp;
        bool tempExisted = false;
        fs.writeFault = [&](const QString& temp) {
            seenTemp = temp;
            tempExisted = QFileInfo::exists(temp);
            throw PlatformError(75, QStringLiteral("disk full"));
        };
        // The failed write raises the hook's 75. The checks after it show that the temporary file
        // existed in the target's own folder when the hook ran, and that it was removed
        // afterwards.
        QCOMPARE(errorOf([&] { fs.writeFile(QStringLiteral("C:\\w\\doc.txt"), QByteArray(4096, 'n')); }), 75);
        QVERIFY(tempExisted);
        QCOMPARE(QFileInfo(seenTemp).absolutePath(), folder);
        QVERIFY(!QFileInfo::exists(seenTemp));
        QCOMPARE(allEntries(folder), before);
        if (existing)
            QCOMPARE(bytesOf(folder + QStringLiteral("/doc.txt")), old);

        // Clearing the hook makes the next write run normally. That write replaces doc.txt and
        // leaves no other entry.
        fs.writeFault = nullptr;
        fs.writeFile(QStringLiteral("C:\\w\\doc.txt"), "ok");
        QCOMPARE(bytesOf(folder + QStringLiteral("/doc.txt")), QByteArray("ok"));
        QCOMPARE(allEntries(folder), QStringList{QStringLiteral("doc.txt")});
    }

    // The name itself is replaced: a link there is never written through, and the file that
    // replaces a plain one keeps its permissions.
    void writeReplacesTheName_data()
    {
        QTest::addColumn<QString>("planted");  // "link", "dangling", "file"
        QTest::newRow("link to a file elsewhere") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("plain file") << QStringLiteral("file");
    }

    // For a link, the victim file holds bytes that must survive. For a dangling link, victim.txt
    // is never created. For a plain file, doc.txt gets mode 0640.
    void writeReplacesTheName()
    {
        QFETCH(QString, planted);
        QTemporaryDir t;
        QVERIFY(QDir().mkpath(t.filePath(QStringLiteral("w"))));
        const QString victim = t.filePath(QStringLiteral("victim.txt"));
        const QString name = t.filePath(QStringLiteral("w/doc.txt"));
        if (planted == u"link")
            put(victim, "victim");
        if (planted == u"file") {
            put(name, "old");
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0640) == 0);
        } else {
            QVERIFY(QFile::link(victim, name));
        }
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        // occupied looks at the name itself, so it reports true even for the dangling link, whose
        // target does not exist.
        QVERIFY(fs.occupied(fs.ref(QStringLiteral("C:\\w\\doc.txt"))));

        fs.writeFile(QStringLiteral("C:\\w\\doc.txt"), "new");

        // After the write, doc.txt is a regular file rather than a link. A linked victim keeps its
        // bytes, and a dangling link's target is still not created.
        QVERIFY(!QFileInfo(name).isSymLink());
        QCOMPARE(bytesOf(name), QByteArray("new"));
        QCOMPARE(allEntries(t.filePath(QStringLiteral("w"))), QStringList{QStringLiteral("doc.txt")});
        if (planted == u"link")
            QCOMPARE(bytesOf(victim), QByteArray("victim"));
        if (planted == u"dangling")
            QVERIFY(!QFileInfo::exists(victim));
        if (planted == u"file") {
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(name).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 07777), 0640);
        }
    }

    // An entry of a folder is its name taken literally; what cannot be an entry names none.
    void entryTakesTheNameLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("native");  // below the folder; "" for no file, "!" refused
        // A backslash, a colon and ".." are kept as plain characters of one entry name and are not
        // read as path syntax.
        QTest::newRow("backslash") << QStringLiteral("a\\b.txt") << QStringLiteral("a\\b.txt");
        QTest::newRow("drive and colon") << QStringLiteral("c:y.txt") << QStringLiteral("c:y.txt");
        QTest::newRow("back out") << QStringLiteral("x\\..\\..\\b") << QStringLiteral("x\\..\\..\\b");
        // A name from decodeName passes through unchanged.
        QTest::newRow("not UTF-8") << FileSystem::decodeName("caf\xe9") << FileSystem::decodeName("caf\xe9");
        // An empty name gives an empty native path, meaning no file.
        QTest::newRow("empty") << QString() << QString();
        // ".", "..", a slash or a NUL cannot be a single entry, so entry raises 53 for them.
        QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("!");
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("!");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("!");
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) << QStringLiteral("!");
    }

    void entryTakesTheNameLiterally()
    {
        QFETCH(QString, name);
        QFETCH(QString, native);
        FileSystem fs = twoDrives();
        if (native == u"!") {
            // D:\sub does not exist on disk, so entry builds the native path without needing the
            // folder to be there.
            QCOMPARE(errorOf([&] { fs.entry(QStringLiteral("D:\\sub"), name); }), 53);
            return;
        }
        const ql::FileRef f = fs.entry(QStringLiteral("D:\\sub"), name);
        QCOMPARE(f.native, native.isEmpty() ? QString() : d_ + QStringLiteral("/sub/") + native);
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        // A wildcard anywhere in the name, the folder part included, is refused with 52, as is an
        // empty name.
        QTest::newRow("star") << "C:\\w\\a*.txt" << 52;
        QTest::newRow("question mark") << "C:\\w\\a?.txt" << 52;
        QTest::newRow("wildcard in folder") << "C:\\w*\\a.txt" << 52;
        QTest::newRow("empty name") << "" << 52;
        // A missing folder, or a folder part that is a file, raises 76. Naming a folder or the
        // drive root raises 75.
        QTest::newRow("missing folder") << "C:\\nothere\\a.txt" << 76;
        QTest::newRow("folder is a file") << "C:\\w\\f.txt\\a.txt" << 76;
        QTest::newRow("target is a folder") << "C:\\w\\sub" << 75;
        QTest::newRow("drive root") << "C:\\" << 75;
        QTest::newRow("unknown drive") << "Q:\\a.txt" << 68;
    }

    void writeFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QTemporaryDir t;
        put(t.filePath(QStringLiteral("w/f.txt")), "f");
        QVERIFY(QDir().mkpath(t.filePath(QStringLiteral("w/sub"))));
        // Taken before the write, so the failed write can be shown to add nothing to the folder
        // and change nothing in it.
        const QStringList before = allEntries(t.filePath(QStringLiteral("w")));
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QCOMPARE(errorOf([&] { fs.writeFile(name, "data"); }), error);
        QCOMPARE(allEntries(t.filePath(QStringLiteral("w"))), before);
        // f.txt keeps its byte even in the row that uses it as a folder.
        QCOMPARE(bytesOf(t.filePath(QStringLiteral("w/f.txt"))), QByteArray("f"));
    }

    // ---- listings --------------------------------------------------------------------------

    void listings()
    {
        QTemporaryDir t;
        const QString f = t.filePath(QStringLiteral("l"));
        put(f + QStringLiteral("/plain.txt"));
        put(f + QStringLiteral("/.hidden.txt"));
        put(f + QStringLiteral("/sub/inner.txt"));
        QVERIFY(QDir().mkpath(f + QStringLiteral("/.hiddensub")));
        QVERIFY(QFile::link(f + QStringLiteral("/plain.txt"), f + QStringLiteral("/link.txt")));
        QVERIFY(QFile::link(f + QStringLiteral("/none"), f + QStringLiteral("/broken.txt")));
        QVERIFY(QFile::link(f + QStringLiteral("/sub"), f + QStringLiteral("/sublink")));
        QVERIFY(::mkfifo(QFile::encodeName(f + QStringLiteral("/pipe")).constData(), 0644) == 0);
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        // files lists regular files and links to them. Hidden files, dangling links, the fifo and
        // folders are left out.
        QCOMPARE(sorted(fs.files(QStringLiteral("C:\\l"))), QStringList({"link.txt", "plain.txt"}));
        // subFolders leaves out the hidden folder and sublink, a link to a folder.
        QCOMPARE(fs.subFolders(QStringLiteral("C:\\l")), QStringList{QStringLiteral("sub")});
        // The relative name resolves from C:\, so C:\l becomes current and "sub" below it means
        // C:\l\sub.
        fs.chDir(QStringLiteral("l"));
        QCOMPARE(fs.files(QStringLiteral("sub")), QStringList{QStringLiteral("inner.txt")});
        QCOMPARE(fs.subFolders(QStringLiteral("C:\\")), QStringList{QStringLiteral("l")});
    }

    void listingFailures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        // files and subFolders raise the same numbers for a missing folder, a file and an unknown
        // drive.
        QTest::newRow("gone") << "C:\\gone" << 76;
        QTest::newRow("a file") << "C:\\file" << 76;
        QTest::newRow("unknown drive") << "Q:\\" << 68;
    }

    void listingFailures()
    {
        QFETCH(QString, folder);
        QFETCH(int, error);
        QTemporaryDir t;
        put(t.filePath(QStringLiteral("file")));
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QCOMPARE(errorOf([&] { fs.files(folder); }), error);
        QCOMPARE(errorOf([&] { fs.subFolders(folder); }), error);
    }

    // A folder with mode 0 is listed from an unprivileged child, where the mode is enforced.
    void listingUnreadableFolder()
    {
        QTemporaryDir t;
        QVERIFY(t.isValid());
        openForEveryone(t.path());
        const QString closed = t.filePath(QStringLiteral("closed"));
        put(closed + QStringLiteral("/secret.txt"));
        QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0) == 0);
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        const int rc = runUnprivileged([&] {
            // 10 means the child cannot list even the open root. 12 means the two listings raised
            // different errors.
            if (errorOf([&] { fs.files(QStringLiteral("C:\\")); }) != 0)
                return 10;
            const int a = errorOf([&] { fs.files(QStringLiteral("C:\\closed")); });
            const int b = errorOf([&] { fs.subFolders(QStringLiteral("C:\\closed")); });
            return a == b ? a : 12;
        });
        ::chmod(QFile::encodeName(closed).constData(), 0755);
        if (rc < 0)
            QSKIP("no child process could drop to an unprivileged user (uid 65534)");
        if (rc == 10)
            QSKIP("the temporary folder cannot be walked by an unprivileged user");
        // Both listings of the unreadable folder raise 75.
        QCOMPARE(rc, 75);
    }

    // ---- names that are not UTF-8 ----------------------------------------------------------

    void nameCoding_data()
    {
        // Each row is a byte sequence that must survive decodeName followed by encodeName
        // unchanged. Rows that are not valid UTF-8 test that bytes no decoder accepts are kept
        // too.
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("ascii") << QByteArray("plain.txt");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.txt");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.txt");
        QTest::newRow("lone continuation") << QByteArray("\x80\xbf");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x");
        QTest::newRow("truncated sequence") << QByteArray("x\xe2\x82");
        QTest::newRow("beyond unicode") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("utf-8 then stray") << QByteArray("\xc3\xa9\xff\xc3\xa9");
    }

    void nameCoding()
    {
        QFETCH(QByteArray, raw);
        const QString name = FileSystem::decodeName(raw);
        // Round trip: the name decoded from the raw bytes encodes back to exactly the same bytes.
        QCOMPARE(FileSystem::encodeName(name), raw);
        // Valid UTF-8 reads exactly as Qt reads it.
        if (QString::fromUtf8(raw).toUtf8() == raw)
            QCOMPARE(name, QString::fromUtf8(raw));
    }

    void nonUtf8NameSurvivesListReadDelete()
    {
        QTemporaryDir t;
        const QByteArray folder = QFile::encodeName(t.path());
        const QByteArray raw("caf\xe9 \xff.txt");
        {
            // The file is made with the raw bytes through the system call, so its name on disk is
            // exactly those bytes.
            const int fd = ::open((folder + '/' + raw).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "latin", 5), ssize_t(5));
            ::close(fd);
        }
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        const QStringList listed = fs.files(QStringLiteral("C:\\"));
        // The tree holds only this one file, so whatever string files returns for it is the name
        // the later calls must accept.
        QCOMPARE(listed.size(), 1);
        const QString name = listed.first();
        // A wildcard search returns the same string that the listing gave.
        QCOMPARE(fs.dir(QStringLiteral("C:\\caf*")), name);
        // The bare name resolves against C:\, which is current because no folder was changed.
        QCOMPARE(fs.fileLen(name), qint64(5));
        QCOMPARE(fs.readAll(QStringLiteral("C:\\") + name), QByteArray("latin"));
        fs.kill(name);
        // access fails once the file is gone, which proves kill removed the exact raw name.
        QVERIFY(::access((folder + '/' + raw).constData(), F_OK) != 0);

        const QString other = FileSystem::decodeName("\xfe\xfd.txt");
        fs.writeFile(other, "w");
        QVERIFY(::access((folder + "/\xfe\xfd.txt").constData(), F_OK) == 0);
        QCOMPARE(fs.files(QStringLiteral("C:\\")), QStringList{other});
        fs.kill(QStringLiteral("C:\\") + other);  // the temporary folder's own removal cannot name it
        QCOMPARE(fs.files(QStringLiteral("C:\\")), QStringList());
    }

    // ---- size ------------------------------------------------------------------------------

    void listHundredThousandFiles()
    {
        QTemporaryDir t;
        // Raw bytes are used for the path so the 100000 files are made with plain system calls.
        const QByteArray folder = QFile::encodeName(t.path()) + "/many";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const int count = 100000;
        for (int i = 0; i < count; ++i) {
            const QByteArray n = folder + "/file" + QByteArray::number(i) + ".txt";
            // O_CREAT with no O_EXCL, so the loop also succeeds if a name is already there.
            const int fd = ::open(n.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        FileSystem fs({{QChar(u'C'), t.path(), {}}});
        QElapsedTimer timer;
        timer.start();
        const QStringList names = fs.files(QStringLiteral("C:\\many"));
        const qint64 filesMs = timer.elapsed();
        timer.restart();
        const QString first = fs.dir(QStringLiteral("C:\\many\\*.txt"));
        const qint64 dirMs = timer.elapsed();
        // Timings are only printed; nothing in the test checks them.
        qInfo("files() listed %lld names in %lld ms; dir(\"*.txt\") answered in %lld ms", qint64(names.size()),
              filesMs, dirMs);
        QCOMPARE(names.size(), count);
        // "file0.txt" comes first because '0' sorts before every other digit that can follow
        // "file", and no other name starts with "file0".
        QCOMPARE(first, QStringLiteral("file0.txt"));
    }
};

// Builds a main function with a non-GUI application object that runs every private slot as a test.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
