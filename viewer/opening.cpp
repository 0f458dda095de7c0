// Opening a file: the two list clicks and the open operation, which decides from the last three
// characters of the name alone whether the file is shown as text, shown as a picture, handed to
// the word processor or handed to a player.
#include "viewer/Form1.h"
#include "app/texts.h"

#include "dialog/Form2.h"
#include "platform/textcodec.h"
#include "app/Program.h"

#include <algorithm>
#include <iterator>

namespace ql {

// 18 MiB: a text of that size takes about a second to show in the text view (bench_open
// --text-scaling). A larger file (a film, a disk image: every unknown extension comes to the
// text view) takes the failure path instead of filling the memory and freezing the window.
qint64 Form1::textViewLimit = 18LL * 1024 * 1024;
// The view lays out a whole line as soon as any part of it shows, and a window full of long lines
// lays out every one of them: an 18 MiB file on one line took 8 s and 750 MB. With lines of at
// most 64 KiB every text the view accepts shows in about a second (bench_open --long-lines: 18 MiB
// of ordinary lines 0.9 s of processor and 138 MB, 18 MiB of 64 KiB lines 1.1 s and 109 MB); a
// file with a longer line is refused in some 30 ms.
qint64 Form1::textLineLimit = 64LL * 1024;

namespace {

const QString kWrite = QStringLiteral("WRITE");
const QString kMplayer2 = QStringLiteral("c:\\Program Files\\Windows Media Player\\MPLAYER2");
const QString kMplayer = QStringLiteral("C:\\WINDOWS\\MPLAYER");
const QString kMoviePlayer = QStringLiteral("c:\\Program Files\\QuickTime\\MoviePlayer");
const QString kCdPlayer = QStringLiteral("C:\\WINDOWS\\CDPLAYER");

enum class Outcome { Text, WriteStep, WriteThenStep, Picture, ByPreference, QuickTime, CdPlayer };
enum class Editor { Untouched, Enable, IfPsp };

struct Row {
    const char* key;
    Outcome outcome;
    Editor editor;
};

// Tried in this order; the first equal key decides.
constexpr Row kRows[] = {
    {"TXT", Outcome::Text, Editor::Untouched},
    {"CFG", Outcome::Text, Editor::Untouched},
    {"BAT", Outcome::Text, Editor::Untouched},
    {"DAT", Outcome::Text, Editor::Untouched},
    {"INI", Outcome::Text, Editor::Untouched},
    {"INF", Outcome::Text, Editor::Untouched},
    {"SYS", Outcome::Text, Editor::Untouched},
    {"DOC", Outcome::WriteStep, Editor::Untouched},
    {"WRI", Outcome::WriteThenStep, Editor::Untouched},
    {"BMP", Outcome::Picture, Editor::Enable},
    {"WMF", Outcome::Picture, Editor::IfPsp},
    {"ICO", Outcome::Picture, Editor::Untouched},
    {"JPG", Outcome::Picture, Editor::IfPsp},
    {"GIF", Outcome::Picture, Editor::IfPsp},
    {"WAV", Outcome::ByPreference, Editor::Untouched},
    {"MID", Outcome::ByPreference, Editor::Untouched},
    {"AVI", Outcome::ByPreference, Editor::Untouched},
    {"MOV", Outcome::QuickTime, Editor::Untouched},
    {"AIF", Outcome::ByPreference, Editor::Untouched},
    {"WMV", Outcome::ByPreference, Editor::Untouched},
    {"RMI", Outcome::ByPreference, Editor::Untouched},
    {"MPG", Outcome::ByPreference, Editor::Untouched},
    {"ASF", Outcome::ByPreference, Editor::Untouched},
    {".QT", Outcome::QuickTime, Editor::Untouched},
    {"M1V", Outcome::ByPreference, Editor::Untouched},
    {"MP2", Outcome::ByPreference, Editor::Untouched},
    {"PEG", Outcome::ByPreference, Editor::Untouched},
    {"IDI", Outcome::ByPreference, Editor::Untouched},
    {".WM", Outcome::ByPreference, Editor::Untouched},
    {"WMA", Outcome::ByPreference, Editor::Untouched},
    {"SND", Outcome::ByPreference, Editor::Untouched},
    {".AU", Outcome::ByPreference, Editor::Untouched},
    {"IFC", Outcome::ByPreference, Editor::Untouched},
    {"IFF", Outcome::ByPreference, Editor::Untouched},
    {"ASX", Outcome::ByPreference, Editor::Untouched},
    {"WAX", Outcome::ByPreference, Editor::Untouched},
    {"M3U", Outcome::ByPreference, Editor::Untouched},
    {"MVX", Outcome::ByPreference, Editor::Untouched},
    {"MP3", Outcome::ByPreference, Editor::Untouched},
    {"CDA", Outcome::CdPlayer, Editor::Untouched},
};
static_assert(std::size(kRows) == 40);


// The longest run of bytes without CR or LF.
qint64 longestLine(const QByteArray& bytes)
{
    qint64 longest = 0, run = 0;
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return std::max(longest, run);
}

// The busy pointer goes off on every way out of the open operation, whatever leaves it.
struct PointerOff {
    Services& sys;
    ~PointerOff() { sys.setMousePointer(0); }
};

} // namespace

void Form1::Fichier1_Click()
{
    countFileList();
    openFromList();
}

void Form1::lstFoundFiles_Click()
{
    Text4.setText(QString::number(lstFoundFiles.listIndex() + 1));
    recomputeRemaining();
    openFromList();
}

void Form1::openFromList()
{
    Command9.setEnabled(true);
    Command8.setEnabled(true);
    VScroll1.setVisible(false);
    HScroll1.setVisible(false);
    ouvertureplus();
}

void Form1::ouvertureplus()
{
    Commande6.setEnabled(false);
    PointerOff pointerOff{sys};
    try {
        Form2& d = dialog();
        d.makeCurrent();
        picture2.clearPicture();
        sys.setMousePointer(11);
        dessin1.clearPicture();
        Txtedit.setVisible(false);
        const QString selection = currentSelection();
        const qint64 length = sys.fs.fileLen(selectionFile());
        Text1.setText(selection + QStringLiteral(" : ") + QString::number(length) + QStringLiteral(" octets."));

        const QString key = extensionKey(selection);
        const Row* row = nullptr;
        for (const Row& r : kRows) {
            if (key == QLatin1String(r.key)) {
                row = &r;
                break;
            }
        }
        if (!row) {
            // No rule knows the name; what would show as text is shown as a picture when its
            // content is one.
            QImage picture;
            if (d.Check1.value() == 0 && resumeNext([&] { picture = loadSelectedPicture(); }) == 0) {
                showPicture(&picture);
                return;
            }
            writeStep();
            return;
        }
        switch (row->editor) {
        case Editor::Untouched: break;
        case Editor::Enable: Commande6.setEnabled(true); break;
        case Editor::IfPsp: Commande6.setEnabled(d.imagepsp.value()); break;
        }
        switch (row->outcome) {
        case Outcome::Text: showAsText(); break;
        case Outcome::WriteStep: writeStep(); break;
        case Outcome::WriteThenStep:
            sys.shell(kWrite, selectionFile(), 1);
            writeStep();
            break;
        case Outcome::Picture: showPicture(); break;
        case Outcome::ByPreference: launchByPreference(); break;
        case Outcome::QuickTime: launchQuickTime(); break;
        case Outcome::CdPlayer: launchCdPlayer(); break;
        }
    } catch (const PlatformError&) {
        openFailed();
    }
}

void Form1::showAsText()
{
    fermepleinecran();
    Commande6.setEnabled(true);
    Commande4.setEnabled(false);
    Commande8.setEnabled(true);
    desactiver();
    // The whole file, character 26 included; a file over the limit fails before it is read.
    TextBox::Encoding used = TextBox::Encoding::Utf8;
    QString text;
    {
        const QByteArray bytes = sys.fs.readAll(selectionFile(), textViewLimit);
        if (longestLine(bytes) > textLineLimit)
            raise(ErrOutOfMemory);
        text = decodeText(bytes, &used);
    }  // the bytes go before the view builds its document
    Txtedit.encoding = used;
    Txtedit.setText(text);
    Commande1.setEnabled(true);
    sys.setMousePointer(0);
}

void Form1::verifst()
{
    if (Check1.value() == 1) {
        dessin1.setStretch(true);
        dessin1.setHeight(cadre2.height());
        dessin1.setWidth(cadre2.width());
    } else {
        dessin1.setStretch(false);
    }
}

bool Form1::keyHasRule(const QString& key)
{
    return std::any_of(std::begin(kRows), std::end(kRows), [&](const Row& r) { return key == QLatin1String(r.key); });
}

QImage Form1::loadSelectedPicture() const
{
    return sys.loadPicture(selectionFile(), !keyHasRule(extensionKey(currentSelection())));
}

ViewPicture Form1::loadSelectedView(const ViewRequest& want)
{
    const FileRef file = selectionFile();
    const bool anyKind = !keyHasRule(extensionKey(currentSelection()));
    if (std::optional<ViewPicture> ahead = prefetch.take(file, anyKind, want))
        return std::move(*ahead);
    return sys.loadPictureView(file, anyKind, want);
}

ViewRequest Form1::previewRequest() const
{
    // verifst has given a stretched preview the frame's size.
    if (dessin1.stretch())
        return {ViewRequest::Scaled, QSize(toPx(dessin1.width()), toPx(dessin1.height()))};
    return {ViewRequest::Centred, QSize(toPx(cadre2.width()), toPx(cadre2.height()))};
}

void Form1::showPicture(const QImage* loaded)
{
    Command10.setEnabled(true);
    if (diapl.value() == 1) {
        Txtedit.setVisible(false);
        pleinecran();
        sys.setMousePointer(0);
        return;
    }
    dessin1.setVisible(true);
    Commande1.setEnabled(true);
    Commande4.setEnabled(true);
    Commande8.setEnabled(true);
    verifst();
    // The preview decodes only what the frame shows; whatever needs the whole picture (the
    // save) gets it from the bytes read now.
    if (loaded)
        dessin1.setPicture(*loaded);
    else
        dessin1.setView(loadSelectedView(previewRequest()));
    dessin1.setTop((cadre2.height() - dessin1.height()) / 2);
    dessin1.setLeft((cadre2.width() - dessin1.width()) / 2);
    sys.setMousePointer(0);
}

void Form1::writeStep()
{
    if (dialog().Check1.value() == 0) {
        showAsText();
        return;
    }
    sys.shell(kWrite, selectionFile(), 1);
    sys.setMousePointer(0);
}

void Form1::launchPlayer(const QString& program)
{
    setCaption(kAppTitle);
    setWindowState(1);
    // The selection goes to the player as its one argument, never through a shell.
    sys.shell(program, selectionFile(), 1);
}

void Form1::launchByPreference()
{
    Form2& d = dialog();
    if (d.Option2.value()) {
        launchPlayer(kMplayer2);
        sys.setMousePointer(0);
    }
    if (d.Option1.value()) {
        launchPlayer(kMplayer);
        sys.setMousePointer(0);
    }
}

void Form1::launchQuickTime()
{
    if (dialog().option3.value() == 1)
        launchPlayer(kMoviePlayer);
    else
        sys.msgBox(QStringLiteral("(c:\\Program Files\\QuickTime\\MoviePlayer.exe) n'est pas installé"), 0);
    sys.setMousePointer(0);
}

void Form1::launchCdPlayer()
{
    launchPlayer(kCdPlayer);
    sys.setMousePointer(0);
}

void Form1::openFailed()
{
    Commande6.setEnabled(false);
    Commande1.setEnabled(false);
    Command1.setEnabled(true);
    promo();
    activer();
    Commande8.setEnabled(false);
    sys.setMousePointer(0);
    Command10.setEnabled(false);
    if (dialog().erreurcoche.value() == 0)
        return;
    sys.msgBox(QStringLiteral("Quelmar n'est pas autorisé a ouvrir ce fichier, Essayer un autre type !"), 0);
    Command10.setEnabled(false);
}

} // namespace ql
