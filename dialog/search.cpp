// The search of a folder tree for one file type: the search button and its state held in its
// caption, the descent through the folders, and the reset back to plain browsing.
#include "dialog/Form2.h"
#include "dialog/searchrun.h"
#include "app/texts.h"

#include "platform/artwork.h"
#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

#include <dirent.h>
#include <sys/stat.h>

namespace ql {

namespace {

const QString kIdle = QStringLiteral("&chercher");
const QString kClose = QStringLiteral("&FERMER");
const QString kListFull = QStringLiteral("La zone de liste est remplie. Recherche abandonnée...");
const QString kCannotOpen = QStringLiteral(" Trie fichier: Ouverture impossible ");
const QString kFound = QStringLiteral(" trouvé(s)");

constexpr quint32 kPaleCyan = 0x00FFFFC0;
constexpr quint32 kGrey = 0x00C0C0C0;

// The folder is there and can be read.
bool canOpen(const FileSystem& fs, const QString& folder)
{
    bool ok = false;
    resumeNext([&] {
        DIR* d = ::opendir(FileSystem::encodeName(fs.toNative(folder)).constData());
        ok = d != nullptr;
        if (d)
            ::closedir(d);
    });
    return ok;
}

// A number as the counters of the search show it: a blank where a sign would stand.
QString withSignPlace(long long n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

} // namespace

// ------------------------------------------------------------------------------------------------
// The state of one search

SearchRun::SearchRun(Form2& dialog) : pacer(dialog), dialogShown(dialog.visible())
{
    // A folder the lists cannot name natively (an unknown drive) is searched without readers.
    resumeNext([&] {
        bool systemRoot = false;
        const QByteArray start = dialog.sys.fs.nativeFolderBytes(dialog.répertoire1.path(), &systemRoot);
        readAhead = std::make_unique<ReadAhead>(start, systemRoot);
    });
}

bool Visited::enter(const QString& nativePath)
{
    struct stat st {};
    if (::stat(FileSystem::encodeName(nativePath).constData(), &st) != 0)
        return true;
    return seen_.insert({quint64(st.st_dev), quint64(st.st_ino)}).second;
}

Pacer::Pacer(Form2& dialog) : dialog_(dialog), frames_(artworkFrameImages(QStringLiteral("search")))
{
    windows_ = {dialog.viewer().widget(), dialog.widget()};
    if (!frames_.isEmpty())
        dialog_.Image2.setPicture(frames_.first());
    hold();
    sincePaint_.start();
    sinceFrame_.start();
    sinceYield_.start();
    watchdog_.setInterval(kPaintMs);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
        if (sinceYield_.elapsed() >= 2 * kPaintMs)
            allow();
    });
    watchdog_.start();
}

Pacer::~Pacer()
{
    watchdog_.stop();
    allow();
    if (!frames_.isEmpty())
        dialog_.Image2.setPicture(frames_.first());
}

void Pacer::yield(Services& sys)
{
    if (sincePaint_.elapsed() >= kPaintMs) {
        if (frames_.size() > 1 && sinceFrame_.elapsed() >= kSearchFrameMs) {
            frame_ = (frame_ + 1) % int(frames_.size());
            dialog_.Image2.setPicture(frames_.at(frame_));
            sinceFrame_.restart();
        }
        // Painted now, at once: a later update request would find the updates held again.
        allow();
        for (QWidget* w : windows_)
            if (w && w->isVisible())
                w->repaint();
        hold();
        sincePaint_.restart();
    }
    sys.doEvents();
    hold();
    sinceYield_.restart();
}

void Pacer::hold()
{
    for (QWidget* w : windows_)
        if (w && w->updatesEnabled())
            w->setUpdatesEnabled(false);
}

void Pacer::allow()
{
    for (QWidget* w : windows_)
        if (w && !w->updatesEnabled())
            w->setUpdatesEnabled(true);
}

// ------------------------------------------------------------------------------------------------

bool Form2::refuseWhileSearching()
{
    // The caption alone is no guard: the end of a scan resets it while a descent runs.
    if (cmdSearch.caption() != kSearchRunning && !searching())
        return false;
    sys.msgBox(kWaitForSearch, 0);
    return true;
}

void Form2::cmdSearch_Click()
{
    Form1& v = viewer();
    if (refuseWhileSearching())
        return;
    detectetype();
    v.Commande6.setEnabled(false);
    v.Commande4.setEnabled(false);
    v.Commande1.setEnabled(false);
    nom.setText(QString());
    v.lblCount.setText(QStringLiteral("0"));
    if (cmdSearch.caption() == kSearchResults) {
        ResetSearch();
        return;
    }

    // A highlighted folder other than the open one is only opened: the next click searches it.
    const QString highlighted = répertoire1.list(répertoire1.listIndex());
    if (highlighted != répertoire1.path()) {
        resumeNext([&] { répertoire1.setPath(highlighted); });
        return;
    }

    Frame1.setVisible(true);
    v.image2.setVisible(true);
    cmdSearch.setCaption(kSearchRunning);
    v.Commande3.setBackColor(kPaleCyan);
    v.Commande3.setCaption(QStringLiteral("? !"));
    ListeModifiable1_Change();
    {
        // The descent's painting and the folders it entered last as long as the search.
        search_ = std::make_unique<SearchRun>(*this);
        struct End {
            std::unique_ptr<SearchRun>& run;
            ~End() { run.reset(); }
        } end{search_};
        DirDiver(répertoire1.path(), QString());
    }
    // The folder list may stand on a folder that vanished meanwhile: the file list then keeps
    // its folder, and the search still ends.
    resumeNext([&] { v.Fichier1.setPath(répertoire1.path()); });
    cmdSearch.setCaption(kSearchResults);
    v.Commande3.setCaption(kClose);
    Frame1.setVisible(false);
    hide();
}

