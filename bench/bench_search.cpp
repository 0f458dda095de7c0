// The search of a large folder tree through the dialog's controls, as a user's click runs it,
// against `find ROOT -iname '*.bmp'` over the same tree in the same run: warm (the kernel's
// caches full) and cold (the page cache dropped before each timed run, when this process may:
// it takes root; otherwise it says it could not). Medians of the runs.
//
// Tree (under /tmp): about 10,000 folders and 100,000 files, among them one folder of 5,000
// sub-folders and one folder of 20,000 files; one name in four ends in .bmp or .BMP.
// Run under a display (xvfb-run -a bench_search) or with QT_QPA_PLATFORM=offscreen.
// Options: --runs N (default 5), --keep (leave the tree in place), --fresh (search at once,
// while the folders just made are too young for their listings to be kept), --profile N (only N
// searches with listings kept, for a profiler; no baseline).
#include "dialog/Form2.h"
#include "platform/msgbox.h"
#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int files = 0;
int folders = 0;
int matches = 0;

void folder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0755) != 0) {
        std::perror(path.constData());
        std::exit(2);
    }
    ++folders;
}

// `n` empty files; every fourth one a picture, half of those with an upper-case extension.
void fill(const QByteArray& dir, int n)
{
    static const char* const kinds[] = {".txt", ".jpg", ".dat", ".bmp", ".ini", ".gif", ".doc", ".BMP"};
    for (int i = 0; i < n; ++i) {
        const int k = (i + files) % 8;
        const QByteArray name = dir + "/file" + QByteArray::number(i) + kinds[k];
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.constData());
            std::exit(2);
        }
        ::close(fd);
        if (k == 3 || k == 7)
            ++matches;
    }
    files += n;
}

void buildTree(const QByteArray& root)
{
    folder(root);
    // One folder of 5,000 sub-folders, each with 8 files.
    folder(root + "/large");
    for (int i = 0; i < 5000; ++i) {
        const QByteArray d = root + "/large/sub" + QByteArray::number(i);
        folder(d);
        fill(d, 8);
    }
    // One folder of 20,000 files.
    folder(root + "/many");
    fill(root + "/many", 20000);
    // A deeper tree: 50 x 10 x 10 folders, 8 files in each innermost one, 2 in the others.
    for (int a = 0; a < 50; ++a) {
        const QByteArray da = root + "/branch" + QByteArray::number(a);
        folder(da);
        fill(da, 2);
        for (int b = 0; b < 10; ++b) {
            const QByteArray db = da + "/twig" + QByteArray::number(b);
            folder(db);
            fill(db, 2);
            for (int c = 0; c < 10; ++c) {
                const QByteArray dc = db + "/leaf" + QByteArray::number(c);
                folder(dc);
                fill(dc, 7);
            }
        }
    }
    fill(root, 10);
}

// Empties the kernel's page, dentry and inode caches; the reason why not when it cannot.
QString dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool ok = ::write(fd, "3", 1) == 1;
    const int err = errno;
    ::close(fd);
    return ok ? QString() : QString::fromLocal8Bit(std::strerror(err));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Seconds taken by find over the tree; `found` gets the number of lines it printed.
double runFind(const QString& root, int* found)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.bmp")});
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    const double s = t.nsecsElapsed() / 1e9;
    if (found)
        *found = int(out.count('\n'));
    return s;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

