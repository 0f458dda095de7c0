#pragma once
// Drives and files in the program's own path form: a drive letter, a colon and backslashes
// ("C:\home\alice\Images\chat.bmp"). C: is the native root; further letters, from D:, are the
// removable or mounted volumes in mount order. Every failure carries its old error number.
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class TestFileSystem;

namespace ql {

// One mask against a whole name: '*' any run, '?' one character, letter case ignored ('[' and
// ']' are ordinary letters). At worst name × mask steps, whatever the number of '*'.
bool matchWildcard(QStringView name, QStringView mask);
// Whether a name holds a wildcard ('*' or '?'), so that it names a pattern rather than one file.
bool hasWildcard(QStringView s);

// One file the program acts on, by its native path: a name in the program's path form resolved
// against the working folder (FileSystem::ref), or one entry of a folder taken literally
// (FileSystem::entry). An empty path names nothing.
struct FileRef {
    QString native;  // bytes that are not UTF-8 as U+DC80..U+DCFF, like every native name
    bool isEmpty() const { return native.isEmpty(); }
};

// Receives the bytes of a file being written, chunk by chunk.
using ChunkWriter = std::function<void(const char* data, qsizetype size)>;

// Replaces the file at a native path with what `fill` hands to its writer. The bytes go to a
// temporary file in the same folder, renamed over the name only when every byte was written, so
// a failed write leaves what was there untouched. The name itself is replaced: a link there is
// replaced, never written through. An existing file keeps its owner and permissions; a read-only
// one, a folder or a device is refused. `fault` (tests) runs once the temporary file exists; a
// throw from it simulates a failing write. 76 folder missing, 75 refused or failed write.
void replaceFile(const QString& nativePath, const std::function<void(const ChunkWriter&)>& fill,
                 const std::function<void(const QString& tempNativePath)>& fault = {});

struct DriveInfo {
    QChar letter;        // upper case, 'C' ..
    QString nativeRoot;  // native folder the drive's root maps onto ("/" for C: on the real system)
    QString label;       // volume label shown in the drive list ("" for none)
};

class FileSystem {
public:
    // Drives as given (tests map them onto temporary folders). The current drive is the first.
    explicit FileSystem(QList<DriveInfo> drives);
    // The real machine's drives: C: = "/", then mounted removable volumes.
    static FileSystem system();

    QList<DriveInfo> drives() const { return drives_; }
    // Text shown by a drive list for a drive: "c: [label]" or "c:" when there is no label.
    static QString driveText(const DriveInfo& d);

    // Current drive (upper-case letter) and the current folder of a drive ("C:\home\alice").
    QChar currentDrive() const { return current_; }
    QString curDir(QChar drive = QChar()) const;  // drive 0 = current drive

    // Makes the drive named by the first letter of `drive` current.
    // 68: no such drive; 71: its volume is absent; 5: access to it is refused.
    void chDrive(const QString& drive);
    // Sets the current folder of the drive named in `path` (the current drive when the path has
    // none). It does not change the current drive. 76 when the folder does not exist.
    void chDir(const QString& path);

    // Absolute program-form path of a (possibly relative) name.
    QString absolute(const QString& name) const;
    // Native path of a program-form name, resolved against the current folder of the current
    // drive. 68 for an unknown drive letter.
    QString toNative(const QString& name) const;
    // Program-form path of a native path ("" when no drive holds it).
    QString fromNative(const QString& nativePath) const;

    // The file a program-form name names, resolved against the current folder of the current
    // drive ("" names nothing). 68 for an unknown drive letter.
    FileRef ref(const QString& name) const;
    // One entry of a folder, named literally: a name taken from a list is never re-parsed as a
    // path ('\', ':' and "..\" are letters of it). An empty name names nothing; "." and "..", or a
    // name holding '/' or NUL, are no entry of the folder: 53.
    FileRef entry(const QString& folder, const QString& name) const;
    // The same for a folder already in native form, for a name known to be one of its entries.
    static FileRef entryOf(const QString& nativeFolder, const QString& name)
    {
        return {(nativeFolder.endsWith(u'/') ? nativeFolder : nativeFolder + u'/') + name};
    }
    // Whether something sits at the file's name that a save would replace: a file, or a link,
    // even a dangling one (a folder does not count).
    bool occupied(const FileRef& file) const;

