// Launching programs without a shell; the fixed program paths found through PATH.
#include "platform/errors.h"
#include "platform/filesystem.h"
#include "platform/launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using ql::Launcher;

namespace {

// A fake program: writes its name, its working folder and each argument, NUL-terminated, into
// the file named by QUELMAR_FAKE_OUT, then creates that name followed by ".done". Shell
// built-ins only: PATH holds nothing but the fake programs.
const char kFakeScript[] =
    "#!/bin/sh\n"
    "out=\"$QUELMAR_FAKE_OUT\"\n"
    "[ -n \"$out\" ] || exit 1\n"
    "printf '%s\\0' \"$0\" \"$PWD\" \"$@\" > \"$out\" && : > \"$out.done\"\n";

// Writes kFakeScript to folder/name with mode 0755, or 0644 when not executable, creating the
// folder first. A failing QVERIFY here returns only from this helper; the failure is still
// recorded and the test is reported as failed.
void makeProgram(const QString& folder, const QString& name, bool executable = true)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kFakeScript);
    f.close();
    // encodeName gives the path in the local 8-bit encoding that chmod expects.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644) == 0);
}

// Sets an environment variable for the life of one test.
class EnvGuard {
public:
    // Records whether the variable was set and its old value before overwriting it. name_ keeps
    // the pointer, so name must outlive the guard; every caller passes a string literal.
    EnvGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
        old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        // Restores the earlier value, or unsets the variable when it had none, so a variable that
        // was set to an empty value is still set afterwards.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Returns the NUL-separated items the fake program wrote, or an empty list if the file cannot be
// opened. Each item ends with a NUL, so split leaves a trailing empty item that is dropped:
// "a\0b\0" gives ["a", "b", ""] and then ["a", "b"].
QList<QByteArray> recorded(const QString& outFile)
{
    QFile f(outFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> items = f.readAll().split('\0');
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// calls counts onLaunch invocations; the other fields keep the arguments of the most recent call.
struct Captured {
    int calls = 0;
    QString program;
    QStringList args;
    QString workingDir;
};

// Installs an onLaunch hook that captures c by reference, so c must outlive every launch made
// through l.
void capture(Launcher& l, Captured& c)
{
    // Each call increments the counter and overwrites the stored program, arguments and folder.
    l.onLaunch = [&c](const QString& program, const QStringList& args, const QString& workingDir) {
        ++c.calls;
        c.program = program;
        c.args = args;
        c.workingDir = workingDir;
    };
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // As the rows show, a Windows-style path maps case-insensitively to the upper-case base name
    // without ".EXE", for known names only. MSINFO32 is recognised in any folder; unknown
    // programs, a second extension, native paths and the empty string give "".
    void fixedKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("media player") << "C:\\WINDOWS\\MPLAYER" << "MPLAYER";
        QTest::newRow("media player 2") << "c:\\Program Files\\Windows Media Player\\MPLAYER2" << "MPLAYER2";
        QTest::newRow("movie player") << "c:\\Program Files\\QuickTime\\MoviePlayer" << "MOVIEPLAYER";
        QTest::newRow("cd player") << "C:\\WINDOWS\\CDPLAYER" << "CDPLAYER";
        QTest::newRow("notepad") << "notepad" << "NOTEPAD";
        QTest::newRow("paint") << "PBRUSH" << "PBRUSH";
        QTest::newRow("write") << "WRITE" << "WRITE";
        QTest::newRow("paint shop pro") << "c:\\Program Files\\Paint Shop Pro 5\\psp" << "PSP";
        QTest::newRow("media player file") << "C:\\WINDOWS\\MPLAYER.EXE" << "MPLAYER";
        QTest::newRow("paint file") << "c:\\Windows\\PBRUSH.EXE" << "PBRUSH";
        QTest::newRow("paint file, other case") << "C:\\Windows\\PBRUSH.EXE" << "PBRUSH";
        QTest::newRow("psp file") << "c:\\Program Files\\Paint Shop Pro 5\\Psp.exe" << "PSP";
        QTest::newRow("movie player file") << "c:\\Program Files\\QuickTime\\MoviePlayer.exe" << "MOVIEPLAYER";
        QTest::newRow("media player 2 file") << "c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE" << "MPLAYER2";
        QTest::newRow("system information anywhere") << "D:\\Some\\Folder\\MSINFO32.EXE" << "MSINFO32";
        QTest::newRow("system information bare") << "MSINFO32.EXE" << "MSINFO32";
        QTest::newRow("other program") << "C:\\WINDOWS\\CALC.EXE" << "";
        QTest::newRow("longer extension") << "C:\\WINDOWS\\MPLAYER.EXE.BAK" << "";
        QTest::newRow("native path") << "/usr/bin/write" << "";
        QTest::newRow("registry path of a tool") << "C:\\usr\\bin\\hardinfo" << "";
        QTest::newRow("empty") << "" << "";
    }

    void fixedKey()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QCOMPARE(Launcher::fixedKey(path), key);
    }

    // Names starting with "-" become non-executable files and names starting with "/" become
    // folders; expected is relative to the temporary folder.
    void resolveFixed_data()
    {
        QTest::addColumn<QStringList>("inFirst");   // programs in the first PATH folder
        QTest::addColumn<QStringList>("inSecond");  // programs in the second
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");      // "1/name", "2/name" or ""
        // For MPLAYER, vlc in the second folder beats smplayer in the first, so the key's
        // candidate order decides before PATH order does.
        QTest::newRow("candidate order beats PATH order")
            << QStringList{"smplayer"} << QStringList{"vlc"} << "MPLAYER" << "2/vlc";
        // When one candidate exists in both folders, the first PATH folder wins.
        QTest::newRow("PATH order for one candidate") << QStringList{"mpv"} << QStringList{"mpv"} << "MPLAYER2" << "1/mpv";
        QTest::newRow("not executable is absent") << QStringList{"-vlc"} << QStringList{} << "CDPLAYER" << "";
        QTest::newRow("not executable skipped") << QStringList{"-vlc"} << QStringList{"totem"} << "MOVIEPLAYER" << "2/totem";
        QTest::newRow("folder is no program") << QStringList{"/gimp"} << QStringList{} << "PSP" << "";
        QTest::newRow("second editor") << QStringList{"krita"} << QStringList{} << "PSP" << "1/krita";
        // Both are in one folder, and mousepad wins over leafpad, so candidate order also decides
        // within a folder.
        QTest::newRow("text editor") << QStringList{"leafpad", "mousepad"} << QStringList{} << "NOTEPAD" << "1/mousepad";
        QTest::newRow("paint") << QStringList{"mtpaint"} << QStringList{"pinta"} << "PBRUSH" << "2/pinta";
        QTest::newRow("word processor") << QStringList{"abiword"} << QStringList{"libreoffice"} << "WRITE" << "2/libreoffice";
        QTest::newRow("system information") << QStringList{"hardinfo2"} << QStringList{} << "MSINFO32" << "1/hardinfo2";
        QTest::newRow("nothing for the key") << QStringList{"vlc"} << QStringList{} << "NOTEPAD" << "";
        QTest::newRow("unknown key") << QStringList{"vlc"} << QStringList{} << "CALC" << "";
    }

    void resolveFixed()
    {
        QFETCH(QStringList, inFirst);
        QFETCH(QStringList, inSecond);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir t;
        const QString one = t.filePath(QStringLiteral("1")), two = t.filePath(QStringLiteral("2"));
        QDir().mkpath(one);
        QDir().mkpath(two);
        // Builds the two PATH folders from the row's name lists, using the "-" and "/" prefixes
        // described above.
        for (auto [folder, names] : {std::pair{one, inFirst}, std::pair{two, inSecond}}) {
            for (const QString& n : names) {
                if (n.startsWith(u'-'))
                    makeProgram(folder, n.mid(1), false);
                else if (n.startsWith(u'/'))
                    QDir().mkpath(folder + n);
                else
                    makeProgram(folder, n);
            }
        }
        // PATH holds exactly the two fixture folders, so no program installed on the machine can
        // be resolved.
        EnvGuard path("PATH", QFile::encodeName(one + u':' + two));
        // An empty expected stays a null QString, which must equal what resolveFixed returns when
        // nothing matches.
        const QString want = expected.isEmpty() ? QString() : t.filePath(expected);
        QCOMPARE(Launcher().resolveFixed(key), want);
    }

    // PATH holds ".", an empty entry and the relative "bin". The current folder contains vlc, a
    // candidate for MPLAYER, yet nothing may be found through those entries.
    void relativePathEntriesAreIgnored()
    {
        QTemporaryDir t;
        makeProgram(t.path(), QStringLiteral("vlc"));
        const QString saved = QDir::currentPath();
        QDir::setCurrent(t.path());
        EnvGuard path("PATH", ".::bin");
        const QString found = Launcher().resolveFixed(QStringLiteral("MPLAYER"));
        // The old working folder is restored before QCOMPARE, because a failing QCOMPARE returns
        // at once and would otherwise leave the folder changed.
        QDir::setCurrent(saved);
        QCOMPARE(found, QString());
    }

    // Only mpv and gimp are installed. A fixed path whose key has an installed program yields its
    // file name as written, with its case kept; every other path yields "".
    void existsFixed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("media player 2") << "c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE" << "MPLAYER2.EXE";
        QTest::newRow("media player") << "C:\\WINDOWS\\MPLAYER.EXE" << "MPLAYER.EXE";
        QTest::newRow("movie player") << "c:\\Program Files\\QuickTime\\MoviePlayer.exe" << "MoviePlayer.exe";
        QTest::newRow("paint shop pro") << "c:\\Program Files\\Paint Shop Pro 5\\Psp.exe" << "Psp.exe";
        QTest::newRow("paint not installed") << "c:\\Windows\\PBRUSH.EXE" << "";
        QTest::newRow("system information not installed") << "C:\\x\\MSINFO32.EXE" << "";
        QTest::newRow("not a fixed program") << "C:\\WINDOWS\\CALC.EXE" << "";
    }

