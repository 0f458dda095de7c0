#include "platform/readahead.h"

#include "platform/lists.h"

#include <atomic>
#include <sys/resource.h>
#include <unistd.h>
#include <ctime>
#include <system_error>
#include <chrono>

namespace ql {

namespace {
std::atomic<ReadAhead*> current{nullptr};

qint64 threadCpuNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

QByteArray childOf(const QByteArray& folder, const QString& name)
{
    const QByteArray n = FileSystem::encodeName(name);
    return folder.endsWith('/') ? folder + n : folder + '/' + n;
}
} // namespace

// ------------------------------------------------------------------------------------------------
// The listings kept

ListingCache& ListingCache::instance()
{
    static ListingCache c;
    return c;
}

void ListingCache::clear()
{
    const std::lock_guard<std::mutex> g(lock_);
    map_.clear();
}

std::optional<QStringList> ListingCache::keptFolders(const QByteArray& folder, qint64 mtimeNs, qint64 ctimeNs) const
{
    const std::lock_guard<std::mutex> g(lock_);
    auto it = map_.constFind(folder);
    if (it == map_.constEnd() || it->listing.mtimeNs != mtimeNs || it->listing.ctimeNs != ctimeNs)
        return std::nullopt;
    return it->listing.entries.folders;
}

FileSystem::Entries ListingCache::get(const FileSystem& fs, const QString& folder, bool reread)
{
    return lookUp(fs, folder, reread, nullptr);
}

FileSystem::Entries ListingCache::lookUp(const FileSystem& fs, const QString& folder, bool reread, QByteArray* nativeOut)
{
    bool systemRoot = false;
    const QByteArray native = fs.nativeFolderBytes(folder, &systemRoot);
    if (nativeOut)
        *nativeOut = native;
    qint64 m = 0, c = 0;
    const bool stamped = FileSystem::folderStamp(native, m, c);
    if (!reread && stamped) {
        const std::lock_guard<std::mutex> g(lock_);
        auto it = map_.constFind(native);
        if (it != map_.constEnd() && it->listing.mtimeNs == m && it->listing.ctimeNs == c)
            return it->listing.entries;
    }
    std::optional<FileSystem::Listing> got;
    ReadAhead* ahead = reread ? nullptr : ReadAhead::active();
    if (ahead) {
        got = ahead->take(native);
        // Read before its turn and unchanged since: that is the folder now.
        if (got && !(stamped && got->keep && got->mtimeNs == m && got->ctimeNs == c))
            got.reset();
    }
    if (!got) {
        got = FileSystem::readListing(native, systemRoot);
        if (ahead)
            ahead->readByCaller(native, *got);
    }
    const std::lock_guard<std::mutex> g(lock_);
    if (got->entries.error) {
        map_.remove(native);
        FileSystem::raiseListingError(got->entries.error, folder);
    }
    if (got->keep) {
        if (map_.size() > 20000)
            map_.clear();
        map_.insert(native, Kept{*got, {}, {}});
    } else {
        map_.remove(native);
    }
    return got->entries;
}

QStringList ListingCache::matching(const FileSystem& fs, const QString& folder, const QString& pattern)
{
    QByteArray native;
    const FileSystem::Entries e = lookUp(fs, folder, false, &native);
    if (pattern == QLatin1String("*.*"))
        return e.files;
    {
        const std::lock_guard<std::mutex> g(lock_);
        auto it = map_.constFind(native);
        if (it != map_.constEnd() && it->pattern == pattern && it->listing.entries.files == e.files)
            return it->matching;
    }
    QStringList shown;
    for (const QString& n : e.files)
        if (FileListBox::matches(n, pattern))
            shown.append(n);
    const std::lock_guard<std::mutex> g(lock_);
    auto it = map_.find(native);
    if (it != map_.end() && it->listing.entries.files == e.files) {
        it->pattern = pattern;
        it->matching = shown;
    }
    return shown;
}

// ------------------------------------------------------------------------------------------------
// Reading ahead

ReadAhead::ReadAhead(const QByteArray& startFolder, bool systemRoot) : systemRoot_(systemRoot)
{
    const std::lock_guard<std::mutex> g(lock_);
    queue_.emplace(Key{}, startFolder);
    queued_.insert(startFolder, Key{});
    threads_.reserve(kMaxReaders);
    current.store(this);
}

void ReadAhead::startReader()
{
    if (stopping_ || int(threads_.size()) >= kMaxReaders)
        return;
    // Without another thread the search reads with the ones it has (or alone).
    try {
        threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
    }
}

ReadAhead::~ReadAhead()
{
    stop();
}

ReadAhead* ReadAhead::active()
{
    return current.load();
}

void ReadAhead::stop()
{
    ReadAhead* self = this;
    current.compare_exchange_strong(self, nullptr);
    {
        const std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

int ReadAhead::readCount() const
{
    const std::lock_guard<std::mutex> g(lock_);
    return readCount_;
}

bool ReadAhead::waiting(const QByteArray& folder) const
{
    const std::lock_guard<std::mutex> g(lock_);
    return ready_.contains(folder);
}

int ReadAhead::readerCount() const
{
    const std::lock_guard<std::mutex> g(lock_);
    return int(threads_.size());
}

void ReadAhead::queueChildren(const Key& key, const QByteArray& folder, const QStringList& subFolders)
{
    // The walk takes the sub-folders from the last to the first.
    const int n = int(subFolders.size());
    for (int i = 0; i < n; ++i) {
        const QByteArray child = childOf(folder, subFolders.at(i));
        if (queued_.contains(child) || reading_.contains(child) || ready_.contains(child))
            continue;
        Key k = key;
        k.push_back(n - 1 - i);
        queued_.insert(child, k);
        queue_.emplace(std::move(k), child);
    }
}

void ReadAhead::expand(const Key& key, const QByteArray& folder, const FileSystem::Listing& listing)
{
    // A folder met again (a bind mount of an ancestor) is not walked into twice.
    const bool fresh = !listing.stamped || !seen_.contains({listing.device, listing.inode});
    if (listing.stamped)
        seen_.insert({listing.device, listing.inode});
    if (fresh && listing.entries.error == 0)
        queueChildren(key, folder, listing.entries.folders);
}

void ReadAhead::run()
{
    // The descent on the user-interface thread comes first: a reader takes what it leaves.
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 10);
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        changed_.wait(g, [this] { return stopping_ || (!queue_.empty() && ready_.size() < kMaxWaiting); });
        if (stopping_)
            return;
        auto first = queue_.begin();
        const Key key = first->first;
        const QByteArray folder = first->second;
        queue_.erase(first);
        queued_.remove(folder);
        reading_.insert(folder);
        g.unlock();

        // A folder kept unchanged is not read again: its kept sub-folders lead on.
        qint64 m = 0, c = 0;
        std::optional<QStringList> kept;
        if (FileSystem::folderStamp(folder, m, c))
            kept = ListingCache::instance().keptFolders(folder, m, c);
        if (kept) {
            g.lock();
            reading_.remove(folder);
            queueChildren(key, folder, *kept);
            changed_.notify_all();
            continue;
        }
        const qint64 cpuBefore = threadCpuNs();
        const auto wallBefore = std::chrono::steady_clock::now();
        FileSystem::Listing l = FileSystem::readListing(folder, systemRoot_ && key.empty());
        const qint64 wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallBefore).count();
        // Most of the read spent waiting, not working: the disk answers, and more readers
        // keep more of its requests in flight.
        const bool waitedOnDisk = wall - (threadCpuNs() - cpuBefore) > 1'000'000;

        g.lock();
        if (waitedOnDisk && !queue_.empty())
            startReader();
        reading_.remove(folder);
        ++readCount_;
        expand(key, folder, l);
        if (!abandoned_.remove(folder))
            ready_.insert(folder, std::move(l));
        changed_.notify_all();
    }
}

