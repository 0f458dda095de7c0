#include "platform/services.h"

#include "platform/pictures.h"
#include "platform/errors.h"
#include "platform/twips.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

Services::Services(FileSystem f, std::unique_ptr<MessageBoxes> msg, Registry reg)
    : fs(std::move(f)), registry(std::move(reg)), messages(std::move(msg))
{
}

std::unique_ptr<Services> Services::system()
{
    return std::make_unique<Services>(FileSystem::system(), std::make_unique<QtMessageBoxes>(), Registry::system());
}

int Services::msgBox(const QString& text, int style, const QString& title)
{
    // A box must show the normal pointer even while an operation has the hourglass up.
    const int saved = pointer_;
    if (saved != 0)
        setMousePointer(0);
    const int answer = messages->show(text, style, title);
    if (saved != 0)
        setMousePointer(saved);
    return answer;
}

QString Services::dir(const QString& pattern) const
{
    if (!Launcher::fixedKey(pattern).isEmpty())
        return launcher.existsFixed(pattern);
    return fs.dir(pattern);
}

void Services::shell(const QString& program, const QString& fileName, int windowStyle)
{
    // A bare name resolves in the working folder, which the program inherits; a path in the
    // program's own form (a search result) is handed over as the native path it names.
    static const QRegularExpression hasDrive(QStringLiteral("^[A-Za-z]:"));
    const QString file = fileName.contains(QLatin1Char('\\')) || hasDrive.match(fileName).hasMatch()
        ? fs.toNative(fileName) : fileName;
    shell(program, FileRef{file}, windowStyle);
}

namespace {

// What the launched program is handed: an entry of the working folder, which the program
// inherits, by its bare name as the user sees it in the list (with "./" before a name that a
// program would take for an option); any other file by its whole native path.
QString launchArgument(const FileRef& file, const QString& cwd)
{
    if (file.isEmpty())
        return {};
    const qsizetype slash = file.native.lastIndexOf(u'/');
    const QString folder = file.native.left(slash);
    const QString here = cwd.endsWith(u'/') ? cwd.chopped(1) : cwd;
    if (slash < 0 || folder != here)
        return file.native;
    const QString name = file.native.mid(slash + 1);
    return name.startsWith(u'-') ? QStringLiteral("./") + name : name;
}

} // namespace

void Services::shell(const QString& program, const FileRef& file, int windowStyle)
{
    const QString cwd = fs.toNative(fs.curDir());
    const QString argument = launchArgument(file, cwd);
    if (!Launcher::fixedKey(program).isEmpty()) {
        launcher.launch(program, argument, cwd, windowStyle);
        return;
    }
    if (program.trimmed().isEmpty())
        raise(ErrFileNotFound);
    launcher.launch(fs.toNative(program), argument, cwd, windowStyle);
}

QImage Services::loadPicture(const QString& name, bool anyKind) const
{
    return loadPicture(fs.ref(name), anyKind);
}

QImage Services::loadPicture(const FileRef& file, bool anyKind) const
{
    return loadPictureView(file, anyKind, {}).shown;
}

ViewPicture Services::readPictureView(const FileRef& file, bool anyKind, const ViewRequest& want)
{
    if (file.isEmpty())
        return {};
    const QByteArray bytes = FileSystem::encodeName(file.native);
    if (bytes == file.native.toUtf8())
        return Pictures::loadView(file.native, anyKind, want);
    // A name whose bytes are not UTF-8 cannot be opened through Qt's own name conversion: it is
    // opened by its bytes (without blocking on a pipe), and only a plain file is read.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        raise(errno == ENOENT || errno == ENOTDIR ? ErrFileNotFound : ErrPathFileAccess, file.native);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(ErrPathFileAccess, file.native);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Pictures::loadOpenFileView(fd, anyKind, want);
}

void Services::savePicture(const QImage& picture, const FileRef& file) const
{
    if (file.isEmpty())
        raise(ErrBadFileName);
    Pictures::saveBmp(picture, file.native);
}

double Services::screenWidth() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? toTwips(s->geometry().width()) : 640 * kTwipsPerPixel;
}

double Services::screenHeight() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? toTwips(s->geometry().height()) : 480 * kTwipsPerPixel;
}

void Services::setMousePointer(int p)
{
    if (p == pointer_)
        return;
    if (p == 11) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    pointer_ = p;
}

void Services::doEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace ql
