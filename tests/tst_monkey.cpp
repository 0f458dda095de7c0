// A seeded monkey: random user actions on every shown window of the whole program, from inside
// the real modal loops, in a sandbox holding a file of every kind the viewer knows and awkward
// names. After each action the file trees are compared: nothing outside the sandbox moves, a
// file disappears only through a delete the user confirmed, and a file changes only through a
// confirmed save, to exactly what was shown. Every shown window stays on the screen.
// QUELMAR_MONKEY_ACTIONS sets the number of actions of each seed for a longer hunt.
#include "support/fixture.h"

#include "about/aide.h"
#include "platform/pictures.h"
#include "platform/textcodec.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qltest;

namespace {

// path -> size, modification time and identity, links not followed.
struct Entry {
    qint64 size = 0;
    qint64 mtimeNs = 0;
    // For a folder this holds "<dir>", for a link "<link>" followed by its target, and for any
    // other entry its inode number, a dot, then the change time in seconds and nanoseconds.
    QByteArray hash;
    // Defaulted equality compares all three fields, so a folder whose size or modification time
    // moved compares unequal even when its hash stays "<dir>".
    bool operator==(const Entry&) const = default;
};
using Tree = QMap<QByteArray, Entry>;

// Walks folder recursively and keys each entry by its full native path, so a name that is not
// valid UTF-8 keeps its exact bytes; a name ending in skipSuffix is left out, and a left-out
// folder is not walked.
void snapshotInto(const QByteArray& folder, Tree& out, const QByteArray& skipSuffix = QByteArray())
{
    forEachEntry(folder, [&](const QByteArray& name, const QByteArray& path, const struct stat& st) {
        if (!skipSuffix.isEmpty() && name.endsWith(skipSuffix))
            return;
        Entry e;
        e.size = st.st_size;
        // Nanoseconds since the epoch in one number: tv_sec 2 and tv_nsec 5 give 2000000005.
        e.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (S_ISDIR(st.st_mode)) {
            e.hash = "<dir>";
            out.insert(path, e);
            // Only folders are walked; a link to a folder is caught by the next test instead, so
            // the loop planted in the sandbox ends after one entry.
            snapshotInto(path, out, skipSuffix);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink does not end the target with a NUL, so only its n bytes are kept; on
            // failure n is -1 and the target is left empty.
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            e.hash = "<link>" + QByteArray(target, n > 0 ? n : 0);
        } else {
            // Any write or replacement moves the change time or the inode: no need to read.
            e.hash = QByteArray::number(qulonglong(st.st_ino)) + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
                     + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
        }
        out.insert(path, e);
    });
}

QString readableBytes(const QByteArray& b)
{
    // Percent-encodes every byte except '/' and space, so a byte such as 0xE9 shows as %E9 in a
    // failure message instead of turning into another character.
    return QString::fromLatin1(b.toPercentEncoding("/ "));
}

QByteArray seedFile(const char* target, const char* name)
{
    // Reads a seed file from the source tree's fuzz-seeds folder, under the given fuzz target.
    return nativeContents(QByteArray(QUELMAR_TEST_SOURCE) + "/fuzz-seeds/" + target + '/' + name);
}

void writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    // Creates or truncates the file with mode 0644; QVERIFY2 and QCOMPARE here return from this
    // helper only, so the caller keeps planting.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// The sandbox: one file of each kind, awkward names, an unreadable folder, a link loop.
void plantSandbox(const QString& nativeFolder)
{
    // d ends with a slash, so each planted name is appended to it directly.
    const QByteArray d = ql::FileSystem::encodeName(nativeFolder) + '/';
    QDir().mkpath(nativeFolder);
    writeBytes(d + "lettre.txt", "Bonjour\r\nDeuxi\xc3\xa8me ligne \xc2\xa0;\r\n");
    // Bytes that are not valid UTF-8, so the viewer must cope with another encoding.
    writeBytes(d + "ancien.txt", "Caf\xe9 cr\xe8me \x80 \xa0 fin\r\n");
    writeBytes(d + "notes avec blancs.ini", "[a]\r\nb=1\r\n");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 90));
    ql::Pictures::saveBmp(img, QString::fromUtf8(d + "rouge.bmp"));
    img.save(QString::fromUtf8(d + "photo.jpg"), "JPG");
    writeBytes(d + "icone.ico", seedFile("fuzz_ico", "pal1.ico"));
    writeBytes(d + "anime.gif", seedFile("fuzz_gif", "transparent.gif"));
    writeBytes(d + "dessin.wmf", seedFile("fuzz_wmf", "plain.wmf"));
    // A file named as a bitmap that holds only a few header bytes and then text.
    writeBytes(d + "casse.bmp", "BM\x10\x00\x00\x00garbage");
    writeBytes(d + "son.wav", "RIFF\x04\x00\x00\x00WAVE");
    writeBytes(d + "air.mid", "MThd");
    writeBytes(d + "film.avi", "RIFF\x04\x00\x00\x00AVI ");
    writeBytes(d + "chanson.mp3", "ID3");
    writeBytes(d + "piste01.cda", "cda");
    writeBytes(d + "rapport.doc", "\xd0\xcf\x11\xe0 doc");
    writeBytes(d + "memo.wri", "\x31\xbe\x00\x00 wri");
    // Names with shell syntax: if a name were ever given to a shell, a new file would appear and
    // check() would report it as a change.
    writeBytes(d + "$(touch pwned).txt", "dollar");
    writeBytes(d + "; rm -rf x.txt", "semicolon");
    for (const AwkwardName& a : awkwardNames(".txt"))
        plantAwkward(nativeFolder, a, "entry " + a.label, "decoy " + a.label);
    QDir().mkpath(nativeFolder + QStringLiteral("/sous dossier"));
    writeBytes(d + "sous dossier/dedans.txt", "dedans");
    QDir().mkpath(nativeFolder + QStringLiteral("/fermé"));
    writeBytes(d + "ferm\xc3\xa9/secret.txt", "secret");
    ::chmod((d + "ferm\xc3\xa9").constData(), 0);
    QDir().mkpath(nativeFolder + QStringLiteral("/boucle"));
    // A link inside boucle pointing back to boucle, a loop for any walk that follows links.
    QVERIFY(::symlink("../boucle", (d + "boucle/encore").constData()) == 0);
}