    void existsFixed()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QTemporaryDir t;
        makeProgram(t.path(), QStringLiteral("mpv"));
        makeProgram(t.path(), QStringLiteral("gimp"));
        EnvGuard env("PATH", QFile::encodeName(t.path()));
        QCOMPARE(Launcher().existsFixed(path), expected);
    }

    // The real start: the fake program records what it received.
    void launchPassesHostileNamesAsOneArgument_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("received");
        QTest::newRow("blanks") << "with  some blanks .wav" << "with  some blanks .wav";
        QTest::newRow("quotes") << "it's \"quoted\".wav" << "it's \"quoted\".wav";
        QTest::newRow("semicolon") << "a;touch pwned;b.wav" << "a;touch pwned;b.wav";
        QTest::newRow("command substitution") << "$(touch pwned).wav" << "$(touch pwned).wav";
        QTest::newRow("back quotes") << "`touch pwned`.wav" << "`touch pwned`.wav";
        QTest::newRow("leading dash") << "-rf.wav" << "./-rf.wav";
        QTest::newRow("newline") << "line1\nline2.wav" << "line1\nline2.wav";
        QTest::newRow("glob") << "*.wav" << "*.wav";
        QTest::newRow("everything") << "--x $(touch pwned) 'a' \"b\"; c|d&e>f.wav"
                                   << "./--x $(touch pwned) 'a' \"b\"; c|d&e>f.wav";
    }

    // The fake vlc answers MPLAYER. The work folder holds the named file and other.wav, and the
    // script records $0, $PWD and each argument into out.
    void launchPassesHostileNamesAsOneArgument()
    {
        QFETCH(QString, file);
        QFETCH(QString, received);
        QTemporaryDir t;
        const QString bin = t.filePath(QStringLiteral("bin"));
        const QString work = t.filePath(QStringLiteral("work"));
        makeProgram(bin, QStringLiteral("vlc"));
        QDir().mkpath(work);
        QFile media(work + u'/' + file);
        QVERIFY(media.open(QIODevice::WriteOnly));
        media.close();
        QFile other(work + QStringLiteral("/other.wav"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const QString out = t.filePath(QStringLiteral("argv"));
        EnvGuard path("PATH", QFile::encodeName(bin));
        EnvGuard record("QUELMAR_FAKE_OUT", QFile::encodeName(out));

        // QUELMAR_FAKE_OUT is inherited by the child, which is how the script finds the file to
        // write.
        Launcher().launch(QStringLiteral("C:\\WINDOWS\\MPLAYER"), file, work, 3);
        // The .done marker is created only after the argument file is fully written, so reading it
        // after this wait never sees a partial list.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out + QStringLiteral(".done")), 15000);
        const QList<QByteArray> argv = recorded(out);
        // Three items are $0, $PWD and exactly one argument. A shell split or a glob expansion of
        // "*.wav" into two names would give more.
        QCOMPARE(argv.size(), 3);
        QCOMPARE(QString::fromUtf8(argv[0]), bin + QStringLiteral("/vlc"));
        // $PWD shows that the program ran in the working folder passed to launch.
        QCOMPARE(QString::fromUtf8(argv[1]), work);
        QCOMPARE(QString::fromUtf8(argv[2]), received);
        // The one argument names the file in the working folder, and nothing was interpreted.
        QVERIFY(QFileInfo(work + u'/' + received).isFile());
        // The work folder must still hold only the two files created above; a shell running "touch
        // pwned" there would have added a third entry.
        const QStringList expectedWork = QStringList{file, QStringLiteral("other.wav")};
        QStringList workEntries = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(QSet<QString>(workEntries.begin(), workEntries.end()),
                 QSet<QString>(expectedWork.begin(), expectedWork.end()));
        QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/pwned")));
        QVERIFY(!QFileInfo::exists(t.filePath(QStringLiteral("pwned"))));
    }

    // "@name" stands for the absolute path of that program in the temporary folder. For WRITE,
    // libreoffice gets a leading "--writer" and lowriter does not. An empty file gives no
    // argument. An absolute name is passed unchanged, with no "./", even when a dash follows a
    // slash.
    void launchNativeProgramAndLeadingArguments_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expectProgram");
        QTest::addColumn<QStringList>("expectArgs");
        QTest::newRow("word processor with its switch") << "libreoffice" << "WRITE" << "lettre.wri"
                                                        << "libreoffice" << QStringList{"--writer", "lettre.wri"};
        QTest::newRow("word processor without") << "lowriter" << "WRITE" << "lettre.doc" << "lowriter"
                                                << QStringList{"lettre.doc"};
        QTest::newRow("no file, no argument") << "hardinfo" << "C:\\tools\\MSINFO32.EXE" << "" << "hardinfo"
                                              << QStringList{};
        QTest::newRow("native program") << "tool" << "@tool" << "a b.txt" << "tool" << QStringList{"a b.txt"};
        QTest::newRow("absolute name with dash inside") << "gimp" << "PSP" << "/tmp/-x.bmp" << "gimp"
                                                        << QStringList{"/tmp/-x.bmp"};
    }

    // The hook records the call, so the checks compare the program, arguments and folder it
    // received.
    void launchNativeProgramAndLeadingArguments()
    {
        QFETCH(QString, installed);
        QFETCH(QString, program);
        QFETCH(QString, file);
        QFETCH(QString, expectProgram);
        QFETCH(QStringList, expectArgs);
        QTemporaryDir t;
        makeProgram(t.path(), installed);
        EnvGuard path("PATH", QFile::encodeName(t.path()));
        if (program.startsWith(u'@'))
            program = t.filePath(program.mid(1));
        Launcher l;
        Captured c;
        capture(l, c);
        l.launch(program, file, QStringLiteral("/"), 1);
        QCOMPARE(c.calls, 1);
        QCOMPARE(c.program, t.filePath(expectProgram));
        QCOMPARE(c.args, expectArgs);
        QCOMPARE(c.workingDir, QStringLiteral("/"));
    }

    // Every row must report 53 and never reach the hook. The row "relative program" names gimp
    // even though gimp is on PATH. The "%ff" row percent-decodes to a single 0xFF byte, which is
    // not valid UTF-8.
    void launchFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file");
        QTest::newRow("no player installed") << "C:\\WINDOWS\\MPLAYER" << "a.wav";
        QTest::newRow("no editor installed") << "notepad" << "a.txt";
        QTest::newRow("no word processor installed") << "WRITE" << "a.wri";
        QTest::newRow("missing native program") << "@missing" << "a.txt";
        QTest::newRow("native program not executable") << "@plain" << "a.txt";
        QTest::newRow("native folder") << "@folder" << "a.txt";
        QTest::newRow("relative program") << "gimp" << "a.txt";
        QTest::newRow("program form, not native") << "C:\\usr\\bin\\gimp" << "a.txt";
        QTest::newRow("empty program") << "" << "a.txt";
        QTest::newRow("name not in UTF-8") << "C:\\WINDOWS\\CDPLAYER" << "%ff.cda";
    }

    void launchFailures()
    {
        QFETCH(QString, program);
        QFETCH(QString, file);
        QTemporaryDir t;
        // PATH offers only gimp, a non-executable file named plain, and a folder named folder, so
        // none of the player, editor or word-processor keys can resolve.
        makeProgram(t.path(), QStringLiteral("gimp"));  // an image editor only
        makeProgram(t.path(), QStringLiteral("plain"), false);
        QDir().mkpath(t.filePath(QStringLiteral("folder")));
        EnvGuard path("PATH", QFile::encodeName(t.path()));
        if (program.startsWith(u'@'))
            program = t.filePath(program.mid(1));
        // A leading "%" marks a percent-encoded byte name, which is turned into a QString through
        // FileSystem::decodeName.
        if (file.startsWith(u'%'))
            file = ql::FileSystem::decodeName(QByteArray::fromPercentEncoding(file.toLatin1()));
        Launcher l;
        Captured c;
        capture(l, c);
        // resumeNext runs the call and returns a number, which must be 53 for every row. Zero hook
        // calls shows the failure happened before any launch.
        QCOMPARE(ql::resumeNext([&] { l.launch(program, file, t.path(), 1); }), 53);
        QCOMPARE(c.calls, 0);
    }

    // The working folder does not exist: launch must report 53, and the fake program must never
    // write its file.
    void launchIntoMissingFolderFails()
    {
        QTemporaryDir t;
        makeProgram(t.path(), QStringLiteral("vlc"));
        EnvGuard path("PATH", QFile::encodeName(t.path()));
        EnvGuard record("QUELMAR_FAKE_OUT", QFile::encodeName(t.filePath(QStringLiteral("argv"))));
        QCOMPARE(ql::resumeNext([&] {
                     Launcher().launch(QStringLiteral("C:\\WINDOWS\\MPLAYER"), QStringLiteral("a.wav"),
                                       t.filePath(QStringLiteral("gone")));
                 }),
                 53);
        // Waiting 300 ms gives any child that was started anyway time to write argv before its
        // absence is checked.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(t.filePath(QStringLiteral("argv"))));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
