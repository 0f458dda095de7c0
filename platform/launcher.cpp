#include "platform/launcher.h"

#include "platform/errors.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

bool isExecutableFile(const QString& nativePath)
{
    const QByteArray p = FileSystem::encodeName(nativePath);
    struct stat st;
    return ::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.constData(), X_OK) == 0;
}

// The bare name of a program path in the program's form, as written.
QString bareName(const QString& programPath)
{
    QString p = programPath.trimmed();
    const qsizetype cut = p.lastIndexOf(u'\\');
    if (cut >= 0)
        p = p.mid(cut + 1);
    else if (p.size() >= 2 && p[1] == u':')
        p = p.mid(2);
    return p.trimmed();
}

// What the process API passes on byte for byte (it encodes every text as UTF-8).
bool passesUnchanged(const QString& s)
{
    return QFile::encodeName(s) == FileSystem::encodeName(s);
}

} // namespace

QString Launcher::fixedKey(const QString& programPath)
{
    // A native path ("/usr/bin/write") is never one of the fixed programs.
    if (programPath.contains(u'/'))
        return {};
    QString key = bareName(programPath).toUpper();
    if (key.endsWith(QLatin1String(".EXE")))
        key.chop(4);
    static const QStringList keys = {
        QStringLiteral("MPLAYER"), QStringLiteral("MPLAYER2"), QStringLiteral("MOVIEPLAYER"),
        QStringLiteral("CDPLAYER"), QStringLiteral("NOTEPAD"), QStringLiteral("PBRUSH"),
        QStringLiteral("PSP"), QStringLiteral("WRITE"), QStringLiteral("MSINFO32")};
    return keys.contains(key) ? key : QString();
}

QList<Launcher::Candidate> Launcher::candidates(const QString& key)
{
    static const QHash<QString, QList<Candidate>> table = [] {
        const QList<Candidate> players = {{QStringLiteral("vlc"), {}},       {QStringLiteral("mpv"), {}},
                                          {QStringLiteral("celluloid"), {}}, {QStringLiteral("totem"), {}},
                                          {QStringLiteral("parole"), {}},    {QStringLiteral("smplayer"), {}},
                                          {QStringLiteral("mplayer"), {}}};
        QHash<QString, QList<Candidate>> t;
        t.insert(QStringLiteral("MPLAYER"), players);
        t.insert(QStringLiteral("MPLAYER2"), players);
        t.insert(QStringLiteral("MOVIEPLAYER"), players);
        t.insert(QStringLiteral("CDPLAYER"), players);
        t.insert(QStringLiteral("NOTEPAD"),
                 {{QStringLiteral("gnome-text-editor"), {}}, {QStringLiteral("gedit"), {}},
                  {QStringLiteral("mousepad"), {}}, {QStringLiteral("kate"), {}}, {QStringLiteral("kwrite"), {}},
                  {QStringLiteral("xed"), {}}, {QStringLiteral("pluma"), {}}, {QStringLiteral("featherpad"), {}},
                  {QStringLiteral("leafpad"), {}}});
        t.insert(QStringLiteral("PBRUSH"),
                 {{QStringLiteral("kolourpaint"), {}}, {QStringLiteral("pinta"), {}}, {QStringLiteral("mtpaint"), {}}});
        t.insert(QStringLiteral("PSP"), {{QStringLiteral("gimp"), {}}, {QStringLiteral("krita"), {}}});
        t.insert(QStringLiteral("WRITE"),
                 {{QStringLiteral("lowriter"), {}},
                  {QStringLiteral("libreoffice"), {QStringLiteral("--writer")}},
                  {QStringLiteral("abiword"), {}}});
        t.insert(QStringLiteral("MSINFO32"), {{QStringLiteral("hardinfo"), {}}, {QStringLiteral("hardinfo2"), {}}});
        return t;
    }();
    return table.value(key);
}

QString Launcher::resolveCandidate(const QString& key, Candidate* chosen) const
{
    const QList<Candidate> list = candidates(key);
    if (list.isEmpty())
        return {};
    // Only absolute entries of PATH count: an empty or relative entry would name the folder
    // the program happens to stand in.
    const QStringList dirs = FileSystem::decodeName(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const Candidate& c : list) {
        for (const QString& d : dirs) {
            if (!d.startsWith(u'/'))
                continue;
            const QString path = QDir::cleanPath(d + u'/' + c.program);
            if (isExecutableFile(path)) {
                if (chosen)
                    *chosen = c;
                return path;
            }
        }
    }
    return {};
}

QString Launcher::resolveFixed(const QString& key) const
{
    return resolveCandidate(key, nullptr);
}

QString Launcher::existsFixed(const QString& programPath) const
{
    const QString key = fixedKey(programPath);
    if (key.isEmpty() || resolveFixed(key).isEmpty())
        return {};
    return bareName(programPath);
}

void Launcher::launch(const QString& program, const QString& file, const QString& workingDir, int windowStyle)
{
    Q_UNUSED(windowStyle)  // no candidate offers a plain "maximised" switch: style 3 starts it as style 1
    QString native;
    QStringList args;
    const QString key = fixedKey(program);
    if (!key.isEmpty()) {
        Candidate c;
        native = resolveCandidate(key, &c);
        if (native.isEmpty())
            raise(ErrFileNotFound, program);
        args = c.leading;
    } else {
        native = program;
        if (!native.startsWith(u'/') || !isExecutableFile(native))
            raise(ErrFileNotFound, program);
    }
    if (!file.isEmpty()) {
        // A name starting with '-' would read as an option: "./-x" names the same file in the
        // working folder. Every other name goes as it is, as one argument.
        args.append(file.startsWith(u'-') ? QStringLiteral("./") + file : file);
    }
    // The process API writes every text as UTF-8: a name holding bytes that are not UTF-8
    // cannot reach the program unchanged, so it is not launched at all.
    if (!passesUnchanged(native) || !passesUnchanged(workingDir))
        raise(ErrFileNotFound, program);
    for (const QString& a : std::as_const(args)) {
        if (!passesUnchanged(a))
            raise(ErrFileNotFound, file);
    }
    if (onLaunch) {
        onLaunch(native, args, workingDir);
        return;
    }
    if (!QProcess::startDetached(native, args, workingDir))
        raise(ErrFileNotFound, program);
}

} // namespace ql
