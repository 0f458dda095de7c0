/*
 * Maps drive-letter paths written with backslashes onto native folders and back, and carries out
 * the file operations the rest of the program calls: lookup, length, delete, read, whole-file
 * replace and folder listings, with each errno turned into a platform error number raised as
 * PlatformError. A FileSystem holds its drive list, the current drive and one current folder per
 * drive. resolve() turns any name into a drive and a list of components, nativeOf() joins them
 * onto the drive's native root, and encodeName() gives the bytes passed to the system calls.
 * Native names go through decodeName() and encodeName() so that bytes which are not UTF-8 survive
 * the round trip. Listings skip dot names, never count mount points of virtual file systems as
 * folders, and are sorted case-insensitively.
 */
#include "platform/filesystem.h"

#include "platform/errors.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <new>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

// Both slashes separate components in every path parsed here, so "C:/a\b" and "C:\a\b" resolve
// alike.
bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// Any name starting with a dot counts, which also drops the "." and ".." entries readdir returns.
bool isHidden(const char* name)
{
    return name[0] == '.';
}

// Owns a descriptor or a folder stream for the length of one call.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

struct Dir {
    DIR* dp = nullptr;
    explicit Dir(DIR* d) : dp(d) {}
    // Copying is deleted so each stream is closed exactly once.
    ~Dir() { if (dp) ::closedir(dp); }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
};

} // namespace

bool hasWildcard(QStringView s)
{
    // Only '*' and '?' are special; every other character, brackets included, is matched
    // literally.
    return s.contains(u'*') || s.contains(u'?');
}