// The texts typed into fields: wildcards, separators, parent folders, numbers at and past the
// edges, a name that already exists, a letter beyond ASCII, a blank, shell syntax and a path
// outside drive C:.
const QStringList kTexts = {
    QStringLiteral("*"), QStringLiteral("?"), QStringLiteral("*.txt"), QStringLiteral("\\"),
    QStringLiteral(".."), QStringLiteral("..\\..\\x.txt"), QStringLiteral("a"), QStringLiteral("nouveau.txt"),
    QStringLiteral("C:\\"), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("-1"),
    QStringLiteral("99999"), QStringLiteral("é"), QStringLiteral(" "), QStringLiteral("lettre.txt"),
    QStringLiteral("*.*"), QStringLiteral("$(touch y)"), QStringLiteral("/tmp/z"),
};

class Monkey {
public:
    // All random choices come from rng_, so one seed replays the same actions as long as the
    // program answers the same way.
    Monkey(quint32 seed, int actions) : rng_(seed), seed_(seed), budget_(actions) {}

    void run();
    // Stays empty while the run passes; fail() keeps only the first failure.
    QString failure;
    // Actions started so far, across restarts; the budget compares against it.
    int done = 0;
    int restarts = 0;
    // What the run reached, so a run that never saves or deletes shows.
    int saves = 0;
    int deletes = 0;
    int boxes = 0;

private:
    void startProgram();
    void pump();
    void act();
    void check();
    void fail(const QString& why);
    QList<QWidget*> windows() const;
    QList<QWidget*> targets() const;
    // Only the last 30 actions are kept, each prefixed with its number, for the failure message.
    void log(const QString& s) { history_.append(QString::number(done) + QStringLiteral(": ") + s); if (history_.size() > 30) history_.removeFirst(); }
    Tree outside() const;
    Tree inside() const;

