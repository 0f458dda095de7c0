#pragma once
// Launches programs without a shell. The fixed program paths of the old platform
// ("C:\WINDOWS\MPLAYER", "notepad", "PBRUSH", "c:\Program Files\Paint Shop Pro 5\psp", ...)
// are mapped onto native programs found on PATH through a table of candidates.
#include <QString>
#include <QStringList>
#include <functional>

namespace ql {

class Launcher {
public:
    struct Candidate {
        QString program;      // name looked up on PATH
        QStringList leading;  // arguments put before the file ("--writer" for a word processor)
    };
    // Key of a fixed program: its bare name upper-cased without ".EXE" ("MPLAYER2", "PSP",
    // "NOTEPAD", "PBRUSH", "WRITE", "MOVIEPLAYER", "CDPLAYER", "MPLAYER", "MSINFO32").
    // Empty when the path names no fixed program.
    static QString fixedKey(const QString& programPath);
    static QList<Candidate> candidates(const QString& key);

    // PATH is read at every call (tests point it at fake programs).
    // The first installed candidate for a fixed key, as an absolute native path ("" if none).
    QString resolveFixed(const QString& key) const;

    // Existence test of a fixed program path: the path's bare name ("MPLAYER2.EXE") when a
    // candidate is installed, "" otherwise. Not a fixed path: "".
    QString existsFixed(const QString& programPath) const;

    // Starts `program` with `file` as its one argument (none when empty) in `workingDir`,
    // without waiting and never through a shell. `program` is a fixed program path or a native
    // executable path. 53 when nothing can be started.
    // windowStyle: 1 normal with focus, 3 maximised with focus (passed on where a program allows).
    void launch(const QString& program, const QString& file, const QString& workingDir, int windowStyle = 1);

    // Test hook: when set, launch calls it instead of starting the process (after resolving).
    std::function<void(const QString& nativeProgram, const QStringList& args, const QString& workingDir)> onLaunch;

private:
    // The first installed candidate and its native path ("" when none is on PATH).
    QString resolveCandidate(const QString& key, Candidate* chosen) const;
};

} // namespace ql
