#pragma once
// The next picture read ahead on a worker thread while the current one is shown. What was read is
// handed out only while the file is still the one that was read, unchanged (same file, size and
// change times), so what a step shows is always the file's content at the moment of the step.
#include "platform/filesystem.h"
#include "platform/pictures.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace ql {

// What tells a file's content apart without reading it.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
    // Of a plain file, by its native name; nothing for anything else or when it cannot be taken.
    static std::optional<FileStamp> of(const FileRef& file);
};

class PicturePrefetch {
public:
    PicturePrefetch() = default;
    // Ends the worker and waits for it: no thread outlives the window.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Reads `file` for a view on the worker, in place of whatever was asked before.
    void request(const FileRef& file, bool anyKind, const ViewRequest& want);
    // The picture read ahead for this file and view while the file is as it was read; nothing
    // otherwise. A read of this same picture under way is waited for (it is further along than a
    // new one); a picture read for another file is dropped. What is handed out stays until the
    // next request, for the full-screen view reads its picture twice.
    std::optional<ViewPicture> take(const FileRef& file, bool anyKind, const ViewRequest& want);
    // Forgets what was asked and read (the list changed).
    void drop();
    // How many times a picture read ahead was handed out.
    int served() const;
    // Tests and bench: waits until nothing is left to read.
    void waitIdle();

private:
    struct Job {
        FileRef file;
        bool anyKind = false;
        ViewRequest want;
        bool operator==(const Job& o) const { return file.native == o.file.native && anyKind == o.anyKind && want == o.want; }
    };
    struct Done {
        Job job;
        FileStamp stamp;
        ViewPicture picture;
    };
    void run();
    static std::optional<Done> read(const Job& job);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<Job> pending_, running_;
    std::optional<Done> done_;
    quint64 generation_ = 0;
    bool stop_ = false;
    int served_ = 0;
    std::thread worker_;
};

} // namespace ql