    QRandomGenerator rng_;
    quint32 seed_;
    int budget_;
    // Number of act() calls on the stack: above zero while pump() runs inside a modal loop that an
    // action opened.
    int depth_ = 0;
    bool stopping_ = false;
    QStringList history_;
    // A folder outside the program's root whose tree must never change.
    QTemporaryDir canary_;
    std::unique_ptr<TestProgram> tp_;
    QString sandbox_;
    // The trees as the last check() saw them; each action is judged against these alone.
    Tree outside_, inside_;
    qsizetype boxesSeen_ = 0;
    // What this action confirmed, as the recorder saw it.
    QString deleted_;
    QString deletedFolder_;
    bool deletedFromResults_ = false;
    bool saved_ = false;
    QByteArray savedText_;
    QImage savedPicture_;
    bool savedIsText_ = false;
};

void Monkey::startProgram()
{
    // Each start builds a fresh program, root and sandbox, so a restart after a quit sees no
    // leftovers.
    tp_ = std::make_unique<TestProgram>();
    for (const char* p : {"vlc", "gedit", "kolourpaint", "gimp", "lowriter", "hardinfo"})
        tp_->fakes.install(QString::fromLatin1(p));
    // The whole drive C: is the user's to browse; the files of every kind are in C:\bac.
    sandbox_ = tp_->root() + QStringLiteral("/c");
    plantSandbox(tp_->native(QStringLiteral("C:\\bac")));
    ql::MessageRecorder& r = tp_->msgs();
    // Installed before start(), so boxes the program shows while starting are answered and counted
    // as well.
    r.whileShown = [this, &r](const ql::MessageRecorder::Box& b) {
        // A random user: Yes, No or OK, whatever the box asks.
        ++boxes;
        static const int answers[] = {1, 6, 7};
        // One of the three answers, each with the same chance.
        const int answer = answers[rng_.bounded(3)];
        r.answers = {answer};
        // Only answer 6 to the delete question records an entry; any other box leaves the record
        // as check() last cleared it.
        if (b.title == QStringLiteral(" Suppréssion Fichier ?") && answer == 6) {
            // The entry the question names: in the file list a bare name of its folder, in
            // the results a full path.
            ql::Form1& v = tp_->f1();
            // "...SUPPRIMER :" CR <entry> LF CR LF CR "Voulez vous continuer ? "
            const qsizetype from = b.text.indexOf(u'\r') + 1;
            // With text "...:\rnom.txt\n\r\n\rVoulez..." from points just past the first CR and to
            // at the last LF CR LF CR, giving "nom.txt"; a missing marker leaves deleted_ empty,
            // so any removal then fails.
            const qsizetype to = b.text.lastIndexOf(QStringLiteral("\n\r\n\r"));
            deleted_ = from > 0 && to >= from ? b.text.mid(from, to - from) : QString();
            deletedFromResults_ = v.resultsActive();
            deletedFolder_ = v.Fichier1.path();
            ++deletes;
        }
        if (b.text.startsWith(QStringLiteral(" Enregistrement Fichier texte : "))) {
            ql::Form1& v = tp_->f1();
            saved_ = true;
            ++saves;
            savedIsText_ = true;
            // The expected bytes: the shown text in the edit's own encoding plus a final CRLF,
            // taken while the box is shown.
            savedText_ = ql::encodeText(v.Txtedit.text(), v.Txtedit.encoding) + QByteArrayLiteral("\r\n");
        } else if (b.text.startsWith(QStringLiteral(" Enregistrement Fichier image : "))) {
            saved_ = true;
            ++saves;
            savedIsText_ = false;
            // Converted to RGB32 so the comparison does not depend on the format the picture was
            // held or saved in.
            savedPicture_ = tp_->f1().dessin1.picture().convertToFormat(QImage::Format_RGB32);
        }
    };
    tp_->start();
    tp_->browse(QStringLiteral("C:\\bac"));
    // Baselines come last, so whatever start() and browse() wrote counts as the starting state.
    outside_ = outside();
    inside_ = inside();
    boxesSeen_ = 0;
}

