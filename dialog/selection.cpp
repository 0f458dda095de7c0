// Tab "DISQUE": the choice of drive, folder and file type that the viewer's file list follows,
// the close and help buttons, and the title label that opens the about box.
#include "dialog/Form2.h"
#include "app/texts.h"

#include "platform/services.h"
#include "viewer/Form1.h"
#include "app/Program.h"

namespace ql {

namespace {

const QString kTypePrompt = QStringLiteral("Choisir type dans la liste");

// Going back to the previous drive runs the drive change again. When that drive fails as well
// (the same absent volume chosen twice), the return is not repeated.
int driveReturnDepth = 0;

// Pieces joined, each preceded by its separator.
QString joinPieces(const QList<std::pair<QString, QString>>& pieces)
{
    QString out;
    for (const auto& [separator, piece] : pieces)
        out += separator + piece;
    return out;
}

} // namespace

void Form2::makeCurrent()
{
    sys.fs.chDrive(lecteur1.drive());
    sys.fs.chDir(répertoire1.path());
}

void Form2::Form_Load()
{
    rplayer();
}

// Each step goes on when it fails; only the change of drive itself is judged.
void Form2::lecteur1_Change()
{
    QString previous;
    resumeNext([&] { previous = sys.fs.curDir().left(2); });
    QString target;
    resumeNext([&] { target = lecteur1.drive().left(1) + QLatin1Char(':'); });
    const int err = resumeNext([&] { sys.fs.chDrive(target); });

    if (err == ErrDeviceUnavailable || err == ErrDiskNotReady || err == ErrCallRefused) {
        if (err == ErrDeviceUnavailable)
            sys.msgBox(QStringLiteral(" Ce lecteur n'est pas disponible. ") + QStringLiteral(" .. Ou Insérer une disquette '"), 0);
        else if (err == ErrDiskNotReady)
            sys.msgBox(QStringLiteral(" Lecteur non valide ") + QStringLiteral(" .. Ou Insérer une disquette '"), 16,
                       QStringLiteral(" Erreur disque "));
        else
            sys.msgBox(QStringLiteral(" Aucun changement de lecteur n'a été effectué "), 0);
        if (driveReturnDepth > 0)
            return;
        ++driveReturnDepth;
        resumeNext([&] { lecteur1.setDrive(previous); });
        --driveReturnDepth;
        return;
    }
    resumeNext([&] { répertoire1.setPath(lecteur1.drive()); });
}

// A single click only highlights a folder: the open folder is listed again.
void Form2::répertoire1_Click()
{
    Form1& v = viewer();
    resumeNext([&] { sys.fs.chDir(répertoire1.path()); });
    resumeNext([&] { v.Fichier1.setPath(répertoire1.path()); });
    v.Commande4.setEnabled(false);
}

void Form2::répertoire1_Change()
{
    Form1& v = viewer();
    resumeNext([&] { sys.fs.chDir(répertoire1.path()); });
    v.Text1.setText(répertoire1.path());
    // While a file is selected in the viewer, its list keeps its folder until the next activation.
    if (v.Fichier1.fileName().isEmpty()) {
        v.Commande1.setEnabled(false);
        Label5.setCaption(répertoire1.path());
        resumeNext([&] { v.Fichier1.setPath(répertoire1.path()); });
    }
}

const QStringList& Form2::typeEntries()
{
    static const QStringList entries = {
        QStringLiteral("*.bmp"),
        QStringLiteral("*.jpg"),
        QStringLiteral("*.gif"),
        QStringLiteral("*.wmf"),
        QStringLiteral("*.ico"),
        QStringLiteral("*.txt"),
        QStringLiteral("*.dat"),
        QStringLiteral("*.cfg"),
        QStringLiteral("*.doc"),
        QStringLiteral("*.wri"),
        QStringLiteral("*.ini"),
        QStringLiteral("*.inf"),
        QStringLiteral("*.sys"),
        QStringLiteral("*.bat"),
        QStringLiteral("*.wav"),
        QStringLiteral("*.mid"),
        QStringLiteral("(texte) ;*.cfg ;*.txt ;*.bat ;*.inf ;*.ini"),
        QStringLiteral("(images) ;*.bmp ;*.jpg ;*.gif ;*.wmf ;*.ico"),
        QStringLiteral("(vidéo) ;*.avi ;*.wmv ;*.mov ;*.qt"),
        QStringLiteral("(audio) ;*.wav ;*.snd ;*.au ;*.aif ;*.aifc ;*.aiff"),
        QStringLiteral("*.mid ;*.rmi ;*.midi"),
        QStringLiteral("*.asx ;*.wax ;*.m3u ;*.wvx"),
        QStringLiteral("*.mpeg ;*.mpg ;*.m1v ;*.mp2 ;*.mp3"),
        QStringLiteral("*.asf ;*.wm ;*.wma ;*.wmv"),
        QStringLiteral("(lecteur CD) ;*.cda"),
    };
    return entries;
}

// The list is rebuilt at each opening: whatever the user typed is not kept in it.
void Form2::ListeModifiable1_DropDown()
{
    while (ListeModifiable1.listCount() > 0)
        ListeModifiable1.removeItem(0);
    for (const QString& e : typeEntries())
        ListeModifiable1.addItem(e);
}

void Form2::ListeModifiable1_Click()
{
    Form1& v = viewer();
    activer();
    ListeModifiable1_Change();
    v.lblCount.setText(QString::number(v.Fichier1.listCount()));
}

// Every keystroke re-lists the file list; the counters are left alone.
void Form2::ListeModifiable1_Change()
{
    resumeNext([&] { viewer().Fichier1.setPattern(ListeModifiable1.text()); });
}

void Form2::Command2_Click()
{
    Form1& v = viewer();
    // The prompt names no file: the file list is left empty.
    ListeModifiable1.setText(kTypePrompt);
    v.countFileList();
    hide();
}

QString Form2::helpText1()
{
    return joinPieces({
        {kCR, QStringLiteral("1° Sélectionner le lecteur (a:\\disquette..c:\\disque dur...d:\\...ect.)")},
        {kCR, QStringLiteral("2° Sélectionner le dossier désiré (double click)")},
        {kCR, QStringLiteral("3° Sélectionner le type de fichier:")},
        {kBlankLine, QStringLiteral("*.* :Tous fichiers ")},
        {kCR, QStringLiteral("*.bmp : fichier image")},
        {kCR, QStringLiteral("*.jpg : fichier image")},
        {kCR, QStringLiteral("*.gif : fichier image")},
        {kCR, QStringLiteral("*.wmf : fichier image")},
        {kCR, QStringLiteral("*.ico : fichier image")},
        {kCR, QStringLiteral("*.txt : fichier texte")},
        {kCR, QStringLiteral("*.dat : certain fichier texte")},
        {kCR, QStringLiteral("*.cfg : certain  fichier texte")},
        {kCR, QStringLiteral("*.doc : certain  fichier texte")},
        {kCR, QStringLiteral("*.wri : texte ouvert par windows")},
        {kCR, QStringLiteral("*.ini : fichier texte")},
        {kCR, QStringLiteral("*.inf :  fichier texte")},
        {kCR, QStringLiteral("*.sys :  fichier texte")},
        {kCR, QStringLiteral("*.bat :  fichier texte")},
        {kCR, QStringLiteral("*.wav  fichier son")},
        {kCR, QStringLiteral("*.mid : fichier son")},
        {kCR, QStringLiteral("*.avi  fichier vidéo")},
        {kBlankLine, QStringLiteral("4° Lancer la recherche avec le bouton chercher")},
        {kBlankLine, QStringLiteral("5° Sélectionner un fichier")},
    });
}

QString Form2::helpText2()
{
    return joinPieces({
        {kCR, QStringLiteral("Format Vidéo / son pouvant ètre détecté avec Mplayer2.exe")},
        {kBlankLine, QStringLiteral("fichier audio :*.snd ;*.au ;*.aif ;*.aifc ;*.aiff")},
        {kCR, QStringLiteral("fichier audio midi :*.mid ;*.rmi ;*.midi")},
        {kCR, QStringLiteral("fichier média playlist :*.asx ;*.wax ;*.m3u ;*.wvx")},
        {kBlankLine, QStringLiteral("fichier Movie (mpeg) :*.mpeg ;*.mpg ;*.m1v ;*.mp2 ;*.mp3")},
        {kCR, QStringLiteral("fichier vidéo Quick time :*.mov ;*.qt")},
        {kCR, QStringLiteral("fichier vidéo :*.avi ;*.wmv")},
        {kCR, QStringLiteral("fichier windows média file :*.asf ;*.wm ;*.wma ;*.wmv")},
    });
}

void Form2::Command1_Click()
{
    sys.msgBox(helpText1(), 64, QStringLiteral("Aide / Information "));
    sys.msgBox(helpText2(), 64, QStringLiteral("Information Format Vidéo /audio "));
}

void Form2::Label2_Click()
{
    app.showAbout();
}

void Form2::activer() { viewer().activer(); }

} // namespace ql