// On a mismatch the last '*' takes one more character and the walk resumes after it.
bool matchWildcard(QStringView name, QStringView mask)
{
    // starM holds the mask index of the latest '*', starN the name position that star has absorbed
    // up to. Example: name "ab.txt", mask "*.txt": the star sets starM=0, starN=0; '.' fails
    // against 'a', so m returns to 1 and n to 1; '.' fails against 'b', n becomes 2; then ".txt"
    // matches to the end. Characters are compared case-folded, so "README.TXT" matches "*.txt".
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++m;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest, so "abc" matches "abc*"; any other
    // leftover mask character means no match.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

namespace {

// Order of the file lists: case-insensitive, then the exact spelling so that the answer is stable.
bool listsBefore(const QString& a, const QString& b)
{
    // Example: "B" against "a" puts "a" first; "a" against "A" are equal without case, so
    // code-unit order puts "A" first. Equal strings give false both ways, which std::sort
    // requires.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

enum class EntryKind { File, Folder, Other };

// Kind of a folder entry: symlinks count as what they point at, except that a link to a folder
// is never a sub-folder (no loop can be walked into); a broken link is Other.
EntryKind entryKind(int dirFd, const dirent* e)
{
    // d_type is only a hint; some file systems report DT_UNKNOWN, and then fstatat without
    // following links finds the real type.
    unsigned char t = e->d_type;
    if (t == DT_REG)
        return EntryKind::File;
    if (t == DT_DIR)
        return EntryKind::Folder;
    if (t != DT_LNK && t != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat st;
    bool link = t == DT_LNK;
    if (t == DT_UNKNOWN) {
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        link = S_ISLNK(st.st_mode);
        if (!link)
            return S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
    }
    // A link is judged by its target: only a link to a regular file is File; a link to a folder,
    // to anything else, or a dangling one is Other.
    if (::fstatat(dirFd, e->d_name, &st, 0) != 0)
        return EntryKind::Other;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

// Calls f(name, kind) for each non-hidden entry; answers 0 or the errno of opening the folder.
template <class F>
int scanFolder(const QByteArray& nativeFolder, F&& f)
{
    // An opendir failure that leaves errno at 0 is reported as EIO, so a failure never reads as
    // success.
    Dir d(::opendir(nativeFolder.constData()));
    if (!d.dp)
        return errno ? errno : EIO;
    // fstatat in entryKind resolves entry names relative to this descriptor, not to the working
    // directory.
    const int dfd = ::dirfd(d.dp);
    while (const dirent* e = ::readdir(d.dp)) {
        if (isHidden(e->d_name))
            continue;
        // Entries arrive in readdir order; callers that need order sort afterwards.
        f(e->d_name, entryKind(dfd, e));
    }
    return 0;
}

[[noreturn]] void raiseFolderError(int err, const QString& folder)
{
    // ENOENT and ENOTDIR mean the path leads to no folder (ErrPathNotFound); any other errno, such
    // as EACCES or ELOOP, gives ErrPathFileAccess.
    raise(err == ENOENT || err == ENOTDIR ? ErrPathNotFound : ErrPathFileAccess, folder);
}

// Everything left to read from an open descriptor.
QByteArray readAllFrom(int fd)
{
    // Reads from the current offset until end of file; a read error other than EINTR ends the loop
    // and returns what was read so far, without raising.
    QByteArray out;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray readProcFile(const char* path)
{
    // A file that cannot be opened yields an empty array, not an error.
    Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
    return fd.fd < 0 ? QByteArray() : readAllFrom(fd.fd);
}

struct Mount {
    QByteArray device;
    QByteArray point;
    QByteArray type;
};

// Fields of the mount table escape blank, tab, newline and backslash as \ooo.
QByteArray unescapeMountField(const QByteArray& f)
{
    // Example: "/media/my\040disk" becomes "/media/my disk", since 0*64+4*8+0 is 32. The first
    // digit is limited to 0-3 so the value fits a byte; a backslash not followed by three octal
    // digits is copied unchanged.
    if (!f.contains('\\'))
        return f;
    QByteArray out;
    out.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] == '\\' && i + 3 < f.size()) {
            const char a = f[i + 1], b = f[i + 2], c = f[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.append(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.append(f[i]);
    }
    return out;
}

// Fields are split on single blanks, which works because blanks inside fields arrive escaped.
// Lines with fewer than three fields or an empty mount point, such as the empty piece after the
// final newline, are skipped. The type field is not unescaped.
QList<Mount> parseMounts(const QByteArray& table)
{
    QList<Mount> out;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3 || f[1].isEmpty())
            continue;
        out.append({unescapeMountField(f[0]), unescapeMountField(f[1]), f[2]});
    }
    return out;
}

bool isVirtualMount(const Mount& m)
{
    // Built once, on the first call.
    static const QSet<QByteArray> kinds = {
        "proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "debugfs", "securityfs", "pstore", "bpf",
        "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl", "devpts", "binfmt_misc", "autofs",
        "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs"};
    if (kinds.contains(m.type))
        return true;
    // tmpfs counts as virtual only at or below /sys; drivesFromMountTable excludes every other
    // tmpfs on its own.
    return m.type == "tmpfs" && (m.point == "/sys" || m.point.startsWith("/sys/"));
}

// The virtual mount points, read again only when the kernel says the mount table changed: a
// descent lists thousands of folders, and parsing the table for each cost most of the listing.
// Shared by the list controls and the search's readers: one reader of the table at a time.
QMutex virtualMountsLock;

// The caller must hold virtualMountsLock, since the descriptor, flag and cache are statics shared
// by all callers. The descriptor stays open for the process's life; poll with a zero timeout
// checks it for POLLPRI or POLLERR without blocking. If the first open failed, the table is read
// afresh on every call.
const QList<Mount>& virtualMounts()
{
    static int fd = -1;
    static bool loaded = false;
    static QList<Mount> cache;
    if (fd < 0)
        fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    bool stale = !loaded || fd < 0;
    if (!stale) {
        pollfd p{fd, POLLPRI, 0};
        stale = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
    }
    if (!stale)
        return cache;
    // The kept descriptor is rewound and read; if the seek fails, a fresh open reads the table
    // instead.
    const QByteArray table =
        fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? readAllFrom(fd) : readProcFile("/proc/self/mounts");
    cache.clear();
    for (const Mount& m : parseMounts(table))
        if (isVirtualMount(m))
            cache.append(m);
    loaded = true;
    return cache;
}

bool isUnder(const QByteArray& path, const QByteArray& root)
{
    // Example: root "/media/a" holds "/media/a/b" but not "/media/ab" or "/media/a" itself; a root
    // ending in '/', such as "/", holds every longer path that starts with it.
    return path.startsWith(root) && path.size() > root.size() && (root.endsWith('/') || path[root.size()] == '/');
}

// Labels of the volumes by their device: udev's /dev/disk/by-label links (\xHH escaped names).
QMap<QByteArray, QString> volumeLabels()
{
    // Keys are the canonical device paths the label links resolve to; links that do not resolve
    // are skipped, and a missing folder gives an empty map.
    QMap<QByteArray, QString> labels;
    Dir d(::opendir("/dev/disk/by-label"));
    if (!d.dp)
        return labels;
    while (const dirent* e = ::readdir(d.dp)) {
        if (isHidden(e->d_name))
            continue;
        const QByteArray link = QByteArray("/dev/disk/by-label/") + e->d_name;
        char real[PATH_MAX];
        if (!::realpath(link.constData(), real))
            continue;
        QByteArray name = e->d_name;
        QByteArray label;
        for (qsizetype i = 0; i < name.size(); ++i) {
            // Needs all four characters of "\xHH" present. Example: "My\x20Disk" becomes "My
            // Disk"; the bytes are then read as UTF-8.
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                bool ok = false;
                const int v = name.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    label.append(char(v));
                    i += 3;
                    continue;
                }
            }
            label.append(name[i]);
        }
        labels.insert(QByteArray(real), QString::fromUtf8(label));
    }
    return labels;
}

QString labelOf(const QMap<QByteArray, QString>& labels, const QByteArray& device)
{
    char real[PATH_MAX];
    // The device is resolved the same way as the label links, so both sides compare as canonical
    // paths; a device that is not a path, such as "tmpfs", gets no label.
    if (device.startsWith('/') && ::realpath(device.constData(), real))
        return labels.value(QByteArray(real));
    return {};
}

QString normalisedRoot(const QString& root)
{
    // Example: "/media/usb/" becomes "/media/usb" and "/a/./b/../c" becomes "/a/c"; an empty root
    // becomes "/".
    QString r = QDir::cleanPath(root);
    if (r.isEmpty())
        r = QStringLiteral("/");
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Native names

QString FileSystem::decodeName(const QByteArray& b)
{
    // Pure ASCII takes the fast Latin-1 path. Otherwise UTF-8 is decoded by hand: "\xC3\xA9" has
    // len 2, cp = (0x03<<6)|0x29 = 0xE9. A byte that starts no valid sequence, or starts a
    // truncated, overlong, surrogate or above-0x10FFFF one, becomes U+DC00 plus that byte alone
    // and decoding resumes at the next byte. So "a\xFFb" gives 'a', U+DCFF, 'b', and overlong
    // "\xC0\x80" gives U+DCC0, U+DC80.
    const qsizetype n = b.size();
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData());
    qsizetype i = 0;
    while (i < n && u[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(b);
    QString out;
    out.reserve(n);
    out.append(QLatin1String(b.constData(), i));
    while (i < n) {
        const unsigned char c = u[i];
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        // The lead byte fixes the length and the smallest code point that length may encode; a
        // continuation byte or 0xF8-0xFF as lead leaves len at 0 and is escaped.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = u[i + k];
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            // Code points above U+FFFF need a surrogate pair in the UTF-16 string.
            if (cp >= 0x10000) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            i += len;
        } else {
            out.append(QChar(char16_t(0xDC00 + c)));  // a byte that is not UTF-8, kept as is
            ++i;
        }
    }
    return out;
}

// Inverse of decodeName: a lone U+DC80-U+DCFF becomes its single byte again (U+DCFF gives 0xFF),
// so any native name survives decodeName then encodeName byte for byte. Other lone surrogates,
// including U+DC00-U+DC7F which decodeName never produces, become U+FFFD.
QByteArray FileSystem::encodeName(const QString& s)
{
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    qsizetype i = 0;
    while (i < n && p[i].unicode() < 0x80)
        ++i;
    if (i == n)
        return s.toLatin1();
    QByteArray out;
    // One UTF-16 unit needs at most three bytes, and a pair of units four.
    out.reserve(n * 3);
    out.append(s.left(i).toLatin1());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    };
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // A high surrogate followed by a low one is one code point, written as four bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(c, p[i + 1].unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out.append(char(c - 0xDC00));
        } else if (QChar::isSurrogate(c)) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Drives

FileSystem::FileSystem(QList<DriveInfo> drives)
{
    // Letters are upper-cased to match findDrive's comparison, and every drive starts at its root.
    // A letter given twice keeps one current-folder entry, and findDrive returns the first drive
    // with it.
    for (DriveInfo& d : drives) {
        d.letter = d.letter.toUpper();
        d.nativeRoot = normalisedRoot(d.nativeRoot);
        curDirs_.insert(d.letter, QString());
    }
    drives_ = std::move(drives);
    // With no drives, findDrive finds nothing, so every call that resolves a name raises
    // ErrDeviceUnavailable.
    if (!drives_.isEmpty())
        current_ = drives_.first().letter;
}

// Only mounts strictly below /media/, /run/media/ or /mnt/ that are neither virtual nor tmpfs
// become drives, lettered from D in table order, so at most 23 of them. A mount point equal to or
// inside a root already taken earlier in the table is skipped. The label defaults to the last path
// component: "/media/user/USB" gives "USB".
QList<DriveInfo> FileSystem::drivesFromMountTable(const QByteArray& table)
{
    static const QByteArray places[] = {"/media/", "/run/media/", "/mnt/"};
    QList<DriveInfo> out;
    QList<QByteArray> roots;
    char letter = 'D';
    for (const Mount& m : parseMounts(table)) {
        if (letter > 'Z')
            break;
        if (isVirtualMount(m) || m.type == "tmpfs")
            continue;
        bool placed = false;
        for (const QByteArray& p : places)
            placed = placed || (m.point.startsWith(p) && m.point.size() > p.size());
        if (!placed)
            continue;
        bool known = false;
        for (const QByteArray& r : roots)
            known = known || r == m.point || isUnder(m.point, r);
        if (known)
            continue;
        roots.append(m.point);
        const QString root = normalisedRoot(decodeName(m.point));
        out.append({QChar(letter++), root, root.section(u'/', -1)});
    }
    return out;
}

FileSystem FileSystem::system()
{
    const QByteArray table = readProcFile("/proc/self/mounts");
    const QMap<QByteArray, QString> labels = volumeLabels();
    QByteArray rootDevice;
    for (const Mount& m : parseMounts(table)) {
        // With several mounts on "/", the last line in the table decides the root device.
        if (m.point == "/")
            rootDevice = m.device;
    }
    QList<DriveInfo> drives;
    drives.append({QChar(u'C'), QStringLiteral("/"), labelOf(labels, rootDevice)});
    QList<DriveInfo> volumes = drivesFromMountTable(table);
    QMap<QByteArray, QByteArray> deviceOf;
    for (const Mount& m : parseMounts(table))
        deviceOf.insert(m.point, m.device);
    for (DriveInfo& v : volumes) {
        // deviceOf is keyed by the raw mount-point bytes; the lookup re-encodes the decoded,
        // cleaned root. A volume label replaces the folder-name label only when one was found.
        const QString label = labelOf(labels, deviceOf.value(encodeName(v.nativeRoot)));
        if (!label.isEmpty())
            v.label = label;
    }
    drives += volumes;
    FileSystem fs(drives);

    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) {
        const QString here = decodeName(QByteArray(cwd));
        fs.curDirs_[u'C'] = here.split(u'/', Qt::SkipEmptyParts).join(u'\\');
    }
    return fs;
}

QString FileSystem::driveText(const DriveInfo& d)
{
    // Example: letter 'D' with label "USB" gives "d: [USB]", without a label "d:".
    const QString letter = QString(d.letter.toLower()) + u':';
    return d.label.isEmpty() ? letter : letter + QStringLiteral(" [") + d.label + u']';
}

const DriveInfo* FileSystem::findDrive(QChar letter) const
{
    // The returned pointer points into this object's drive list and is valid only while this
    // FileSystem lives.
    const QChar up = letter.toUpper();
    for (const DriveInfo& d : drives_) {
        if (d.letter == up)
            return &d;
    }
    return nullptr;
}

QString FileSystem::curDir(QChar drive) const
{
    // A null letter means the current drive. Example: D with current folder "docs\x" gives
    // "D:\docs\x"; at its root, "D:\".
    const DriveInfo* d = findDrive(drive.isNull() ? current_ : drive);
    if (!d)
        raise(ErrDeviceUnavailable, QString(drive));
    return QString(d->letter) + QStringLiteral(":\\") + curDirs_.value(d->letter);
}

void FileSystem::chDrive(const QString& drive)
{
    // Only the first non-blank character counts, so "d:\anything" selects D.
    const QString t = drive.trimmed();
    const DriveInfo* d = t.isEmpty() ? nullptr : findDrive(t[0]);
    if (!d)
        raise(ErrDeviceUnavailable, drive);
    const QByteArray root = encodeName(d->nativeRoot);
    struct stat st;
    // The drive's root must exist, be a folder and be readable and searchable; EACCES gives
    // ErrCallRefused, other failures ErrDiskNotReady. The drive's current folder is left as it
    // was.
    if (::stat(root.constData(), &st) != 0)
        raise(errno == EACCES ? ErrCallRefused : ErrDiskNotReady, drive);
    if (!S_ISDIR(st.st_mode))
        raise(ErrDiskNotReady, drive);
    if (::access(root.constData(), R_OK | X_OK) != 0)
        raise(errno == EACCES || errno == EPERM ? ErrCallRefused : ErrDiskNotReady, drive);
    current_ = d->letter;
}

// ---------------------------------------------------------------------------------------------
// Paths

FileSystem::Resolved FileSystem::resolve(const QString& name) const
{
    // An ASCII letter followed by ':' picks the drive; otherwise the current drive is used.
    // Example: with D's current folder "a\b", "D:..\c" gives [a, c], "D:\x\.\y" gives [x, y], and
    // "D:\..\.." gives [].
    QChar letter = current_;
    QStringView rest(name);
    if (name.size() >= 2 && name[1] == u':' && name[0].unicode() < 0x80 && name[0].isLetter()) {
        letter = name[0].toUpper();
        rest = rest.mid(2);
    }
    Resolved r;
    r.drive = findDrive(letter);
    if (!r.drive)
        raise(ErrDeviceUnavailable, name);
    // A drive and a root given: the current drive and folders play no part.
    const bool full = rest.size() < name.size() && !rest.isEmpty() && isSeparator(rest.front());
    // Only names with both a drive and a root are cached, since their parts depend on neither
    // current_ nor curDirs_, so a later chDir or chDrive cannot make a cached answer wrong.
    if (full && name == lastName_) {
        r.parts = lastParts_;
        return r;
    }
    if (rest.isEmpty() || !isSeparator(rest.front()))
        r.parts = curDirs_.value(r.drive->letter).split(u'\\', Qt::SkipEmptyParts);
    // '/' cannot be part of a native name, so it separates like '\'; ".." stops at the root.
    qsizetype start = 0;
    // The loop runs to i == size so the last component, which has no separator after it, is
    // emitted too.
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i]))
            continue;
        const QStringView part = rest.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (!r.parts.isEmpty())
                r.parts.removeLast();
            continue;
        }
        r.parts.append(part.toString());
    }
    if (full) {
        lastName_ = name;
        lastParts_ = r.parts;
    }
    return r;
}

