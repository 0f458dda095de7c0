#include "app/Program.h"

#include "about/aide.h"
#include "dialog/Form2.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "viewer/Form1.h"

#include <QApplication>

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

void Program::showAbout()
{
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
