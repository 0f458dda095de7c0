// The about box: its controls, the texts set at load, and the system-information launcher.
#include "about/aide.h"

#include "platform/artwork.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "app/Program.h"

namespace ql {

aide::aide(Program& program) : Form(program), app(program), sys(program.sys)
{
    build();
}

aide::~aide() = default;

void aide::build()
{
    setBorderless(false);
    setShowInTaskbar(false);
    setClientSize(5730, 3990);
    centre();
    setIcon(appIcon());
    QWidget* me = widget();

    picIcon.place(me, 690, 480, 1605, 1470);
    picIcon.setAutoSize(true);
    picIcon.setPicture(artworkImage(QStringLiteral("about")));
    Label1.place(me, 3090, 450, 1845, 375);
    Label1.setCaption(QStringLiteral("Q u e l m a r"));
    Label1.setFont(QStringLiteral("Pristina"), 15.75, true);
    Label1.setForeColor(0x00C00000);
    Label1.setBackColor(0x00C0C0C0);
    lblVersion.place(me, 3120, 930, 2505, 225);
    lblVersion.setFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    lblVersion.setForeColor(0x000000C0);
    lblDescription.place(me, 3120, 1320, 1605, 990);
    lblDescription.setCaption(QStringLiteral("Visionneur /  Editeur .. Copyright © Quelmar") + u'\r'
                              + QStringLiteral("Tous droits réservés"));
    lblDescription.setFont(QStringLiteral("MS Sans Serif"), 8.25);
    lblDescription.setForeColor(0x00FF0000);
    Line1_1.setEnds(me, 90, 2445, 5654, 2445, 0x00808080, 1);
    Line1_0.setEnds(me, 105, 2460, 5654, 2460, 0x00FFFFFF, 2);
    lblDisclaimer.place(me, 210, 2550, 3870, 1365);
    lblDisclaimer.setFont(QStringLiteral("MS Sans Serif"), 8.25);
    lblDisclaimer.setForeColor(0x00FF0000);
    cmdOK.place(me, 4320, 3030, 1260, 345);
    cmdOK.setCaption(QStringLiteral("OK"));
    cmdOK.setDefault(true);
    cmdOK.setCancel(true);
    defaultButton = &cmdOK;
    cancelButton = &cmdOK;
    cmdSysInfo.place(me, 4320, 3540, 1245, 345);
    cmdSysInfo.setCaption(QStringLiteral("&Infos système..."));

    cmdOK.onClick = [this] { cmdOK_Click(); };
    cmdSysInfo.onClick = [this] { cmdSysInfo_Click(); };
}

void aide::Form_Load()
{
    setCaption(QStringLiteral("À propos de ") + kAppTitle);
    lblVersion.setCaption(QStringLiteral("Version ") + Version::text());
    lblDisclaimer.setCaption(QStringLiteral("Avertissement..") + u'\r'
                             + QStringLiteral("Aucune responsabilité ne peut etre retenue") + u'\r'
                             + QStringLiteral("A la suite de problémes que vous pourriez rencontrés") + u'\r'
                             + QStringLiteral("A la suite ou pendant l'utilisation de ce programme") + u'\r'
                             + QStringLiteral("Vous utilisez ce programme en toute connaissance de cause"));
}

void aide::cmdOK_Click() { unload(); }

void aide::cmdSysInfo_Click() { StartSysInfo(); }

// Finds the system-information tool through the registry and starts it.
void aide::StartSysInfo()
{
    try {
        uint32_t root = HKEY_LOCAL_MACHINE_;
        QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
        QString valueName = QStringLiteral("PATH");
        QString value;
        QString command;
        if (GetKeyValue(root, key, valueName, value)) {
            command = value;
        } else {
            key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
            valueName = QStringLiteral("MSINFO");
            if (!GetKeyValue(root, key, valueName, value))
                raise(ErrFileNotFound);
            command = value + QStringLiteral("\\MSINFO32.EXE");
            if (sys.dir(command).isEmpty())
                raise(ErrFileNotFound);
        }
        // The whole text is the program; nothing is passed to it.
        sys.shell(command, QString(), 1);
    } catch (const PlatformError&) {
        sys.msgBox(QStringLiteral("Les informations système ne sont pas disponibles actuellement"), 0);
    }
}

// Reads one value of the registry as text. Only read access is asked for: a machine-wide key
// refuses anything more to an ordinary account.
bool aide::GetKeyValue(uint32_t& KeyRoot, QString& KeyName, QString& SubKeyRef, QString& KeyVal)
{
    Registry& reg = sys.registry;
    uint32_t hKey = 0;
    auto failed = [&] {
        KeyVal.clear();
        reg.RegCloseKey(hKey);
        return false;
    };

    if (reg.RegOpenKeyExA(KeyRoot, KeyName, 0, KEY_READ_, &hKey) != ERROR_SUCCESS_)
        return failed();

    constexpr uint32_t kBufferSize = 1024;
    QByteArray buffer(kBufferSize, '\0');
    uint32_t size = kBufferSize;
    uint32_t type = 0;
    if (reg.RegQueryValueExA(hKey, SubKeyRef, 0, &type, buffer.data(), &size) != ERROR_SUCCESS_)
        return failed();

    // Data of no length has no last character to look at: the caller's handler takes it.
    if (size == 0 || size > kBufferSize) {
        reg.RegCloseKey(hKey);
        raise(ErrCallRefused);
    }
    // A string ends in its NUL; data without one stays whole.
    const QByteArray kept = buffer.left(buffer.at(size - 1) == '\0' ? size - 1 : size);

    if (type == REG_SZ_) {
        KeyVal = FileSystem::decodeName(kept);
    } else if (type == REG_DWORD_) {
        // The number held by the kept bytes, least significant byte first, in decimal.
        quint64 number = 0;
        for (qsizetype i = kept.size() - 1; i >= 0; --i)
            number = (number << 8) | quint8(kept.at(i));
        KeyVal = QString::number(number);
    }

    reg.RegCloseKey(hKey);
    return true;
}

} // namespace ql