Tree Monkey::outside() const
{
    Tree t;
    snapshotInto(QFile::encodeName(canary_.path()), t);
    // The fakes' log files are skipped, since writing them is expected when the program runs a
    // fake.
    snapshotInto(QFile::encodeName(tp_->fakes.binDir()), t, ".log");
    Tree all;
    snapshotInto(QFile::encodeName(tp_->root()), all);
    const QByteArray inner = ql::FileSystem::encodeName(sandbox_);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The slash keeps a sibling such as ".../cbis" outside the excluded subtree while
        // ".../c/x" is excluded.
        if (it.key() != inner && !it.key().startsWith(inner + '/'))
            t.insert(it.key(), it.value());
    }
    return t;
}

Tree Monkey::inside() const
{
    Tree t;
    snapshotInto(ql::FileSystem::encodeName(sandbox_), t);
    return t;
}

QList<QWidget*> Monkey::windows() const
{
    QList<QWidget*> out;
    // A modal window blocks input to the others, so it alone is a target.
    if (QWidget* m = QApplication::activeModalWidget())
        return {m->window()};
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out.append(w);
    }
    return out;
}

QList<QWidget*> Monkey::targets() const
{
    QList<QWidget*> out;
    for (QWidget* win : windows()) {
        if (win->isMinimized())
            continue;
        // findChildren searches the whole tree, so nested controls count; hidden, disabled or
        // zero-sized ones cannot take a click and are dropped.
        for (QWidget* w : win->findChildren<QWidget*>()) {
            if (w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0)
                out.append(w);
        }
    }
    return out;
}

void Monkey::fail(const QString& why)
{
    if (!failure.isEmpty())
        return;
    // Seed, action number and recent history are enough to replay and locate the failure.
    failure = QStringLiteral("seed %1, action %2: %3\nlast actions:\n  %4")
                  .arg(seed_).arg(done).arg(why, history_.join(QStringLiteral("\n  ")));
    // pump() sees this and winds the run down.
    stopping_ = true;
}

void Monkey::check()
{
    ql::MessageRecorder& r = tp_->msgs();
    const Tree out = outside();
    // Outside the sandbox any difference fails, listing changed or new paths and then removed
    // ones.
    if (out != outside_) {
        QStringList diff;
        for (auto it = out.cbegin(); it != out.cend(); ++it)
            if (outside_.value(it.key()) != it.value())
                diff << readableBytes(it.key());
        for (auto it = outside_.cbegin(); it != outside_.cend(); ++it)
            if (!out.contains(it.key()))
                diff << QStringLiteral("removed ") + readableBytes(it.key());
        fail(QStringLiteral("a file outside the sandbox moved: ") + diff.join(u' '));
        return;
    }
    const Tree in = inside();
    // Native bytes throughout: a name that is not UTF-8 must not turn into another one.
    QByteArrayList removed, changed;
    for (auto it = inside_.cbegin(); it != inside_.cend(); ++it) {
        if (!in.contains(it.key()))
            removed << it.key();
        else if (in.value(it.key()) != it.value() && it.value().hash != "<dir>")
            changed << it.key();
    }
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        if (!inside_.contains(it.key()) && it.value().hash != "<dir>")
            changed << it.key();
    auto shown = [](const QByteArrayList& paths) {
        QStringList out;
        for (const QByteArray& p : paths)
            out << readableBytes(p);
        return out.join(u' ');
    };

    if (!removed.isEmpty()) {
        // A delete that takes several entries, such as a folder with contents, is never named by
        // the question.
        bool named = removed.size() == 1 && !deleted_.isEmpty();
        if (named) {
            const QByteArray& path = removed.first();
            if (deletedFromResults_) {
                // The program form of the removed entry, drive C: being the sandbox.
                const QString relative = ql::FileSystem::decodeName(path.mid(ql::FileSystem::encodeName(sandbox_).size()));
                QString programForm = QStringLiteral("C:\\") + relative;
                programForm.replace(u'/', u'\\');
                programForm.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                named = programForm.compare(deleted_, Qt::CaseInsensitive) == 0;
            } else {
                // In the file list the question names a bare entry, so the expected path is the
                // listed folder made native, a slash and that name.
                named = path == ql::FileSystem::encodeName(tp_->native(deletedFolder_)) + '/' + ql::FileSystem::encodeName(deleted_);
            }
        }
        if (!named)
            fail(QStringLiteral("removed without a confirmed delete of that entry (the question named \"%1\" %2 %3): %4")
                     .arg(readableBytes(deleted_.toUtf8()), deletedFromResults_ ? QStringLiteral("in the results") : QStringLiteral("in folder"),
                          deletedFolder_, shown(removed)));
    }
    if (!changed.isEmpty()) {
        if (!saved_ || changed.size() != 1) {
            fail(QStringLiteral("changed without a confirmed save: ") + shown(changed));
        } else {
            // Bytes read back must equal the shown text exactly, line ending included.
            const QByteArray bytes = nativeContents(changed.first());
            if (savedIsText_ && bytes != savedText_)
                fail(QStringLiteral("saved text differs from the text shown: %1\nwritten %2\nshown %3")
                         .arg(shown(changed), readableBytes(bytes.left(200)), readableBytes(savedText_.left(200))));
            if (!savedIsText_ && QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32) != savedPicture_)
                fail(QStringLiteral("saved picture differs from the picture shown: ") + shown(changed));
        }
    }
    // Baselines and the per-action record are reset even after a failure, so the next action is
    // judged alone.
    outside_ = out;
    inside_ = in;
    deleted_.clear();
    saved_ = false;
    boxesSeen_ = r.boxes.size();

    // The window manager answers a change of state or place a little later: a window is out of
    // the screen only when it stays there.
    QString off;
    auto allInside = [&off] {
        off.clear();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->windowHandle() || w->isMinimized())
                continue;
            QScreen* s = w->screen();
            // Maximised and full-screen windows may cover the whole screen; others must fit in the
            // room left by panels.
            const QRect room = (w->isFullScreen() || w->isMaximized()) ? s->geometry() : s->availableGeometry();
            if (!room.contains(w->geometry()))
                off = QStringLiteral("window \"%1\" at %2,%3 %4x%5 leaves the screen's room %6,%7 %8x%9")
                          .arg(w->windowTitle()).arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                          .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
        }
        return off.isEmpty();
    };
    // Checked once at once, then again until it holds or three seconds pass.
    if (!allInside() && !QTest::qWaitFor(allInside, 3000))
        fail(off);
}

