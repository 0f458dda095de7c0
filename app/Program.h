#pragma once
// The program object: owns the services and the three windows. Form1 always; Form2 created on
// first reach (its Form_Load runs then); the about box created at each showing and discarded on
// close. Tests build a fresh one per case.
#include "platform/form.h"
#include "platform/services.h"

#include <functional>
#include <memory>

namespace ql {

class Form1;
class Form2;
class aide;

struct Version {
    static constexpr int major = 4;
    static constexpr int minor = 3;
    static constexpr int revision = 51;
    static QString text();  // "4.3.51"
};

class Program : public WindowManager {
public:
    // `programFolder`: the program's own folder in native form (start-up makes it the working
    // folder and looks for "pubm.bmp" there).
    Program(std::unique_ptr<Services> services, QString programFolder);
    ~Program() override;

    Services& sys;
    QString programFolder() const { return programFolder_; }  // program form ("C:\usr\lib\quelmar")

    // Creates the viewer (its Form_Load runs), then shows it centred and activates it.
    void start();
    // "Open with": a file (native path) puts the dialog on its drive and folder, selects it in
    // the file list and opens it as a click would; a folder only becomes the dialog's folder.
    // A missing or unreadable path, or a file the list does not show, gets a message and
    // changes nothing.
    void openWith(const QString& nativePath);
    Form1& form1();
    Form2& form2();
    bool hasForm2() const { return bool(form2_); }
    // Shows the about box modally; it is created afresh and discarded when closed.
    void showAbout();
    aide* about() const { return about_.get(); }

    // Ends the program at once: every window closes and no further event is handled.
    void end();
    bool ended() const { return ended_; }
    std::function<void()> onEnd;  // tests: replaces leaving the event loop

private:
    std::unique_ptr<Services> services_;
    QString programFolder_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<Form2> form2_;
    std::unique_ptr<aide> about_;
    bool ended_ = false;
};

} // namespace ql
