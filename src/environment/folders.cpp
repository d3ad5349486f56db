#include "hs_reg.h"

#include "log/textfil.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/ui.h"

#include <QDir>

namespace hs_reg {

namespace {

const QString kFolders = QStringLiteral("FOLDERS");

QString keyOf(const QString& name) { return name + QStringLiteral("_folder"); }

QString cut(const QString& text) { return text.size() > kMaxText ? text.left(kMaxText) : text; }

// Switches to FOLDERS for the length of one operation and puts the caller's
// section back, also when the operation fails.
class FoldersSection {
public:
    FoldersSection() : saved_(CurrentIniSection()) { SetIniSection(kFolders); }
    ~FoldersSection() { SetIniSection(saved_); }
    FoldersSection(const FoldersSection&) = delete;
    FoldersSection& operator=(const FoldersSection&) = delete;

private:
    QString saved_;
};

} // namespace

QString MakerFolder()
{
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        base = home + QStringLiteral("/.local/share");
    }
    if (base.endsWith(platform::paths::kSep))
        base.chop(1);
    return base + QStringLiteral("/Tovaldir/");
}

void WriteFolderKey(const QString& name, const QString& path)
{
    FoldersSection folders;
    WriteIniString(keyOf(cut(name)), platform::paths::withTrailingSeparator(cut(path)));
}

QString tovaldirpath(const QString& folderName)
{
    const QString maker = MakerFolder();
    const QString name = cut(folderName);
    if (name.isEmpty())
        return maker;

    QString path;
    {
        FoldersSection folders;
        path = ReadIniString(keyOf(name));
    }
    if (path.isEmpty())
        path = maker + platform::paths::folderNameToPath(name) + platform::paths::kSep;

    if (!platform::paths::isFolder(path) && name != QLatin1String("bin") && path.contains(maker)) {
        textfil::WriteLog(QStringLiteral("hs_reg.tovaldirpath(") + name + QStringLiteral("): Lager mappen ") + path);
        QDir().mkpath(path);
    }
    path = platform::paths::withTrailingSeparator(path);
    WriteFolderKey(name, path);
    SaveIniFileQuietly();
    return cut(path);
}

QString LogFolder()
{
    const QString path = tovaldirpath(QStringLiteral("log"));
    if (!platform::paths::isFolder(path)) {
        WriteFolderKey(QStringLiteral("log"), MakerFolder() + QStringLiteral("log/"));
        QDir().mkpath(tovaldirpath(QStringLiteral("log")));
    }
    return tovaldirpath(QStringLiteral("log"));
}

QString SelectFolder(const QString& path)
{
    QString folder;
    if (!platform::PickFolder(QStringLiteral("Velg mappe"), folder) || folder.isEmpty())
        return path;
    while (folder.size() > 1 && folder.endsWith(platform::paths::kSep))
        folder.chop(1);
    return folder;
}

QString ProgramTextPath()
{
    QString name = platform::paths::fileName(platform::ProgramFilePath());
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return SettingsFolder() + name + QStringLiteral(".TXT");
}

} // namespace hs_reg
