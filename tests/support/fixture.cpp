/*
 * Fixtures for the program's tests. FakePrograms puts a temporary folder of logging shell scripts
 * first on PATH and reads their logs back. TestProgram builds drive folders, an optional pubm.bmp,
 * and either a message recorder or real boxes, makes a Program over them, and removes it all with
 * removeTree. Free helpers make awkward native names with their decoys, write and read files by
 * raw path bytes, and walk folders without following links, so that names which are not UTF-8 can
 * be created and removed.
 */
#include "support/fixture.h"

#include "platform/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qltest {

FakePrograms::FakePrograms() : oldPath_(qgetenv("PATH"))
{
    // The fakes come first so they shadow real programs of the same name; the destructor restores
    // the saved PATH.
    qputenv("PATH", dir_.path().toLocal8Bit() + ':' + oldPath_);
}

FakePrograms::~FakePrograms()
{
    qputenv("PATH", oldPath_);
}

void FakePrograms::isolate()
{
    // No real program folder stays searched. The destructor still puts back oldPath_, so the
    // isolation lasts only as long as this object.
    qputenv("PATH", dir_.path().toLocal8Bit() + ":/usr/bin/.quelmar-none");
}

void FakePrograms::install(const QString& name)
{
    const QString path = dir_.path() + QLatin1Char('/') + name;
    QFile f(path);
    // On failure QVERIFY returns from install, and no script is written.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each argument percent-encoded so blanks, quotes and newlines survive; one call a line,
    // starting with "call" so that a call without arguments shows too. The tools are named by
    // their full paths: an isolated PATH holds nothing but the fakes.
    f.write("#!/bin/sh\n"
            "log=\"$0.log\"\n"
            "line=\"call\"\n"
            "for a in \"$@\"; do\n"
            "  enc=$(printf '%s' \"$a\" | /usr/bin/od -An -v -tx1 | /usr/bin/tr -d ' \\n' | /usr/bin/sed 's/\\(..\\)/%\\1/g')\n"
            "  line=\"$line $enc\"\n"
            "done\n"
            "printf '%s\\n' \"$line\" >> \"$log\"\n");
    f.close();
    // Executable by everyone, so the program's launcher can run the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
}

QList<QStringList> FakePrograms::calls(const QString& name) const
{
    QList<QStringList> out;
    QFile f(dir_.path() + QLatin1Char('/') + name + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each non-empty line is one call, and the leading "call" token is skipped by starting at
    // index 1. A call with no arguments logs "call" and gives an empty list. A single empty
    // argument logs "call " and splits into ["call", ""], which gives one empty string.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList args;
        const QList<QByteArray> parts = line.split(' ');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray& enc = parts.at(i);
            // An empty token is an empty argument, so it becomes QString() without decoding.
            args.append(enc.isEmpty() ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(enc)));
        }
        out.append(args);
    }
    return out;
}

TestProgram::TestProgram(int extraDrives, bool withPubm, bool realMessageBoxes)
{
    QList<ql::DriveInfo> drives;
    QDir(dir_.path()).mkpath(QStringLiteral("c/app"));
    // C: has no volume label; each extra drive is labelled VOL followed by its letter.
    drives.append({QLatin1Char('C'), dir_.path() + QStringLiteral("/c"), QString()});
    for (int i = 0; i < extraDrives; ++i) {
        // Letters run from D upwards, each onto a folder named by the lower-case letter: two extra
        // drives give d and e.
        const QChar letter(char('D' + i));
        const QString folder = dir_.path() + QLatin1Char('/') + QChar(letter).toLower();
        QDir(dir_.path()).mkpath(QChar(letter).toLower());
        drives.append({letter, folder, QStringLiteral("VOL%1").arg(letter)});
    }
    if (withPubm) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(30, 90, 200));
        ql::Pictures::saveBmp(img, dir_.path() + QStringLiteral("/c/app/pubm.bmp"));
    }
    // Cleared before the Program is made, so no cached listing from an earlier fixture carries
    // over.
    ql::DirListBox::clearCache();
    std::unique_ptr<ql::MessageBoxes> msgs;
    if (realMessageBoxes) {
        msgs = std::make_unique<ql::QtMessageBoxes>();
    } else {
        auto recorder = std::make_unique<ql::MessageRecorder>();
        // A raw pointer is kept before ownership moves into Services. It stays null with real
        // boxes, so msgs() must not be called in that case.
        msgs_ = recorder.get();
        msgs = std::move(recorder);
    }
    auto services = std::make_unique<ql::Services>(ql::FileSystem(drives), std::move(msgs));
    program_ = std::make_unique<ql::Program>(std::move(services), dir_.path() + QStringLiteral("/c/app"));
    // The lambda captures this, so the Program must not outlive the fixture; the destructor resets
    // it first.
    program_->onEnd = [this] { ++ends; };
}

TestProgram::~TestProgram()
{
    // The Program goes first so it holds nothing in the folders. removeTree then deletes names
    // that are not UTF-8, which QTemporaryDir cannot name, and leaves the root empty for
    // QTemporaryDir to remove.
    program_.reset();
    removeTree(QFile::encodeName(dir_.path()));
}