void Form2::detectetype()
{
    const QStringList& entries = typeEntries();
    // Entries 15 to 25 of the type list, compared exactly as they read.
    if (entries.mid(14, 11).contains(ListeModifiable1.text()))
        viewer().desactivebouton();
}

int16_t Form2::DirDiver(const QString& NewPath, const QString& BackUp)
{
    int16_t result = 0;
    // Every level runs inside the search that started it.
    if (!search_)
        raise(ErrCallRefused, QStringLiteral("descent outside a search"));
    SearchRun& run = *search_;
    run.pacer.yield(sys);
    // The dialog closed while the search goes on: the descent reads alone from here.
    if (run.readAhead && run.dialogShown && !visible())
        run.readAhead.reset();

    Form1& v = viewer();
    try {
        // Each level marks the sub-folders it enters; the start folder marks itself.
        if (!run.visited.startMarked) {
            run.visited.startMarked = true;
            run.visited.enter(sys.fs.toNative(NewPath));
        }
        int k = répertoire1.listCount();
        while (k > 0) {
            const QString previous = répertoire1.path();
            // Opened again when a deeper level (or the user meanwhile) left the list elsewhere;
            // already open, opening it once more would read and show the very same entries.
            if (previous != NewPath)
                répertoire1.setPath(NewPath);
            if (répertoire1.listCount() >= 1) {
                const QString sub = répertoire1.list(k - 1);
                // The list shrank since it was counted: its entry is gone.
                if (sub.isEmpty())
                    raise(ErrPathNotFound, NewPath);
                if (run.visited.enter(sys.fs.toNative(sub))) {
                    // A sub-folder that cannot be opened is its own failure, not this level's:
                    // it alone is skipped, with its message, and this level goes on with its
                    // other sub-folders and its own files. The list stays on this folder. When
                    // this folder itself went meanwhile, the failure is this level's.
                    const int err = resumeNext([&] { répertoire1.setPath(sub); });
                    if (err != 0 && !canOpen(sys.fs, NewPath))
                        raise(err, NewPath);
                    if (err != 0)
                        sys.msgBox(kCannotOpen, 0);
                    else
                        result = DirDiver(répertoire1.path(), previous);
                }
            }
            --k;
            if (result == -1)
                return -1;
        }

        if (v.Fichier1.listCount() >= 1) {
            const QString folder = répertoire1.path();
            const QString prefix = folder.size() <= 3 ? folder : folder + QLatin1Char('\\');
            const QString nativeFolder = sys.fs.toNative(folder);
            // Each entry listed counts one more. Nothing runs between two entries of a folder,
            // so the two counters are written once, after its last entry listed (also when the
            // list fills on the way).
            const long long before = counterValue(v.lblCount.text());
            int listed = 0;
            const auto writeCounters = [&] {
                v.lblCount.setText(withSignPlace(before + listed));
                v.Text3.setText(v.lblCount.text());
            };
            const int n = v.Fichier1.listCount();
            try {
                for (int i = 0; i < n; ++i) {
                    const QString name = v.Fichier1.list(i);
                    v.lstFoundFiles.addItem(prefix + name, FileSystem::entryOf(nativeFolder, name).native);
                    ++listed;
                }
            } catch (const PlatformError&) {
                if (listed > 0)
                    writeCounters();
                throw;
            }
            writeCounters();
            Label6.setCaption(v.lblCount.text() + kFound);
        }

        if (!BackUp.isEmpty())
            répertoire1.setPath(BackUp);
        return 0;
    } catch (const PlatformError& e) {
        if (e.number() == ErrOutOfMemory) {
            result = -1;
            sys.msgBox(kListFull, 0);
            return result;
        }
        sys.msgBox(kCannotOpen, 0);
        // The rest of this level is dropped, but the level above must find its own folder open
        // again: left on a folder that vanished, it would take that folder's path as the way
        // back of its next sub-folder (a second message) or list that folder's stale files as
        // its own.
        if (!BackUp.isEmpty())
            resumeNext([&] { répertoire1.setPath(BackUp); });
        return 0;
    }
}

void Form2::ResetSearch()
{
    Form1& v = viewer();
    v.lstFoundFiles.clear();
    v.image2.setVisible(false);
    v.Txtedit.setVisible(false);
    v.dessin1.clearPicture();
    v.fermepleinecran();
    v.promo();
    v.Commande3.setBackColor(kGrey);
    cmdSearch.setBackColor(kGrey);
    v.lblCount.setText(QStringLiteral("0"));
    v.option1.setValue(0);
    v.Command1.setEnabled(true);
    cmdSearch.setCaption(kIdle);
    v.Commande3.setCaption(kClose);
    v.Commande4.setEnabled(true);
    v.Command6.setEnabled(false);
    v.Command5.setEnabled(true);
    v.Commande8.setEnabled(false);
    // Back to the working folder; a folder that vanished meanwhile leaves the lists as they are.
    resumeNext([&] { répertoire1.setPath(sys.fs.curDir()); });
    resumeNext([&] { lecteur1.setDrive(répertoire1.path()); });
}

} // namespace ql