long peakRssKb()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int runs = 5;
    bool keep = false;
    bool fresh = false;
    int profileRuns = 0;  // --profile N: only N searches with listings kept, nothing else timed
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
        else if (args.at(i) == QLatin1String("--fresh"))
            fresh = true;
        else if (args.at(i) == QLatin1String("--profile") && i + 1 < args.size())
            profileRuns = args.at(++i).toInt();
    }

    QTemporaryDir base(QStringLiteral("/tmp/quelmar-bench-XXXXXX"));
    base.setAutoRemove(!keep);
    const QString root = base.path() + QStringLiteral("/tree");
    QElapsedTimer built;
    built.start();
    buildTree(QFile::encodeName(root));
    std::printf("tree: %s, %d folders, %d files, %d matches (built in %.1f s)\n", qPrintable(root), folders, files,
            matches, built.elapsed() / 1000.0);
    // A tree at rest, as a user's tree is: folders changed in the last two seconds are read again
    // at every opening (their listings are not kept).
    if (!fresh)
        QThread::msleep(2500);

    auto* msgs = new ql::MessageRecorder;
    auto services = std::make_unique<ql::Services>(
            ql::FileSystem({ql::DriveInfo{QLatin1Char('C'), base.path(), QString()}}), std::unique_ptr<ql::MessageBoxes>(msgs));
    ql::Program program(std::move(services), base.path());
    program.onEnd = [] {};
    program.start();
    ql::Form1& v = program.form1();
    ql::Form2& d = program.form2();

    PaintCounter painted;
    app.installEventFilter(&painted);

    // One search as the user makes it: the dialog open on the tree, "*.bmp" typed, a click on
    // "Chercher". Answers the seconds from the click to the end of the search.
    auto search = [&](bool coldListings) {
        if (d.cmdSearch.caption() == QLatin1String("&Initialiser"))
            d.ResetSearch();
        d.répertoire1.setPath(QStringLiteral("C:\\tree"));
        d.ListeModifiable1.userType(QStringLiteral("*.bmp"));
        d.show();
        app.processEvents();
        if (coldListings)
            ql::DirListBox::clearCache();
        painted.paints = 0;
        QElapsedTimer t;
        t.start();
        d.cmdSearch.click();
        return t.nsecsElapsed() / 1e9;
    };

    // The floor set by the platform's listings: every folder's sub-folders and files read once,
    // in one pass, on one thread.
    auto listAll = [&] {
        QElapsedTimer t;
        t.start();
        QList<QByteArray> todo{program.sys.fs.nativeFolderBytes(QStringLiteral("C:\\tree"))};
        while (!todo.isEmpty()) {
            const QByteArray f = todo.takeLast();
            for (const QString& sub : ql::FileSystem::readEntries(f, false).folders)
                todo.append(f + '/' + ql::FileSystem::encodeName(sub));
        }
        return t.nsecsElapsed() / 1e9;
    };

    if (profileRuns > 0) {
        search(true);
        QList<double> t;
        for (int r = 0; r < profileRuns; ++r)
            t.append(search(false));
        std::printf("search, listings kept: median %.3f s\n", median(t));
        return 0;
    }

    int found = 0;
    runFind(root, &found);  // warms the kernel's caches for both
    const auto check = [&] {
        if (v.lstFoundFiles.listCount() != found || !msgs->boxes.isEmpty()) {
            std::printf("MISMATCH: search listed %d, find %d, %d message(s)\n", v.lstFoundFiles.listCount(), found,
                    int(msgs->boxes.size()));
            std::exit(1);
        }
    };
    QList<double> findTimes, freshTimes, keptTimes, listTimes;
    double paintsPerSecond = 0;
    for (int r = 0; r < runs; ++r) {
        findTimes.append(runFind(root, nullptr));
        listTimes.append(listAll());
        freshTimes.append(search(true));
        paintsPerSecond = painted.paints / freshTimes.last();
        check();
        keptTimes.append(search(false));
        check();
    }
    const double f = median(findTimes), c = median(freshTimes), w = median(keptTimes);
    std::printf("warm page cache, medians of %d runs:\n", runs);
    std::printf("  find -iname '*.bmp': %.3f s (%d found)\n", f, found);
    std::printf("  listing every folder once through the file system layer: %.3f s  ratio %.2f x find\n",
            median(listTimes), median(listTimes) / f);
    std::printf("  search, listings read afresh: %.3f s  ratio %.2f x find\n", c, c / f);
    std::printf("  search, listings kept from the previous run: %.3f s  ratio %.2f x find\n", w, w / f);
    std::printf("  paint events during a search: %.0f per second; peak memory %ld MB\n", paintsPerSecond,
            peakRssKb() / 1024);

    // Cold: every timed run starts with the kernel's caches emptied.
    QList<double> coldFind, coldSearch;
    QString why;
    for (int r = 0; r < runs && why.isEmpty(); ++r) {
        why = dropCaches();
        if (!why.isEmpty())
            break;
        coldFind.append(runFind(root, nullptr));
        why = dropCaches();
        if (!why.isEmpty())
            break;
        coldSearch.append(search(true));
        check();
    }
    if (!why.isEmpty() || coldSearch.isEmpty()) {
        std::printf("cold page cache: could not drop the page cache (%s); no cold figures\n", qPrintable(why));
    } else {
        const double cf = median(coldFind), cs = median(coldSearch);
        std::printf("cold page cache, medians of %d runs:\n", int(coldSearch.size()));
        std::printf("  find -iname '*.bmp': %.3f s\n", cf);
        std::printf("  search: %.3f s  ratio %.2f x find\n", cs, cs / cf);
    }
    // What one entry of the results list costs, for its capacity: 200,000 full paths of about
    // 60 characters, shown in a list on screen.
    {
        ql::ListBox list;
        QWidget holder;
        list.place(&holder, 0, 0, 3000, 1500);
        holder.show();
        app.processEvents();
        const long before = residentKb();
        const QString stem = QStringLiteral("C:\\home\\alice\\Images\\vacances 2019\\appareil\\photo_");
        for (int i = 0; i < 200000; ++i)
            list.addItem(stem + QString::number(i) + QStringLiteral(".bmp"));
        QThread::msleep(60);
        app.processEvents();
        const long after = residentKb();
        std::printf("results list: about %.0f bytes per entry of %d characters\n", (after - before) * 1024.0 / 200000,
                int(stem.size()) + 10);
    }
    return 0;
}