// Typed key by key; a letter beyond ASCII goes with its own key code and text.
void typeText(QWidget* w, const QString& t)
{
    // ASCII goes through keyClick; another letter is sent with its upper-case code as key and
    // itself as text: 'é' gives key 0xC9 and text "é".
    for (QChar c : t) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

QString describe(QWidget* w)
{
    // Class name, button text, object name and window title, for the history only.
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        s += QStringLiteral(" \"") + b->text() + u'"';
    if (!w->objectName().isEmpty())
        s += u' ' + w->objectName();
    return s + QStringLiteral(" in \"") + w->window()->windowTitle() + u'"';
}

void Monkey::act()
{
    ql::Form1& v = tp_->f1();
    // A minimised window comes back as from its task bar entry, through the window manager.
    for (QWidget* win : windows()) {
        // Each minimised window comes back with chance one in three, and that restore is the whole
        // action.
        if (win->isMinimized() && rng_.bounded(3) == 0) {
            log(QStringLiteral("restore \"%1\" from the task bar").arg(win->windowTitle()));
            // As the task bar does: back to the state it had before, full screen included.
            win->setWindowState(win->windowState() & ~Qt::WindowMinimized);
            return;
        }
    }
    const QList<QWidget*> all = targets();
    if (all.isEmpty()) {
        log(QStringLiteral("wait"));
        // No control can take input, so the event loop gets a millisecond.
        QTest::qWait(1);
        return;
    }
    // A kind of control first, then one of that kind: the few lists and boxes of the windows
    // get their share beside the many labels and frames.
    enum { Lists, Buttons, Texts, Bars, Others, Kinds };
    // Weights of empty kinds drop out of the total: with only buttons and others present, total is
    // 42, and pick 38 skips Lists, passes Buttons leaving 3, skips Texts and Bars and lands on
    // Others, since 3 is below 7.
    static const int weight[Kinds] = {35, 35, 18, 5, 7};
    QList<QWidget*> byKind[Kinds];
    for (QWidget* c : all) {
        if (qobject_cast<QAbstractItemView*>(c) || qobject_cast<QTabBar*>(c))
            byKind[Lists].append(c);
        else if (qobject_cast<QAbstractButton*>(c))
            byKind[Buttons].append(c);
        else if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QComboBox*>(c))
            byKind[Texts].append(c);
        else if (qobject_cast<QScrollBar*>(c))
            byKind[Bars].append(c);
        else
            byKind[Others].append(c);
    }
    int total = 0;
    for (int k = 0; k < Kinds; ++k)
        total += byKind[k].isEmpty() ? 0 : weight[k];
    int pick = rng_.bounded(total);
    int k = 0;
    // Ends within the kinds, since pick starts below the sum of the weights it subtracts.
    while (byKind[k].isEmpty() || pick >= weight[k]) {
        pick -= byKind[k].isEmpty() ? 0 : weight[k];
        ++k;
    }
    QWidget* w = byKind[k].at(rng_.bounded(int(byKind[k].size())));
    // Quitting starts everything afresh: most of the time the user thinks better of it.
    if (w == v.Commande3.widget() && rng_.bounded(8) != 0)
        w = byKind[k].at(rng_.bounded(int(byKind[k].size())));
    // Below 8 Timer1 fires whatever the control; list actions need below 80 and text, bar and
    // combo actions below 90, so a higher value falls through to a plain click on the control's
    // middle.
    const int kind = rng_.bounded(100);
    if (kind < 8) {
        log(QStringLiteral("scan tick"));
        v.Timer1.fire();
    } else if (auto* list = qobject_cast<QAbstractItemView*>(w); list && kind < 80) {
        QWidget* port = list->viewport();
        // qMax keeps bounded() away from zero on an empty viewport.
        const QPoint at(rng_.bounded(qMax(1, port->width())), rng_.bounded(qMax(1, port->height())));
        static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown};
        // A key in one case out of four, a double click in one, a single click in two.
        const int how = rng_.bounded(4);
        if (how == 0) {
            const Qt::Key k = keys[rng_.bounded(5)];
            log(QStringLiteral("key %1 on %2").arg(int(k), 0, 16).arg(describe(w)));
            QTest::keyClick(list, k);
        } else if (how == 1) {
            log(QStringLiteral("double click %1,%2 on %3").arg(at.x()).arg(at.y()).arg(describe(w)));
            QTest::mouseDClick(port, Qt::LeftButton, {}, at);
        } else {
            log(QStringLiteral("click %1,%2 on %3").arg(at.x()).arg(at.y()).arg(describe(w)));
            QTest::mouseClick(port, Qt::LeftButton, {}, at);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(w); line && kind < 90) {
        const QString t = kTexts.at(rng_.bounded(int(kTexts.size())));
        log(QStringLiteral("type \"%1\" in %2").arg(t, describe(w)));
        // Half the time the typing replaces the whole text; Return follows in one case out of
        // three.
        if (rng_.bounded(2))
            line->selectAll();
        typeText(line, t);
        if (rng_.bounded(3) == 0)
            QTest::keyClick(line, Qt::Key_Return);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w); edit && kind < 90) {
        const QString t = kTexts.at(rng_.bounded(int(kTexts.size())));
        log(QStringLiteral("type \"%1\" in the text view").arg(t));
        typeText(edit, t);
    } else if (auto* bar = qobject_cast<QScrollBar*>(w); bar && kind < 90) {
        // The bound is inclusive of the maximum: minimum 0 and maximum 10 give 0 to 10.
        const int to = bar->minimum() + rng_.bounded(qMax(1, bar->maximum() - bar->minimum() + 1));
        log(QStringLiteral("scroll to %1 on %2").arg(to).arg(describe(w)));
        bar->setValue(to);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w); tabs && tabs->count() > 0) {
        const int i = rng_.bounded(tabs->count());
        log(QStringLiteral("tab %1").arg(i));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 0 && kind < 90) {
        const int i = rng_.bounded(combo->count());
        log(QStringLiteral("choose %1 in %2").arg(combo->itemText(i), describe(w)));
        combo->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which a user's choice does, so it is
        // emitted here.
        Q_EMIT combo->activated(i);
    } else {
        log(QStringLiteral("click ") + describe(w));
        // When oksup is 0 no question is shown, so the selection at click time stands for the
        // confirmed entry; if reading it throws, the record is empty and any removal fails.
        if (w == v.Commande1.widget() && tp_->f2().oksup.value() == 0) {
            // Deletion without a question, as the preference asks: the click itself confirms
            // the selected entry.
            try {
                deleted_ = v.currentSelection();
            } catch (...) {
                deleted_.clear();
            }
            deletedFromResults_ = v.resultsActive();
            deletedFolder_ = v.Fichier1.path();
        }
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
}