QString FileSystem::nativeOf(const DriveInfo& d, const QStringList& parts)
{
    // Example: root "/media/usb" with [a, b] gives "/media/usb/a/b"; root "/" gives "/a/b" without
    // a double slash; no parts give the root itself.
    if (parts.isEmpty())
        return d.nativeRoot;
    const QString base = d.nativeRoot == u"/" ? QString() : d.nativeRoot;
    return base + u'/' + parts.join(u'/');
}

namespace {

// "X:\a\b" as absolute() writes it: an upper-case drive, its root, and components without
// ".", "..", '/' or empty ones.
bool alreadyAbsolute(const QString& name)
{
    // Example: "D:\a\b" and "D:\" pass; "d:\a", "D:\a\", "D:a" and "D:\a\..\b" fail and go through
    // resolve.
    if (name.size() < 3 || name[0] < u'A' || name[0] > u'Z' || name[1] != u':' || name[2] != u'\\')
        return false;
    if (name.size() == 3)
        return true;
    if (name.back() == u'\\' || name.contains(u'/'))
        return false;
    for (QStringView part : qTokenize(QStringView(name).mid(3), u'\\'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace

QString FileSystem::absolute(const QString& name) const
{
    // The lists hand their own paths back at every folder change: those are kept as they are.
    if (alreadyAbsolute(name)) {
        // The fast path still checks the drive, so an unknown letter raises just as resolve would;
        // folders are not checked on disk.
        if (!findDrive(name[0]))
            raise(ErrDeviceUnavailable, name);
        return name;
    }
    const Resolved r = resolve(name);
    // Example: from D's current folder "a\b", "..\x" gives "D:\a\x".
    return QString(r.drive->letter) + QStringLiteral(":\\") + r.parts.join(u'\\');
}

QString FileSystem::toNative(const QString& name) const
{
    // Purely lexical: no link is followed and nothing is checked on disk.
    const Resolved r = resolve(name);
    return nativeOf(*r.drive, r.parts);
}

QString FileSystem::fromNative(const QString& nativePath) const
{
    if (nativePath.isEmpty())
        return {};
    // A relative native path is taken against the process's working directory.
    QString path = nativePath.startsWith(u'/') ? nativePath : QDir::currentPath() + u'/' + nativePath;
    path = QDir::cleanPath(path);
    const DriveInfo* best = nullptr;
    for (const DriveInfo& d : drives_) {
        const QString& root = d.nativeRoot;
        // The longest root holding the path wins. With C at "/" and D at "/media/usb",
        // "/media/usb/a" gives "D:\a", "/media/usb" gives "D:\", and "/etc/x" gives "C:\etc\x".
        // Empty input, or no drive holding the path, gives an empty string.
        const bool holds = root == u"/" || path == root || path.startsWith(root + u'/');
        if (holds && (!best || root.size() > best->nativeRoot.size()))
            best = &d;
    }
    if (!best)
        return {};
    QString rel = best->nativeRoot == u"/" ? path.mid(1) : path.mid(best->nativeRoot.size() + 1);
    rel.replace(u'/', u'\\');
    return QString(best->letter) + QStringLiteral(":\\") + rel;
}

void FileSystem::chDir(const QString& path)
{
    // The folder must exist as a folder (links followed) and be searchable; the stored folder is
    // the lexical path, not a link's target. Only that drive's folder changes, not the current
    // drive.
    const Resolved r = resolve(path);
    const QByteArray native = encodeName(nativeOf(*r.drive, r.parts));
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == EACCES)
            raise(ErrPathFileAccess, path);
        raise(ErrPathNotFound, path);
    }
    if (!S_ISDIR(st.st_mode))
        raise(ErrPathNotFound, path);
    if (::access(native.constData(), X_OK) != 0)
        raise(ErrPathFileAccess, path);
    curDirs_[r.drive->letter] = r.parts.join(u'\\');
}

QByteArray FileSystem::nativeFolder(const QString& folder, const DriveInfo** drive) const
{
    // Raises ErrDeviceUnavailable for an unknown drive but does not check that the folder exists.
    const Resolved r = resolve(folder);
    if (drive)
        *drive = r.drive;
    return encodeName(nativeOf(*r.drive, r.parts));
}

// ---------------------------------------------------------------------------------------------
// Files

QString FileSystem::dir(const QString& pattern) const
{
    // Splits at the last separator: "D:\docs\*.txt" gives folder "D:\docs\" and name "*.txt";
    // "D:*.txt" searches D's current folder; no separator means the current folder of the current
    // drive.
    if (pattern.isEmpty())
        return {};
    qsizetype cut = -1;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        if (isSeparator(pattern[i])) {
            cut = i;
            break;
        }
    }
    QString folder, name;
    if (cut >= 0) {
        folder = pattern.left(cut + 1);
        name = pattern.mid(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == u':') {
        folder = pattern.left(2);
        name = pattern.mid(2);
    } else {
        name = pattern;
    }
    if (name.isEmpty())
        name = QStringLiteral("*");
    // Dot names are never found, in line with listings skipping them.
    if (name.startsWith(u'.'))
        return {};

    QByteArray native;
    // An unresolvable folder means no match rather than an error.
    try {
        native = nativeFolder(folder);
    } catch (const PlatformError&) {
        return {};
    }
    const bool wild = hasWildcard(name);
    if (!wild) {
        // The exact name first; the old platform ignored letter case, so a spelling that differs
        // only in case is accepted next.
        struct stat st;
        const QByteArray exact = native + (native.endsWith('/') ? "" : "/") + encodeName(name);
        // stat follows links, so a link to a regular file counts; the caller's own spelling is
        // returned.
        if (::stat(exact.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return name;
    }
    // "*.*" matches every name, with or without a dot.
    const bool every = name == QLatin1String("*.*");
    QString best;
    scanFolder(native, [&](const char* entry, EntryKind kind) {
        if (kind != EntryKind::File)
            return;
        const QString n = decodeName(QByteArray(entry));
        // "*.*" is a shortcut because matchWildcard would demand a dot. Without wildcards, names
        // equal ignoring case match, and the on-disk spelling is returned; among several matches
        // the one first in list order wins, e.g. "a.txt" before "B.txt". An unreadable folder
        // gives an empty result.
        const bool ok = wild ? every || matchWildcard(n, name) : QString::compare(n, name, Qt::CaseInsensitive) == 0;
        if (ok && (best.isEmpty() || listsBefore(n, best)))
            best = n;
    });
    return best;
}

FileRef FileSystem::ref(const QString& name) const
{
    // Can raise ErrDeviceUnavailable from resolving; the name is not checked on disk.
    return name.isEmpty() ? FileRef{} : FileRef{toNative(name)};
}

FileRef FileSystem::entry(const QString& folder, const QString& name) const
{
    if (name.isEmpty())
        return {};
    // The name must be one component: ".", "..", a '/' or a NUL raise ErrFileNotFound.
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        raise(ErrFileNotFound, name);
    return entryOf(toNative(folder), name);
}

namespace {

[[noreturn]] void raiseFileError(int err, const QString& name)
{
    // ENOENT, ENOTDIR and ENAMETOOLONG give ErrFileNotFound; every other errno gives
    // ErrPathFileAccess.
    raise(err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG ? ErrFileNotFound : ErrPathFileAccess, name);
}

QByteArray nativeBytes(const FileRef& file)
{
    // An empty reference raises ErrFileNotFound without a detail.
    if (file.isEmpty())
        raise(ErrFileNotFound);
    return FileSystem::encodeName(file.native);
}

} // namespace

bool FileSystem::occupied(const FileRef& file) const
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as occupied; a folder does not, and
    // any lstat failure counts as free.
    return !file.isEmpty() && ::lstat(encodeName(file.native).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

qint64 FileSystem::fileLen(const QString& name) const
{
    return fileLen(ref(name));
}

qint64 FileSystem::fileLen(const FileRef& file) const
{
    const QByteArray native = nativeBytes(file);
    struct stat st;
    // stat follows links, so a link reports its target's length; a folder raises ErrFileNotFound,
    // and other kinds report st_size as stat gives it.
    if (::stat(native.constData(), &st) != 0)
        raiseFileError(errno, file.native);
    if (S_ISDIR(st.st_mode))
        raise(ErrFileNotFound, file.native);
    return st.st_size;
}

void FileSystem::kill(const QString& name)
{
    kill(ref(name));
}

void FileSystem::kill(const FileRef& file)
{
    // The name is taken literally: '*' and '?' are letters of the one file removed.
    const QByteArray native = nativeBytes(file);
    struct stat st;
    // lstat makes a link itself, not its target, the thing removed; a folder is refused with
    // ErrPathFileAccess.
    if (::lstat(native.constData(), &st) != 0)
        raiseFileError(errno, file.native);
    if (S_ISDIR(st.st_mode))
        raise(ErrPathFileAccess, file.native);
    if (::unlink(native.constData()) != 0)
        raise(errno == ENOENT ? ErrFileNotFound : ErrPathFileAccess, file.native);
}

QByteArray FileSystem::readAll(const QString& name, qint64 maxBytes) const
{
    return readAll(ref(name), maxBytes);
}

// A negative maxBytes means no limit; a file already larger than the limit raises ErrOutOfMemory
// before anything is read. Example without a limit: st_size 10000, the buffer fills, grows by
// 5000, the next read returns 0, and the result is truncated to 10000.
QByteArray FileSystem::readAll(const FileRef& file, qint64 maxBytes) const
{
    const QByteArray native = nativeBytes(file);
    const QString& name = file.native;
    // Non-blocking open: a fifo must not hang the program; only regular files are read.
    Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0)
        raiseFileError(errno, name);
    struct stat st;
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode))
        raise(ErrPathFileAccess, name);
    if (maxBytes >= 0 && st.st_size > maxBytes)
        raise(ErrOutOfMemory, name);
    ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray data;
    try {
        data.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        for (;;) {
            if (got == data.size()) {
                // The file may have grown since it was measured.
                if (maxBytes >= 0 && got >= maxBytes) {
                    char probe;
                    ssize_t n;
                    do {
                        n = ::read(fd.fd, &probe, 1);
                    } while (n < 0 && errno == EINTR);
                    if (n > 0)
                        raise(ErrOutOfMemory, name);
                    if (n < 0)
                        raise(ErrPathFileAccess, name);
                    break;
                }
                qsizetype grow = qMax<qsizetype>(4096, data.size() / 2);
                // Growth is capped at the remaining allowance, so the buffer never exceeds
                // maxBytes.
                if (maxBytes >= 0)
                    grow = qMin<qsizetype>(grow, qsizetype(maxBytes) - got);
                data.resize(data.size() + grow);
            }
            const ssize_t n = ::read(fd.fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                raise(ErrPathFileAccess, name);
            if (n == 0)
                break;
            got += n;
        }
        data.truncate(got);
    } catch (const std::bad_alloc&) {
        raise(ErrOutOfMemory, name);
    }
    return data;
}

FileRef FileSystem::writeTarget(const QString& name) const
{
    // An empty name raises ErrBadFileName without a detail; existence is not checked.
    if (name.isEmpty())
        raise(ErrBadFileName);
    const Resolved r = resolve(name);
    const QStringView rest = name.size() >= 2 && name[1] == u':' ? QStringView(name).mid(2) : QStringView(name);
    // Wildcards are refused only after any "X:" prefix. A name resolving to the drive root, such
    // as "D:\" or enough "..", raises ErrPathFileAccess.
    if (hasWildcard(rest))
        raise(ErrBadFileName, name);
    if (r.parts.isEmpty())
        raise(ErrPathFileAccess, name);
    return {nativeOf(*r.drive, r.parts)};
}

void FileSystem::writeFile(const QString& name, const QByteArray& data)
{
    writeFile(writeTarget(name), data);
}

void FileSystem::writeFile(const FileRef& file, const QByteArray& data)
{
    if (file.isEmpty())
        raise(ErrBadFileName);
    // The whole buffer goes to replaceFile as one chunk.
    replaceFile(file.native, [&](const ChunkWriter& write) { write(data.constData(), data.size()); }, writeFault);
}

void replaceFile(const QString& nativePath, const std::function<void(const ChunkWriter&)>& fill,
                 const std::function<void(const QString&)>& fault)
{
    // The content is written to a new file beside the target and renamed over it, so the target
    // holds either its old or its new content.
    const QByteArray target = FileSystem::encodeName(nativePath);
    const qsizetype cut = target.lastIndexOf('/');
    if (cut < 0 || cut == target.size() - 1)
        raise(ErrPathFileAccess, nativePath);
    // Example: "/x" has its folder "/", "/a/b" has "/a"; a path with no '/' or ending in one was
    // refused above.
    const QByteArray folder = cut == 0 ? QByteArray("/") : target.left(cut);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        raise(errno == EACCES ? ErrPathFileAccess : ErrPathNotFound, nativePath);
    if (!S_ISDIR(st.st_mode))
        raise(ErrPathNotFound, nativePath);

    // What sits at the name itself, a link not followed: a link (dangling or not) is replaced by
    // the new file; a plain file is replaced keeping its owner and permissions.
    bool keepMode = false;
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            if (::access(target.constData(), W_OK) != 0)
                raise(ErrPathFileAccess, nativePath);
            // st still holds this lstat result for the fchown and fchmod below; no other stat call
            // may run in between.
            keepMode = true;
        } else if (!S_ISLNK(st.st_mode)) {
            raise(ErrPathFileAccess, nativePath);
        }
    } else if (errno != ENOENT) {
        raise(ErrPathFileAccess, nativePath);
    }

    QByteArray temp;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW never opens an existing name or a link; EEXIST tries a new random
    // name, up to 64 times, and any other error raises at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = folder + (folder.endsWith('/') ? "" : "/") + ".quelmar-"
               + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            raise(errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : ErrPathFileAccess, nativePath);
    }
    if (fd < 0)
        raise(ErrPathFileAccess, nativePath);
    // Used on every failure after the temporary exists: closes it if still open and removes it.
    auto discard = [&] {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ::unlink(temp.constData());
    };
    // Results are ignored, so the replace goes ahead even when the owner or mode cannot be copied;
    // a new file gets 0666 as filtered by the umask.
    if (keepMode) {
        (void)::fchown(fd, st.st_uid, st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    try {
        // The hook receives the temporary's name before any data is written; an exception from it
        // or from fill removes the temporary and is rethrown.
        if (fault)
            fault(FileSystem::decodeName(temp));
        fill([&](const char* p, qsizetype left) {
            while (left > 0) {
                const ssize_t n = ::write(fd, p, size_t(left));
                if (n < 0 && errno == EINTR)
                    continue;
                // A write returning 0 is treated as a failure, so the loop cannot spin.
                if (n <= 0)
                    raise(ErrPathFileAccess, nativePath);
                p += n;
                left -= n;
            }
        });
    } catch (...) {
        discard();
        throw;
    }
    // Data is synced before the rename so the name never points at content not yet on disk; EINVAL
    // and EROFS, from file systems that cannot sync, are tolerated.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        discard();
        raise(ErrPathFileAccess, nativePath);
    }
    const int closed = ::close(fd);
    fd = -1;
    // A close error counts as a write failure. rename replaces whatever sits at the name, a link
    // included, in one step.
    if (closed != 0 || ::rename(temp.constData(), target.constData()) != 0) {
        discard();
        raise(ErrPathFileAccess, nativePath);
    }
}

// ---------------------------------------------------------------------------------------------
// Listings

QByteArray FileSystem::nativeFolderBytes(const QString& folder, bool* systemRoot) const
{
    const DriveInfo* drive = nullptr;
    QByteArray native = nativeFolder(folder, &drive);
    // True only for "/" on a drive rooted at "/", which makes readEntries hide proc and sys there.
    if (systemRoot)
        *systemRoot = native == "/" && drive->nativeRoot == u"/";
    return native;
}

void FileSystem::raiseListingError(int err, const QString& folder)
{
    // Gives callers of readEntries the same error numbers subFolders raises.
    raiseFolderError(err, folder);
}

FileSystem::Entries FileSystem::readEntries(const QByteArray& native, bool systemRoot)
{
    // Mount points of virtual file systems directly inside this folder are not folders.
    QSet<QByteArray> hidden;
    // Example: listing "/" with a virtual mount at "/proc" hides "proc", but "/sys/kernel/debug"
    // is not a direct child there and hides nothing. The lock is held only while copying names;
    // the scan runs outside it.
    const QByteArray prefix = native.endsWith('/') ? native : native + '/';
    {
        const QMutexLocker lock(&virtualMountsLock);
        for (const Mount& m : virtualMounts()) {
            if (m.point.startsWith(prefix) && m.point.indexOf('/', prefix.size()) < 0)
                hidden.insert(m.point.mid(prefix.size()));
        }
    }
    if (systemRoot) {
        hidden.insert("proc");
        hidden.insert("sys");
    }

    Entries out;
    // An opendir failure is returned in out.error, not raised. Hiding applies to folders only, and
    // links to folders were already Other.
    out.error = scanFolder(native, [&](const char* entry, EntryKind kind) {
        if (kind == EntryKind::File) {
            out.files.append(decodeName(QByteArray(entry)));
        } else if (kind == EntryKind::Folder) {
            const QByteArray n(entry);
            // The emptiness check spares a hash lookup in the common case.
            if (hidden.isEmpty() || !hidden.contains(n))
                out.folders.append(decodeName(n));
        }
    });
    std::sort(out.folders.begin(), out.folders.end(), listsBefore);
    std::sort(out.files.begin(), out.files.end(), listsBefore);
    return out;
}

namespace {
qint64 nanoseconds(const timespec& t)
{
    // Example: 3 s and 5 ns give 3000000005.
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
} // namespace

bool FileSystem::folderStamp(const QByteArray& native, qint64& mtimeNs, qint64& ctimeNs)
{
    struct stat st {};
    // On failure the outputs are left untouched.
    if (::stat(native.constData(), &st) != 0)
        return false;
    mtimeNs = nanoseconds(st.st_mtim);
    ctimeNs = nanoseconds(st.st_ctim);
    return true;
}

FileSystem::Listing FileSystem::readListing(const QByteArray& native, bool systemRoot)
{
    Listing l;
    struct stat st {};
    // The stamp is taken before the scan, so a change during the scan shows as a newer time on the
    // next stamp.
    l.stamped = ::stat(native.constData(), &st) == 0;
    if (l.stamped) {
        l.mtimeNs = nanoseconds(st.st_mtim);
        l.ctimeNs = nanoseconds(st.st_ctim);
        l.device = quint64(st.st_dev);
        l.inode = quint64(st.st_ino);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
    l.entries = readEntries(native, systemRoot);
    // keep is true only when stamped, listed without error, and both mtime and ctime lie more than
    // 2 s before now. Example: now 100.0 s and mtime 99.5 s differ by 0.5 s, so keep is false; a
    // time in the future also gives false.
    l.keep = l.stamped && l.entries.error == 0 && now - std::max(l.mtimeNs, l.ctimeNs) > 2'000'000'000LL;
    return l;
}

QStringList FileSystem::subFolders(const QString& folder) const
{
    bool systemRoot = false;
    const QByteArray native = nativeFolderBytes(folder, &systemRoot);
    Entries e = readEntries(native, systemRoot);
    // A folder that cannot be opened raises ErrPathNotFound or ErrPathFileAccess through
    // raiseFolderError.
    if (e.error)
        raiseFolderError(e.error, folder);
    return std::move(e.folders);
}

QStringList FileSystem::files(const QString& folder) const
{
    const QByteArray native = nativeFolder(folder);
    QStringList out;
    // Unlike subFolders, this list is neither sorted nor filtered: names come in readdir order,
    // and links to regular files are included.
    const int err = scanFolder(native, [&](const char* entry, EntryKind kind) {
        if (kind == EntryKind::File)
            out.append(decodeName(QByteArray(entry)));
    });
    if (err)
        raiseFolderError(err, folder);
    return out;
}

} // namespace ql
