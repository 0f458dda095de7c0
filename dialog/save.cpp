// Save under another name, the dialog's side: the save and cancel buttons of the save frame.
#include "dialog/Form2.h"
#include "app/texts.h"

#include "platform/textcodec.h"
#include "viewer/Form1.h"
#include "app/Program.h"

namespace ql {

namespace {

const QString kSaveFailed = QStringLiteral(" Erreur recommencer ");
const QString kTabIdle = QStringLiteral(" DISQUE ");

// The name without its folder or drive part.
QString bareName(const QString& name)
{
    const qsizetype cut = name.lastIndexOf(u'\\');
    if (cut >= 0)
        return name.mid(cut + 1);
    if (name.size() >= 2 && name[1] == u':')
        return name.mid(2);
    return name;
}

// Whether the very name that the save would replace is taken (hidden files, names with a folder
// part and links, dangling ones too, included). A name with wildcards can never be written, so it
// replaces nothing.
bool targetExists(const FileSystem& fs, const QString& name)
{
    if (name.isEmpty() || hasWildcard(name))
        return false;
    bool taken = false;
    resumeNext([&] { taken = fs.occupied(fs.ref(name)); });
    return taken;
}

} // namespace

void Form2::enreg_Click()
{
    Form1& v = viewer();
    QString folder;
    QString typed;
    QString found;
    FileRef listed;
    bool exists = false;
    try {
        makeCurrent();
        folder = répertoire1.path();
        typed = nom.text();
        if (!listedName.isEmpty() && typed == listedName) {
            // The proposed entry of the file list: that entry of the folder, taken literally.
            listed = sys.fs.entry(folder, typed);
            exists = sys.fs.occupied(listed);
            found = typed;
        } else {
            // The typed name taken as a pattern: it counts as existing when the first match is
            // that very name, or when the name that would be written is taken by any other
            // spelling.
            found = sys.fs.dir(typed);
            exists = (!found.isEmpty() && found == typed) || targetExists(sys.fs, typed);
            if (exists && found.isEmpty())
                found = bareName(typed);
        }
    } catch (const PlatformError&) {
        // Without the dialog's folder current the name would land elsewhere: nothing is written.
        sys.msgBox(kSaveFailed, 0);
        return;
    }

    if (exists) {
        const QString question = QStringLiteral(" Ce fichier existe déja ! ") + u'\r'
                                 + QStringLiteral(" Vous allez ECRASER < ") + found + QStringLiteral(" >")
                                 + kBlankLine + QStringLiteral(" Voulez vous continuer ? ");
        if (sys.msgBox(question, 276, QStringLiteral(" Enregistrement de fichier ?")) != 6) {
            cmdSearch.setEnabled(true);
            return;
        }
    }

    try {
        const FileRef target = listed.isEmpty() ? sys.fs.writeTarget(typed) : listed;
        QString message;
        if (v.Txtedit.visible()) {
            // Written back in the encoding it was read with, so an unchanged text keeps its bytes.
            const QByteArray bytes = encodeText(v.Txtedit.text(), v.Txtedit.encoding) + QByteArrayLiteral("\r\n");
            sys.fs.writeFile(target, bytes);
            message = QStringLiteral(" Enregistrement Fichier texte : ");
        } else {
            sys.savePicture(v.dessin1.picture(), target);
            message = QStringLiteral(" Enregistrement Fichier image : ");
        }
        message += typed + QStringLiteral(" éffectué ") + u'\r' + QStringLiteral("dans dossier :") + folder;
        sys.msgBox(message, 0);
        v.Fichier1.refresh();
        SSTab1.setCaption(kTabIdle);
        cadre.setEnabled(false);
        cmdSearch.setEnabled(true);
        hide();
    } catch (const PlatformError&) {
        sys.msgBox(kSaveFailed, 0);
    }
}

void Form2::Command7_Click()
{
    SSTab1.setCaption(kTabIdle);
    cmdSearch.setEnabled(true);
    cadre.setEnabled(false);
    hide();
}

} // namespace ql
