#pragma once
// The process's peak resident memory, read from /proc: what a test or a benchmark compares to show
// that an operation does not grow the memory with the size of what it handles.
#include <QByteArray>
#include <QFile>

namespace qltest {

// Peak resident memory since the start or the last reset, in KiB; -1 when it cannot be read.
inline qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Makes the peak the present use; false when the system does not allow it.
inline bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace qltest
