/*
 * Reads the next picture ahead on one worker thread and hands it out only while the file's stamp
 * still matches the one taken before the read, after it, and again at `take`. `request` replaces
 * any pending job and bumps a generation counter, so a read finished for an earlier request is
 * thrown away; `drop` does the same without a new job. All state is guarded by one mutex, and one
 * condition variable wakes the worker and the waiting callers alike.
 */
#include "platform/prefetch.h"

#include "platform/errors.h"
#include "platform/services.h"

#include <new>

#include <sys/stat.h>
#include <time.h>

namespace ql {

namespace {

qint64 ns(const struct timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

qint64 nowNs()
{
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return ns(t);
}

// A file changed within a tick of the file system's clock before the read began may change again
// with the same times after it: such a read proves nothing and is not kept. File systems with
// whole-second times (no nanoseconds at all) tick far more coarsely.
bool tooRecent(const FileStamp& s, qint64 readStartNs)
{
    // Both times ending in whole seconds counts as coarse: with latest change at 5.0 s and the
    // read starting at 6.5 s, 5.0 >= 6.5 - 2 means the read is too recent.
    const bool coarse = s.modifiedNs % 1'000'000'000 == 0 && s.changedNs % 1'000'000'000 == 0;
    const qint64 tick = coarse ? 2'000'000'000LL : 20'000'000LL;
    return std::max(s.modifiedNs, s.changedNs) >= readStartNs - tick;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const FileRef& file)
{
    if (file.isEmpty())
        return std::nullopt;
    struct stat st {};
    if (::stat(FileSystem::encodeName(file.native).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

PicturePrefetch::~PicturePrefetch()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so the worker's wait predicate sees it before it is woken.
        stop_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void PicturePrefetch::request(const FileRef& file, bool anyKind, const ViewRequest& want)
{
    {
        const std::lock_guard lock(mutex_);
        ++generation_;
        // A kept result belongs to an earlier request; the bumped generation keeps a read still
        // under way from storing its result.
        done_.reset();
        pending_ = Job{file, anyKind, want};
        // The worker is started on the first request and then lives until destruction.
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
    }
    cv_.notify_all();
}

void PicturePrefetch::drop()
{
    const std::lock_guard lock(mutex_);
    ++generation_;
    pending_.reset();
    done_.reset();
}

int PicturePrefetch::served() const
{
    const std::lock_guard lock(mutex_);
    return served_;
}

void PicturePrefetch::waitIdle()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !pending_ && !running_; });
}

std::optional<ViewPicture> PicturePrefetch::take(const FileRef& file, bool anyKind, const ViewRequest& want)
{
    const Job job{file, anyKind, want};
    std::unique_lock lock(mutex_);
    // Only this same job, queued or being read, is waited for; any other job does not hold the
    // caller.
    cv_.wait(lock, [&] { return !(pending_ && *pending_ == job) && !(running_ && *running_ == job); });
    if (!done_ || !(done_->job == job)) {
        done_.reset();
        return std::nullopt;
    }
    // The stamp is taken again, so a file changed since it was read is reported as nothing.
    // `done_` is copied out and kept, so a second take of the same job is served too.
    const std::optional<FileStamp> now = FileStamp::of(file);
    if (!now || !(*now == done_->stamp)) {
        done_.reset();
        return std::nullopt;
    }
    ++served_;
    return done_->picture;
}

void PicturePrefetch::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        cv_.wait(lock, [&] { return stop_ || pending_; });
        if (stop_)
            return;
        const Job job = *pending_;
        const quint64 generation = generation_;
        pending_.reset();
        running_ = job;
        // Unlocked for the read so that `request`, `take` and `drop` are not held up.
        lock.unlock();
        std::optional<Done> result = read(job);
        lock.lock();
        running_.reset();
        // An unchanged generation means no request or drop came in during the read.
        if (generation == generation_)
            done_ = std::move(result);
        cv_.notify_all();
    }
}

std::optional<PicturePrefetch::Done> PicturePrefetch::read(const Job& job)
{
    const qint64 start = nowNs();
    const std::optional<FileStamp> before = FileStamp::of(job.file);
    if (!before || tooRecent(*before, start))
        return std::nullopt;
    ViewPicture picture;
    try {
        picture = Services::readPictureView(job.file, job.anyKind, job.want);
    } catch (const PlatformError&) {
        return std::nullopt;  // the step reads it again and reports as it always does
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A file changed while it was read is read again by the step.
    const std::optional<FileStamp> after = FileStamp::of(job.file);
    // Size and change times differ after a write during the read, so that picture is not kept.
    if (!after || !(*after == *before))
        return std::nullopt;
    return Done{job, *before, std::move(picture)};
}

} // namespace ql