void Monkey::pump()
{
    // Each call first judges the action before it.
    check();
    if (tp_->program().ended() || tp_->ends > 0) {
        // The user quit: a fresh program on a fresh sandbox takes over once every loop unwound.
        if (depth_ == 0) {
            ++restarts;
            log(QStringLiteral("program ended: restart"));
            startProgram();
        } else {
            // Inside a nested loop a restart would pull the program from under that loop, so modal
            // windows are hidden and this retries every millisecond until the stack is empty.
            for (QWidget* m = QApplication::activeModalWidget(); m; m = QApplication::activeModalWidget())
                m->hide();
            QTimer::singleShot(1, [this] { pump(); });
            return;
        }
    }
    if (stopping_ || done >= budget_) {
        stopping_ = true;
        // Every modal window closes so the loops unwind.
        for (QWidget* m = QApplication::activeModalWidget(); m; m = QApplication::activeModalWidget())
            m->hide();
        if (tp_->program().hasForm2())
            tp_->f2().hide();
        if (ql::aide* a = tp_->program().about())
            a->hide();
        return;
    }
    ++done;
    // Scheduled before act(), so an action that opens a modal loop still gets the next action from
    // inside that loop.
    QTimer::singleShot(0, [this] { pump(); });
    ++depth_;
    act();
    --depth_;
}

