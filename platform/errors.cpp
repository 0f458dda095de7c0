#include "platform/errors.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace ql {

PlatformError::PlatformError(int number, QString detail)
    : number_(number), detail_(std::move(detail))
{
    what_ = "error " + std::to_string(number_);
    if (!detail_.isEmpty())
        what_ += ": " + detail_.toStdString();
}

void raise(int number, const QString& detail)
{
    throw PlatformError(number, detail);
}

// ---- the end of the process in the sanitizer build
//
// Qt's own threads (the window system's event reader, the global thread pool's workers that large
// fills and conversions use) are detached: when the application object goes, Qt waits for each to
// finish its work, not for the thread itself to be gone. The leak checker of the sanitizer build
// runs among the exit handlers, stops every thread and reads its stack and thread-local blocks; on
// a busy machine a thread still on its way out then crashed it. So that build's exit waits, a
// little at most, until the process is down to its one thread. (This file is linked into every
// binary of the program, since everything raises its errors here.)
#if defined(__SANITIZE_ADDRESS__)
namespace {

int threadsOfProcess()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 1;
}

void awaitOtherThreads()
{
    for (int waited = 0; waited < 2000 && threadsOfProcess() > 1; waited += 5)
        ::usleep(5000);
}

void waitForThreadsAtExit()
{
    // Registered once the application exists, so it runs before the leak check, which was
    // registered first.
    std::atexit(awaitOtherThreads);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(waitForThreadsAtExit)
#endif

} // namespace ql
