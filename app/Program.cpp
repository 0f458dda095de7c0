#include "app/Program.h"

#include "about/aide.h"
#include "dialog/Form2.h"
#include "platform/msgbox.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "viewer/Form1.h"

#include <QApplication>
#include <QFileInfo>

namespace ql {

QString Version::text()
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

Program::Program(std::unique_ptr<Services> services, QString programFolder)
    : sys(*services), services_(std::move(services))
{
    programFolder_ = sys.fs.fromNative(programFolder);
    installFontSubstitutes();
    installFrenchTranslations();
    // Every control starts in the old windows' default font (MS Sans Serif 8.25 stands in):
    // the forms are laid out in fixed sizes around it, and a text box lays its text out once
    // in the application font as soon as it is made, before it reaches its form.
    QApplication::setFont(oldFont(QStringLiteral("MS Sans Serif"), 8.25));
    Pictures::configureImageLimits();
}

Program::~Program()
{
    quiet = true;
    about_.reset();
    form2_.reset();
    form1_.reset();
}

Form1& Program::form1()
{
    if (!form1_) {
        form1_ = std::make_unique<Form1>(*this);
        form1_->load();
    }
    return *form1_;
}

Form2& Program::form2()
{
    if (!form2_) {
        form2_ = std::make_unique<Form2>(*this);
        form2_->load();
    }
    return *form2_;
}

void Program::start()
{
    Form1& f = form1();
    f.centre();
    f.show();
}

void Program::openWith(const QString& nativePath)
{
    const QFileInfo info(nativePath);
    const bool folder = info.isDir();
    const QString place = sys.fs.fromNative(folder ? info.absoluteFilePath() : info.absolutePath());
    if (!info.exists() || !info.isReadable() || (!folder && !info.isFile()) || place.isEmpty()) {
        sys.msgBox(QStringLiteral("Impossible d'ouvrir « ") + nativePath
                       + QStringLiteral(" » : ce fichier ou ce dossier est introuvable ou illisible."),
                   16);
        return;
    }
    Form2& d = form2();
    d.lecteur1.setDrive(place.left(2));
    d.répertoire1.setPath(place);
    // The viewer follows the dialog as when the dialog closes.
    Form1& f = form1();
    f.Form_Activate();
    if (folder)
        return;
    const QString name = info.fileName();
    for (int i = 0; i < f.Fichier1.listCount(); ++i) {
        if (f.Fichier1.list(i) == name) {
            f.Fichier1.setListIndex(i);
            return;
        }
    }
    sys.msgBox(QStringLiteral("« ") + name + QStringLiteral(" » n'apparaît pas dans la liste des fichiers de son dossier."), 64);
}

void Program::showAbout()
{
    // A box still running its modal loop is neither replaced nor destroyed under it.
    if (about_ && about_->inModalLoop()) {
        about_->showModal();
        return;
    }
    about_ = std::make_unique<aide>(*this);
    about_->load();
    about_->showModal();
    // Closed: the box is discarded (a later showing loads it again).
    if (about_ && !about_->visible())
        about_.reset();
}

void Program::end()
{
    if (ended_)
        return;
    ended_ = true;
    if (about_)
        about_->hide();
    if (form2_)
        form2_->hide();
    if (form1_)
        form1_->hide();
    if (onEnd)
        onEnd();
    else
        QCoreApplication::exit(0);
}

} // namespace ql
