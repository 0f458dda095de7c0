#pragma once
// A program object on temporary drives, with a message recorder and fake programs on PATH.
#include "dialog/Form2.h"
#include "platform/msgbox.h"
#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace qltest {

// Fake programs in a folder put first on PATH: each records its arguments, one call a line,
// every argument percent-encoded and the arguments separated by blanks, into <bin>/<name>.log.
class FakePrograms {
public:
    FakePrograms();
    ~FakePrograms();
    // Installs a fake program of that name (e.g. "vlc", "gedit", "kolourpaint", "gimp").
    void install(const QString& name);
    // Arguments of each call of that program, in order.
    QList<QStringList> calls(const QString& name) const;
    QString binDir() const { return dir_.path(); }
    // Only the fake folder on PATH: no real program is found (the fakes name their tools by
    // full path).
    void isolate();

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

class TestProgram {
public:
    // Drive C: maps onto <root>/c; `extraDrives` further letters D:, E: onto <root>/d, ...
    // `realMessageBoxes`: the program's own message boxes instead of the recorder (msgs() is
    // then not to be used).
    explicit TestProgram(int extraDrives = 0, bool withPubm = true, bool realMessageBoxes = false);
    ~TestProgram();

    QString root() const { return dir_.path(); }
    // Native path of a program-form path under the test drives ("C:\data\a.txt").
    QString native(const QString& programPath) const;
    // Creates a file (and its folders) at a program-form path.
    void write(const QString& programPath, const QByteArray& bytes = "x") const;
    void mkdir(const QString& programPath) const;

    // The program folder: C:\app (holds pubm.bmp when asked).
    static QString appFolder() { return QStringLiteral("C:\\app"); }

    ql::Program& program() { return *program_; }
    ql::Services& sys() { return program_->sys; }
    ql::MessageRecorder& msgs() { return *msgs_; }
    // Starts the program (Form_Load, show, first activation).
    ql::Form1& start();
    ql::Form1& f1() { return program_->form1(); }
    ql::Form2& f2() { return program_->form2(); }

    // Points the dialog and the viewer at a folder as the user would (double click in the
    // folder list, then the dialog's close).
    void browse(const QString& folder);

    FakePrograms fakes;
    int ends = 0;

private:
    QTemporaryDir dir_;
    ql::MessageRecorder* msgs_ = nullptr;
    std::unique_ptr<ql::Program> program_;
};

// What a launched program is handed for an entry of the working folder: its bare name, with
// "./" before a name that would read as an option.
QString launchArg(const QString& name);

// The text of the last message box shown ("" when none).
QString lastMessage(const ql::MessageRecorder& r);

// Compares a recorded message box with its text, style and title.
void compareBox(const ql::MessageRecorder::Box& b, const QString& text, int style, const QString& title);

// Index of a name in the file list (-1 when it is not listed).
int indexOf(const ql::FileListBox& list, const QString& name);

// The viewer started and pointed at `folder`, with the counters as the dialog's close leaves
// them (total = entries, index 0, remaining = total) and no real tick in the way: the tests
// fire the ticks themselves.
ql::Form1& startForTicks(TestProgram& tp, const QString& folder);

// Native names that read as paths, drives or options in the program's own form, each with the
// file that such a reading reaches instead: a name taken from a list must reach its own entry.
struct AwkwardName {
    QByteArray label;
    QByteArray name;   // native bytes of the entry
    QByteArray decoy;  // where a path reading lands, relative to the entry's folder ("" none)
};
// Every awkward name with `ext` (".txt", ".bmp") appended to the name and its decoy.
QList<AwkwardName> awkwardNames(const QByteArray& ext);
// Test data: the columns "name" and "decoy" (QByteArray), one row for each awkward name.
void awkwardNameRows(const QByteArray& ext);
// Creates the entry in the native folder with `entryBytes`, and its decoy with `decoyBytes`.
void plantAwkward(const QString& nativeFolder, const AwkwardName& a, const QByteArray& entryBytes,
                  const QByteArray& decoyBytes);
// Calls f(name, path, status) for each entry of a native folder, links not followed ("." and ".."
// and entries that vanish meanwhile left out).
void forEachEntry(const QByteArray& folder,
                  const std::function<void(const QByteArray& name, const QByteArray& path, const struct stat& st)>& f);
// Removes what a native folder holds, names that are not UTF-8 included (QTemporaryDir cannot
// name those), and leaves the folder empty.
void removeTree(const QByteArray& folder);
// Bytes of a file by its native path bytes ("<missing>" when it cannot be read).
QByteArray nativeContents(const QByteArray& nativePath);

} // namespace qltest
