// The viewer's file commands: delete, copy picture, external editor, format information,
// minimise, quit and the about box.
#include "viewer/Form1.h"
#include "viewer/texts.h"

#include "dialog/Form2.h"
#include "platform/pictures.h"
#include "viewer/Program.h"

namespace ql {

namespace {



const QString kDeleteRefused = QStringLiteral(" Quelmar.exe n'ai pas autorisé a supprimer ce fichier ");

QString editorFailure()
{
    return QStringLiteral(" Format fichier non reconnue ")
           + QStringLiteral(" Désolé édition impossible ,ou vous n'avez pas sélectionné de fichier");
}

} // namespace

// Delete: exactly the one named file, after the confirmation when the preference asks for it.
void Form1::commande1_Click()
{
    QString selection, target;
    try {
        sys.fs.chDrive(dialog().lecteur1.drive());
        sys.fs.chDir(Fichier1.path());
        // The scan stops only while the file list is the active list.
        if (!resultsActive())
            Command6_Click();
        selection = currentSelection();
        // The file the question names: whatever becomes current while it waits, this one goes.
        if (!selection.isEmpty())
            target = sys.fs.absolute(selection);
    } catch (const PlatformError&) {
        // The working folder could not be set: a bare name would name another file.
        sys.msgBox(kDeleteRefused, 0);
        return;
    }

    if (selection.isEmpty()) {
        sys.msgBox(QStringLiteral(" Vous n'avez pas sélectionné de fichier"), 16,
                   QStringLiteral(" Suppréssion Fichier impossible "));
        return;
    }

    if (dialog().oksup.value() != 0) {
        const QString question = QStringLiteral("Attention  Vous allez SUPPRIMER :") + kCR + selection + kBlankLine
                                 + QStringLiteral("Voulez vous continuer ? ");
        if (sys.msgBox(question, 276, QStringLiteral(" Suppréssion Fichier ?")) != 6)
            return;
    }

    try {
        sys.fs.kill(target);
        Fichier1.refresh();
        Txtedit.setVisible(false);
        picture2.clearPicture();
        promo();
        if (dialog().cmdSearch.caption() == kSearchResults)
            dialog().ResetSearch();
    } catch (const PlatformError&) {
        sys.msgBox(kDeleteRefused, 0);
    }
}

// Copy: the selected file's picture onto the system clipboard.
void Form1::Command10_Click()
{
    try {
        nomfichier = currentSelection();
        Pictures::clearClipboard();
        Pictures::setClipboardImage(sys.loadPicture(nomfichier));
    } catch (const PlatformError&) {
        sys.msgBox(QStringLiteral(" Copie impossible "), 0);
    }
}

// External editor: Notepad for the text view, otherwise by extension and picture-editor choice.
void Form1::commande6_Click()
{
    Command6_Click();
    try {
        // The folder becomes current on its own drive; the working drive stays as it is.
        sys.fs.chDir(Fichier1.path());
        nomfichier = currentSelection();
        if (Txtedit.visible()) {
            sys.shell(QStringLiteral("notepad"), nomfichier, 3);
            return;
        }
        const QString ext = extensionKey(nomfichier);
        const bool psp = dialog().imagepsp.value();
        if (ext == u"DOC" || ext == u"WRI")
            sys.shell(QStringLiteral("WRITE"), nomfichier, 1);
        else if (psp ? ext == u"BMP" || ext == u"GIF" || ext == u"JPG" || ext == u"WMF" : ext == u"BMP")
            sys.shell(psp ? QStringLiteral("c:\\Program Files\\Paint Shop Pro 5\\psp") : QStringLiteral("PBRUSH"),
                      nomfichier, 3);
    } catch (const PlatformError&) {
        sys.msgBox(editorFailure(), 0);
    }
}

// Format information.
void Form1::commande5_Click()
{
    const QString text = kCR + QStringLiteral("Information :")
                         + kBlankLine + QStringLiteral("Image valide : format *.BMP  *.WMF  *.JPG *.GIF *.ICO")
                         + kCR + QStringLiteral("Fichiers texte valide : txt / doc / cfg / bat / dat / ini /  ect..")
                         + kBlankLine + QStringLiteral("Avertissement..")
                         + kBlankLine + QStringLiteral("Aucune responsabilité ne peut etre retenue")
                         + kCR + QStringLiteral("A la suite de problémes que vous pourriez rencontrer")
                         + kCR + QStringLiteral("A la suite ou pendant l'utilisation de ce programme")
                         + kCR + QStringLiteral("Vous utilisez ce programme en toute connaissance de cause")
                         + kBlankLine + QStringLiteral("Problème connu :")
                         + kCR + QStringLiteral("Blocage en position < SCAN > ")
                         + kCR + QStringLiteral("Avec certains fichiers extention .GIF");
    sys.msgBox(text, 320, QStringLiteral("Information Quelmar"));
}

// Minimise under a caption that carries the version.
void Form1::Command4_Click()
{
    setCaption(QStringLiteral(" Quelmar  V.") + Version::text());
    setWindowState(1);
}

// Quit, unless a search is running.
void Form1::Commande3_Click()
{
    if (dialog().refuseWhileSearching())
        return;
    app.end();
}

void Form1::etiquette1_Click() { app.showAbout(); }

void Form1::pub_Click() { app.showAbout(); }

} // namespace ql