    // Existence test: the bare name of the first plain, non-hidden file that matches the pattern
    // (the pattern's last component may hold * and ?), or "" when none does. Never throws for a
    // missing folder: answers "".
    QString dir(const QString& pattern) const;
    // Length in bytes. 53 when the file does not exist.
    qint64 fileLen(const QString& name) const;
    qint64 fileLen(const FileRef& file) const;
    // Deletes exactly the named file: no wildcard is expanded. 53 missing, 75 refused.
    void kill(const QString& name);
    void kill(const FileRef& file);
    // Reads the whole file. 53 missing, 75 unreadable. `maxBytes` >= 0: a larger file fails
    // with 7 before anything is read.
    QByteArray readAll(const QString& name, qint64 maxBytes = -1) const;
    QByteArray readAll(const FileRef& file, qint64 maxBytes = -1) const;
    // The file a typed name would write: 52 for an empty name or one with wildcards, 75 for a
    // drive's root.
    FileRef writeTarget(const QString& name) const;
    // Writes the file through replaceFile: a link at the name is replaced, never written through.
    // 76 folder missing, 75 refused / failed write, 52 bad name (wildcards in a typed name).
    void writeFile(const QString& name, const QByteArray& data);
    void writeFile(const FileRef& file, const QByteArray& data);

    // Test hook: when set, writeFile calls it after the temporary file was created and before
    // the data is written; a throw from it simulates a failing write.
    std::function<void(const QString& tempNativePath)> writeFault;

    // Folder listings for the list controls (program-form folder path):
    // sub-folder names (not hidden, virtual file systems of C: left out), unsorted.
    QStringList subFolders(const QString& folder) const;
    // plain-file names (not hidden, regular files only), unsorted. 76 when the folder is gone,
    // 75 when it cannot be read.
    QStringList files(const QString& folder) const;

    // Both listings of a folder read in one pass over its entries, sorted as the lists show
    // them (case-insensitively, then by exact spelling). Safe from any thread.
    struct Entries {
        QStringList folders;  // sub-folders: not hidden, virtual file systems mounted there left out
        QStringList files;    // plain files: not hidden, regular files and links to them
        int error = 0;        // 0, or the errno of opening the folder
    };
    // A folder's entries with its stamp (modification and change times, taken before the read).
    // `keep` tells that the stamp was already two seconds old when the entries were read: a change
    // made later can then never hide behind an equal stamp, even on a coarse-grained file system.
    struct Listing {
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool stamped = false;
        bool keep = false;
        quint64 device = 0, inode = 0;  // when stamped
        Entries entries;
    };
    // `systemRoot`: the folder is the root of the native tree (proc and sys are not folders there).
    static Entries readEntries(const QByteArray& nativeFolder, bool systemRoot);
    static Listing readListing(const QByteArray& nativeFolder, bool systemRoot);
    // The folder's stamp now; false when it cannot be examined.
    static bool folderStamp(const QByteArray& nativeFolder, qint64& mtimeNs, qint64& ctimeNs);
    // Raw native bytes of a program-form folder, and whether it is the system's root.
    QByteArray nativeFolderBytes(const QString& folder, bool* systemRoot = nullptr) const;
    // The error of a failed listing: 76 when the folder is gone, 75 when it cannot be read.
    [[noreturn]] static void raiseListingError(int err, const QString& folder);

    // Native names hold any byte but '/' and NUL. Bytes that are not UTF-8 are kept as the
    // characters U+DC80..U+DCFF, so that a listed name opens and deletes the very same file.
    static QString decodeName(const QByteArray& nativeName);
    static QByteArray encodeName(const QString& nativeName);

private:
    friend class ::TestFileSystem;
    struct Resolved {
        const DriveInfo* drive = nullptr;
        QStringList parts;  // components below the drive root, no "." or ".."
    };
    Resolved resolve(const QString& name) const;  // 68 for an unknown drive
    static QString nativeOf(const DriveInfo& d, const QStringList& parts);
    QByteArray nativeFolder(const QString& folder, const DriveInfo** drive = nullptr) const;
    // Removable or mounted volumes (D: on) of a mount table in the /proc/self/mounts format.
    static QList<DriveInfo> drivesFromMountTable(const QByteArray& table);

    const DriveInfo* findDrive(QChar letter) const;
    QList<DriveInfo> drives_;
    // The last full path resolved ("C:\a\b", drive and root given), which depends on the drives
    // alone: a folder change resolves the same path several times over (the lists, the working
    // folder). Used from the user-interface thread only, like every member that is not static.
    mutable QString lastName_;
    mutable QStringList lastParts_;
    QChar current_;
    QMap<QChar, QString> curDirs_;  // per drive: folder relative to the root, with '\' separators, no leading '\'
};

} // namespace ql