std::optional<FileSystem::Listing> ReadAhead::take(const QByteArray& folder)
{
    std::unique_lock<std::mutex> g(lock_);
    // The readers start at the first folder the descent does not find kept: a tree whose
    // listings are all kept is searched without them.
    if (threads_.empty())
        for (int i = 0; i < kCpuReaders; ++i)
            startReader();
    // A reader is on it: the caller reads it itself rather than wait for a reader the system
    // may have put aside (on a disk both wait for the same blocks anyway). The reader's copy
    // is dropped when it comes.
    if (reading_.contains(folder)) {
        abandoned_.insert(folder);
        return std::nullopt;
    }
    auto it = ready_.find(folder);
    if (it == ready_.end())
        return std::nullopt;
    FileSystem::Listing l = std::move(it.value());
    ready_.erase(it);
    if (ready_.size() == kMaxWaiting - 1)
        changed_.notify_all();
    return l;
}

void ReadAhead::readByCaller(const QByteArray& folder, const FileSystem::Listing& listing)
{
    std::unique_lock<std::mutex> g(lock_);
    auto it = queued_.find(folder);
    if (it == queued_.end())
        return;
    const Key key = it.value();
    queued_.erase(it);
    queue_.erase(key);
    expand(key, folder, listing);
    g.unlock();
    changed_.notify_all();
}

} // namespace ql
