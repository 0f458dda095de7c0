// Builds the real services, creates the program and runs the event loop.
#include "platform/artwork.h"
#include "platform/services.h"
#include "app/Program.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        std::fputs("quelmar: aucun affichage graphique (DISPLAY non défini), la fenêtre ne peut pas s'ouvrir.\n", stderr);
        return 1;
    }
    // The windows draw their own fixed look and fonts: the desktop's platform theme (on a GNOME
    // desktop it loads the whole of GTK, 35-45 ms) would change nothing they show. A theme the
    // user names in QT_QPA_PLATFORMTHEME is still honoured.
    QApplication::setDesktopSettingsAware(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setApplicationVersion(ql::Version::text());
    QApplication::setDesktopFileName(QStringLiteral("org.quelmar.Quelmar"));
    QApplication::setWindowIcon(ql::appIcon());
    // The last window hidden is not the end: the viewer minimises and hides itself at times.
    QApplication::setQuitOnLastWindowClosed(false);

    // The program's own folder (through any link to the executable) holds "pubm.bmp".
    ql::Program program(ql::Services::system(), QCoreApplication::applicationDirPath());
    program.start();
    // "Open with": the one argument a file manager passes.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        program.openWith(args.at(1));
    return app.exec();
}