void Monkey::run()
{
    startProgram();
    QTimer::singleShot(0, [this] { pump(); });
    // An event loop of our own, not a polling wait: a poll sleeps between its rounds, and the
    // actions would mostly wait.
    QEventLoop loop;
    QTimer poll;
    // The loop ends only once stopping_ is set and no act() is left on the stack.
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (stopping_ && depth_ == 0)
            loop.quit();
    });
    poll.start(20);
    // A hard cap: the failure also sets stopping_, and the loop quits at once.
    QTimer::singleShot(10 * 60 * 1000, &loop, [this, &loop] {
        fail(QStringLiteral("the actions did not end within 10 minutes"));
        loop.quit();
    });
    loop.exec();
    // Judges the last action, which no later pump() checked.
    check();
    tp_.reset();
}

} // namespace

class tst_Monkey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hunt_data();
    void hunt();
};

void tst_Monkey::hunt_data()
{
    QTest::addColumn<quint32>("seed");
    // Four fixed seeds, so each failure can be replayed.
    for (quint32 s : {1u, 2u, 3u, 4u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s;
}

void tst_Monkey::hunt()
{
    QFETCH(quint32, seed);
    // A value that is not a number gives 0, so no action runs.
    const int actions = qEnvironmentVariableIsSet("QUELMAR_MONKEY_ACTIONS")
                                ? qEnvironmentVariableIntValue("QUELMAR_MONKEY_ACTIONS")
                                : 6000;
    Monkey m(seed, actions);
    QElapsedTimer clock;
    clock.start();
    m.run();
    const double seconds = clock.nsecsElapsed() / 1e9;
    qInfo("seed %u: %d actions in %.1f s, %.0f actions/s; %d message boxes, %d confirmed deletes, %d saves, "
          "%d restart(s) after a quit",
          seed, m.done, seconds, m.done / qMax(seconds, 1e-3), m.boxes, m.deletes, m.saves, m.restarts);
    if (!m.failure.isEmpty())
        QFAIL(qPrintable(m.failure));
}

QTEST_MAIN(tst_Monkey)
#include "tst_monkey.moc"
