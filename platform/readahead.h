#pragma once
// Folder listings read ahead by worker threads while a search walks a tree on the user-interface
// thread. The readers take the folders in the order the walk needs them (depth first, sub-folders
// from last to first), so the walk mostly finds its next listing waiting; the walk still decides
// everything: a listing read ahead is used only when the folder's stamp is unchanged since it was
// read (see FileSystem::Listing), otherwise the folder is read again at its turn.
#include "platform/filesystem.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ql {

// Folder listings kept per folder, keyed by its raw native bytes. An entry is trusted only while
// the folder's stamp is unchanged and was already two seconds old when it was read (see
// FileSystem::Listing): a change can then never hide behind an equal stamp. A running search's
// readers hand in the listings they read ahead, which pass the very same test at their turn, so
// a folder always shows its entries of the moment it is opened. Used from the user-interface
// thread; the readers only look up what is kept.
class ListingCache {
public:
    static ListingCache& instance();
    // Both listings of a program-form folder as of now; 76 when it is gone, 75 when it cannot
    // be read. `reread`: read again whatever is kept.
    FileSystem::Entries get(const FileSystem& fs, const QString& folder, bool reread);
    // Its plain files that match a pattern, in list order (kept with the listing: a search
    // reopens a folder after each of its sub-folders).
    QStringList matching(const FileSystem& fs, const QString& folder, const QString& pattern);
    // The sub-folders kept for a folder whose stamp is this one, if any.
    std::optional<QStringList> keptFolders(const QByteArray& folder, qint64 mtimeNs, qint64 ctimeNs) const;
    void clear();

private:
    struct Kept {
        FileSystem::Listing listing;
        QString pattern;
        QStringList matching;
    };
    FileSystem::Entries lookUp(const FileSystem& fs, const QString& folder, bool reread, QByteArray* native);
    mutable std::mutex lock_;  // the map, between the user-interface thread and the readers
    QHash<QByteArray, Kept> map_;
};

class ReadAhead {
public:
    // Reads the tree below `startFolder` (native bytes) from the first folder the caller does not
    // find kept on: kCpuReaders readers at first, more (up to kMaxReaders) while the reads wait
    // on the disk, where parallel reads are what pays.
    ReadAhead(const QByteArray& startFolder, bool systemRoot);
    static constexpr int kCpuReaders = 2;
    static constexpr int kMaxReaders = 16;
    // Ends the readers at once: each finishes at most the folder it is reading.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The one running for the user-interface thread's lists, or null.
    static ReadAhead* active();

    // The listing read ahead for this folder, if any, handed over once (the first call starts
    // the readers). A folder no reader has finished is the caller's to read.
    std::optional<FileSystem::Listing> take(const QByteArray& folder);
    // A folder the caller read itself: its sub-folders are read ahead in its place.
    void readByCaller(const QByteArray& folder, const FileSystem::Listing& listing);
    // Ends the readers now (also done by the destructor).
    void stop();

    // Folders read by the readers so far (kept listings found unchanged are not read again),
    // and the readers started, for the bench and the tests.
    int readCount() const;
    int readerCount() const;
    // A listing read ahead for this folder waits to be taken.
    bool waiting(const QByteArray& folder) const;

    // Listings read ahead and not yet taken, at most: beyond, the readers wait.
    static constexpr int kMaxWaiting = 4096;

private:
    using Key = std::vector<int>;  // the rank of each folder on the way: pre-order of the walk
    void run();
    void startReader();  // with the lock held
    // With the lock held: the sub-folders of a folder just read join the queue.
    void queueChildren(const Key& key, const QByteArray& folder, const QStringList& subFolders);
    void expand(const Key& key, const QByteArray& folder, const FileSystem::Listing& listing);

    const bool systemRoot_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<Key, QByteArray> queue_;           // to read, first the one the walk needs first
    QHash<QByteArray, Key> queued_;             // the same, by folder
    QSet<QByteArray> reading_;                  // being read by a reader
    QSet<QByteArray> abandoned_;                // the same, read meanwhile by the caller
    QHash<QByteArray, FileSystem::Listing> ready_;  // read, not yet taken
    QSet<QPair<quint64, quint64>> seen_;        // folders expanded, by device and inode
    int readCount_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace ql