QString TestProgram::native(const QString& programPath) const
{
    return program_->sys.fs.toNative(programPath);
}

void TestProgram::write(const QString& programPath, const QByteArray& bytes) const
{
    const QString n = native(programPath);
    // Parent folders are made first, so a nested program path works.
    QDir().mkpath(QFileInfo(n).path());
    QFile f(n);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture %s", qPrintable(n));
    f.write(bytes);
}

void TestProgram::mkdir(const QString& programPath) const
{
    QDir().mkpath(native(programPath));
}

ql::Form1& TestProgram::start()
{
    program_->start();
    return program_->form1();
}

void TestProgram::browse(const QString& folder)
{
    ql::Form2& d = program_->form2();
    // The dialog's folder list and the viewer's file list both get the folder before activation
    // reads it.
    d.répertoire1.setPath(folder);
    d.viewer().Fichier1.setPath(folder);
    d.viewer().Form_Activate();
}

QString launchArg(const QString& name)
{
    // "-n.txt" becomes "./-n.txt", while "a.txt" stays as it is.
    return name.startsWith(u'-') ? QStringLiteral("./") + name : name;
}

QString lastMessage(const ql::MessageRecorder& r)
{
    return r.boxes.isEmpty() ? QString() : r.boxes.last().text;
}

void compareBox(const ql::MessageRecorder::Box& b, const QString& text, int style, const QString& title)
{
    QCOMPARE(b.text, text);
    QCOMPARE(b.style, style);
    QCOMPARE(b.title, title);
}

int indexOf(const ql::FileListBox& list, const QString& name)
{
    // Linear search that returns the first match.
    for (int i = 0; i < list.listCount(); ++i) {
        if (list.list(i) == name)
            return i;
    }
    return -1;
}

ql::Form1& startForTicks(TestProgram& tp, const QString& folder)
{
    ql::Form1& f = tp.start();
    tp.browse(folder);
    tp.f2().Text2.setText(QStringLiteral("0"));
    f.Timer1.setInterval(0);
    f.Text3.setText(QString::number(f.Fichier1.listCount()));
    f.Text4.setText(QStringLiteral("0"));
    f.lblCount.setText(QString::number(f.Fichier1.listCount()));
    return f;
}

QList<AwkwardName> awkwardNames(const QByteArray& ext)
{
    // Each entry is a label, the entry's native bytes, and the path a path reading reaches
    // relative to its folder. With ".txt", "x\..\..\b" becomes the entry "x\..\..\b.txt" with the
    // decoy "../b.txt".
    const QList<AwkwardName> stems = {
        {"backslash", "a\\b", "a/b"},
        {"drive and colon", "c:y", "y"},
        {"unknown drive", "q:w", ""},
        {"back out of the folder", "x\\..\\..\\b", "../b"},
        {"leading dash", "-n", ""},
        {"not UTF-8", "caf\xe9", "caf\xef\xbf\xbd"},
    };
    QList<AwkwardName> out;
    for (const AwkwardName& s : stems)
        out.append({s.label, s.name + ext, s.decoy.isEmpty() ? QByteArray() : s.decoy + ext});
    return out;
}

void awkwardNameRows(const QByteArray& ext)
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("decoy");
    for (const AwkwardName& a : awkwardNames(ext))
        QTest::newRow(a.label.constData()) << a.name << a.decoy;
}

namespace {

void writeNative(const QByteArray& path, const QByteArray& bytes)
{
    // open() on the raw bytes creates the name exactly, even when it is not UTF-8. O_TRUNC
    // replaces earlier contents, and a short write is fatal.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
        qFatal("cannot write fixture %s", path.constData());
    ::close(fd);
}

} // namespace

void plantAwkward(const QString& nativeFolder, const AwkwardName& a, const QByteArray& entryBytes,
                  const QByteArray& decoyBytes)
{
    const QByteArray folder = ql::FileSystem::encodeName(nativeFolder) + '/';
    writeNative(folder + a.name, entryBytes);
    if (a.decoy.isEmpty())
        return;
    const QByteArray decoy = folder + a.decoy;
    // The decoy may sit above the entry's folder ("../b") or in a subfolder ("a/b"), so its folder
    // is made first.
    QDir().mkpath(QFileInfo(QString::fromUtf8(decoy)).path());
    writeNative(decoy, decoyBytes);
}

void forEachEntry(const QByteArray& folder,
                  const std::function<void(const QByteArray& name, const QByteArray& path, const struct stat& st)>& f)
{
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st;
        // lstat reports a link as itself rather than its target. An entry that vanishes between
        // readdir and lstat is skipped.
        if (::lstat(path.constData(), &st) == 0)
            f(name, path, st);
    }
    ::closedir(d);
}

void removeTree(const QByteArray& folder)
{
    forEachEntry(folder, [](const QByteArray&, const QByteArray& path, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            ::chmod(path.constData(), 0700);
            removeTree(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    });
}

QByteArray nativeContents(const QByteArray& nativePath)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<missing>");
    QByteArray out;
    char buf[4096];
    ssize_t n;
    // Reads until end of file; on a read error, the bytes read so far are returned.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

} // namespace qltest
