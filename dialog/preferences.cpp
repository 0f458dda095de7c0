// The tab "Paramètres": the scan interval, the .doc switch, and the choice of the external
// player and picture editor, each checked against the program's default installation path.
#include "dialog/Form2.h"
#include "app/texts.h"

#include "platform/services.h"

namespace ql {

namespace {

// Files tested when the user picks a program, and by the detection at creation.
const QString kMplayer = QStringLiteral("C:\\WINDOWS\\MPLAYER.EXE");
const QString kMplayer2 = QStringLiteral("c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE");
const QString kMoviePlayer = QStringLiteral("c:\\Program Files\\QuickTime\\MoviePlayer.exe");
const QString kPbrush = QStringLiteral("c:\\Windows\\PBRUSH.EXE");
const QString kPsp = QStringLiteral("c:\\Program Files\\Paint Shop Pro 5\\Psp.exe");

// The message for a program looked for at `path` and not found there.
QString notFound(const QString& path, const QString& exe)
{
    return QStringLiteral("Recherche de :(") + path + QStringLiteral(")") + kCR + exe + QStringLiteral(" : non trouvé");
}

// A chosen picture editor is confirmed when its program is there; otherwise the message comes
// first, then the choice is withdrawn. A failing test ends the routine.
void confirmEditor(Services& sys, OptionButton& choice, const QString& path, const QString& exe)
{
    endOnError([&] {
        if (sys.dir(path).isEmpty()) {
            sys.msgBox(notFound(path, exe), 0);
            choice.setValue(false);
        } else {
            choice.setValue(true);
        }
    });
}

} // namespace

// The interval in milliseconds, as the bar gives it.
void Form2::HScroll1_Change()
{
    Text2.setText(QString::number(HScroll1.value()));
}

void Form2::Check1_Click()
{
    if (Check1.value() == 0)
        Check1.setCaption(QStringLiteral("fichier *.doc < QUELMAR >"));
    else if (Check1.value() == 1)
        Check1.setCaption(QStringLiteral("fichier *.doc < WRITE >"));
}

void Form2::Option1_Click()
{
    try {
        Option1.setValue(!sys.dir(kMplayer).isEmpty());
    } catch (const PlatformError&) {
        sys.msgBox(QStringLiteral("Mplayer n'est pas installé"), 0);
    }
}

void Form2::Option2_Click()
{
    endOnError([&] {
        if (sys.dir(kMplayer2).isEmpty()) {
            Option2.setValue(false);
            sys.msgBox(notFound(kMplayer2, QStringLiteral("Mplayer2.exe")), 0);
        } else {
            Option2.setValue(true);
        }
    });
}

// Runs on every change of the box: while the movie player is installed the box stays checked.
void Form2::option3_Click()
{
    endOnError([&] {
        if (sys.dir(kMoviePlayer).isEmpty()) {
            option3.setValue(0);
            sys.msgBox(QStringLiteral("QuickTime n'est pas installé") + kCR
                           + QStringLiteral("Ou ne se trouve pas dans le chemin par défaut :") + kCR + kMoviePlayer,
                       0);
        } else {
            option3.setValue(1);
        }
    });
}

void Form2::imagepaint_Click() { confirmEditor(sys, imagepaint, kPbrush, QStringLiteral("PBRUSH.EXE")); }

void Form2::imagepsp_Click() { confirmEditor(sys, imagepsp, kPsp, QStringLiteral("Psp.exe")); }

// Detection when the dialog is created. Each selection raises the option's own click, which
// confirms it without a message; a failing test ends the detection.
void Form2::rplayer()
{
    endOnError([&] {
        option3.setValue(sys.dir(kMoviePlayer).isEmpty() ? 0 : 1);
        Option2.setValue(!sys.dir(kMplayer2).isEmpty());
        imagepaint.setValue(!sys.dir(kPbrush).isEmpty());
        imagepsp.setValue(!sys.dir(kPsp).isEmpty());
    });
}

QString Form2::detectionInfoText()
{
    return kCR + QStringLiteral("détection des programmes installés :")
        + kCR + QStringLiteral("La détection se fait sur la base d'une installation de chemin par défaut")
        + kBlankLine + QStringLiteral("Mplayer2.exe :(c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE")
        + kCR + QStringLiteral("Paint shop pro :(c:\\Program Files\\Paint Shop Pro 5\\psp.exe)")
        + kCR + QStringLiteral("QuickTime (*.mov) :(c:\\Program Files\\QuickTime\\MoviePlayer.exe)")
        + kCR + QStringLiteral("Mplayer :(c:\\windows\\Mplayer.exe")
        + kCR + QStringLiteral("Pbrush :(c:\\windows\\pbrush.exe");
}

void Form2::Command4_Click()
{
    sys.msgBox(detectionInfoText(), 64, QStringLiteral("Information : détection des installations de programme"));
}

void Form2::Command3_Click()
{
    hide();
}

} // namespace ql
