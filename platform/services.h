#pragma once
// The system services the windows use, held by the program object so that tests substitute them.
#include "platform/filesystem.h"
#include "platform/launcher.h"
#include "platform/msgbox.h"
#include "platform/pictures.h"
#include "platform/registry.h"

#include <QImage>
#include <memory>

namespace ql {

class Services {
public:
    Services(FileSystem fs, std::unique_ptr<MessageBoxes> msg, Registry reg = {});
    // The real machine: its drives, Qt message boxes, the registry stand-in.
    static std::unique_ptr<Services> system();

    FileSystem fs;
    Launcher launcher;
    Registry registry;
    std::unique_ptr<MessageBoxes> messages;

    // Message box; answers 1 OK, 6 Yes, 7 No.
    int msgBox(const QString& text, int style = 0, const QString& title = {});
    // Existence test: a fixed program path answers through the launcher's table, anything else
    // through the file system.
    QString dir(const QString& pattern) const;
    // Starts a program with the file as its one argument, in the current folder of the current
    // drive. A fixed program path goes through the table; any other names a file in program form.
    void shell(const QString& program, const QString& file, int windowStyle = 1);
    // The same with the file itself: an entry of the working folder goes by its bare name, any
    // other file by its whole native path (nothing for an empty one).
    void shell(const QString& program, const FileRef& file, int windowStyle = 1);
    // Picture of a file in program form, or of the file itself; an empty name gives an empty
    // picture. `anyKind` takes any picture Qt's readers recognise by content, beyond the five kinds.
    QImage loadPicture(const QString& name, bool anyKind = false) const;
    QImage loadPicture(const FileRef& file, bool anyKind = false) const;
    // The same for a view that shows only part of the picture or shows it scaled (see Pictures);
    // an empty name gives an empty picture.
    ViewPicture loadPictureView(const FileRef& file, bool anyKind, const ViewRequest& want) const
    {
        return readPictureView(file, anyKind, want);
    }
    // The same, touching nothing of the services: safe on any thread.
    static ViewPicture readPictureView(const FileRef& file, bool anyKind, const ViewRequest& want);
    // Writes the picture as BMP (52 for an empty file).
    void savePicture(const QImage& picture, const FileRef& file) const;

    // Screen size in twips and the screen-wide pointer (0 default, 11 hourglass), set, not stacked.
    double screenWidth() const;
    double screenHeight() const;
    int mousePointer() const { return pointer_; }
    void setMousePointer(int p);

    // Processes pending events.
    void doEvents();

private:
    int pointer_ = 0;
};

} // namespace ql
