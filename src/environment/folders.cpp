#include "environment/hs_reg.h"
#include "environment/internal.h"

#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"

#include <QDir>
#include <QFileInfo>

namespace hs_reg {

namespace {

const QString kFolders = QStringLiteral("FOLDERS");

QString keyOf(const QString& name) { return name + QStringLiteral("_folder"); }


// The longest folder path the suite keeps under the maker folder.
const QString kLongestTreeFolder = QStringLiteral("export/html/varer/");

// A clean absolute path: ".", ".." and doubled separators taken out (".."
// above the root is the root).
QString cleanAbsolute(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

// The folder the maker folder lies in, and whether it is the user's own.
// Empty, with `nothing` saying why, when there is no folder at all to take.
QString makerBase(bool* homeFound = nullptr, QString* nothing = nullptr)
{
    if (homeFound)
        *homeFound = true;
    if (nothing)
        nothing->clear();
    QString base = qEnvironmentVariable("APPDATA");
    if (!base.isEmpty()) {
        // A relative APPDATA is taken from the working directory, once and
        // for all: no key ever holds a path that depends on where a program
        // of the suite was started.
        if (QDir::isRelativePath(base)) {
            const QString working = platform::paths::WorkingFolder();
            if (working.isEmpty()) {
                if (nothing)
                    *nothing = QStringLiteral("APPDATA er en relativ sti (%1), og arbeidsmappen finnes ikke lenger")
                                   .arg(base);
                return {};
            }
            base = working + platform::paths::kSep + base;
        }
    } else {
        base = platform::paths::UserDataFolder(homeFound);
        if (base.isEmpty()) {
            if (nothing)
                *nothing = QStringLiteral("APPDATA, XDG_DATA_HOME og HOME er ikke satt, brukerdatabasen har ingen "
                                          "hjemmemappe for brukeren, og arbeidsmappen finnes ikke lenger");
            return {};
        }
    }
    base = cleanAbsolute(base);
    while (base.size() > 1 && base.endsWith(platform::paths::kSep))
        base.chop(1);
    if (platform::paths::isRoot(base))
        base.clear();
    return base;
}

// Why the settings file cannot hold this folder's path (and the paths of the
// folders under it, up to `longestBelow`), or empty when it can.
QString whyNotStorable(const QString& folder, const QString& longestBelow)
{
    if (!platform::cp1252::canEncode(folder))
        return QStringLiteral("Stien %1 har tegn som innstillingsfilen (tegntabell 1252) ikke kan lagre.").arg(folder);
    if (folder.size() + longestBelow.size() > kMaxText)
        return QStringLiteral("Stien %1 blir for lang for innstillingsfilen: stiene i den blir lengre enn %2 tegn.")
            .arg(folder, QString::number(kMaxText));
    return {};
}

} // namespace

QString MakerFolder()
{
    QString nothing;
    const QString base = makerBase(nullptr, &nothing);
    if (!nothing.isEmpty())
        return {};
    return base + platform::paths::kSep + QStringLiteral("Tovaldir") + platform::paths::kSep;
}

QString MakerFolderNotFound()
{
    QString nothing;
    makerBase(nullptr, &nothing);
    return nothing;
}

QString SettingsFolderChoice()
{
    if (!MakerFolderNotFound().isEmpty())
        return {};
    if (QFileInfo(QDir::current().filePath(kSettingsFileName)).isFile())
        return platform::paths::withTrailingSeparator(QDir::currentPath());
    return MakerFolder() + QStringLiteral("etc") + platform::paths::kSep;
}

bool FolderPathStorable(const QString& path) { return path.size() <= kMaxText && platform::cp1252::canEncode(path); }

QString FolderProblems()
{
    QStringList problems;
    bool homeFound = true;
    makerBase(&homeFound);
    const QString maker = MakerFolder();
    if (!homeFound)
        problems << QStringLiteral("Fant ingen hjemmemappe for brukeren (APPDATA, XDG_DATA_HOME og HOME er ikke satt, "
                                   "og brukerdatabasen har ingen): mappene legges i %1.")
                        .arg(maker);
    const QString makerWhy = whyNotStorable(maker, kLongestTreeFolder);
    if (!makerWhy.isEmpty())
        problems << makerWhy;
    const QString settings = SettingsFolder();
    if (!settings.isEmpty() && !settings.startsWith(maker)) {
        const QString settingsWhy = whyNotStorable(settings, QString());
        if (!settingsWhy.isEmpty())
            problems << settingsWhy;
    }
    const QString program = internal::UnstoredProgramFolder();
    if (!program.isEmpty())
        problems << whyNotStorable(platform::paths::withTrailingSeparator(program), QString())
                + QStringLiteral(" Det er programmets mappe, og nøklene bin_folder og doc_folder blir stående tomme.");
    if (problems.size() > (homeFound ? 0 : 1))
        problems << QStringLiteral("Programmet bruker mappene der de er, men lagrer ikke mappenøklene deres i "
                                   "innstillingsfilen.");
    return problems.join(u'\n');
}

void WriteFolderKey(const QString& name, const QString& path)
{
    // A path the file cannot hold exactly is never stored cut or with "?" in
    // it: the key is stored empty, which every program of the suite reads as
    // the folder's default place.
    const QString full = platform::paths::withTrailingSeparator(path);
    Section(kFolders).writeString(keyOf(Cut(name)), FolderPathStorable(full) ? full : QString());
}

QString tovaldirpath(const QString& folderName)
{
    const QString maker = MakerFolder();
    const QString name = Cut(folderName);
    if (name.isEmpty())
        return maker;

    QString path = Section(kFolders).readString(keyOf(name));
    const QString defaultPath = maker + platform::paths::folderNameToPath(name) + platform::paths::kSep;
    // A stored path as long as the limit may have been cut there: it is never used.
    if (path.size() >= kMaxText && path != defaultPath) {
        textfil::WriteLog(
            QStringLiteral("FEIL: mappenøkkelen %1 er %2 tegn lang og kan være kuttet; den blir ikke brukt: %3")
                .arg(keyOf(name), QString::number(path.size()), path));
        path.clear();
    }
    // The default path with "?" for what the file could not hold, as older
    // runs stored it, is the default path.
    if (path != defaultPath && !platform::cp1252::canEncode(defaultPath)
        && platform::cp1252::encode(path) == platform::cp1252::encode(defaultPath))
        path.clear();
    if (path.isEmpty())
        path = defaultPath;

    if (!platform::paths::isFolder(path) && name != QLatin1String("bin") && path.contains(maker)) {
        textfil::WriteLog(QStringLiteral("hs_reg.tovaldirpath(") + name + QStringLiteral("): Lager mappen ") + path);
        QDir().mkpath(path);
    }
    path = platform::paths::withTrailingSeparator(path);
    WriteFolderKey(name, path);
    SaveIniFileQuietly();
    // The whole path, also when the key could not hold it.
    return path;
}

QString LogFolder()
{
    const QString path = tovaldirpath(QStringLiteral("log"));
    if (!platform::paths::isFolder(path)) {
        WriteFolderKey(QStringLiteral("log"), MakerFolder() + QStringLiteral("log") + platform::paths::kSep);
        QDir().mkpath(tovaldirpath(QStringLiteral("log")));
    }
    return tovaldirpath(QStringLiteral("log"));
}

QString ProgramTextPath()
{
    QString name = platform::paths::fileName(platform::ProgramFilePath());
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return SettingsFolder() + name + QStringLiteral(".TXT");
}

QStringList StandardTextFiles()
{
    QStringList files{ProgramTextPath()};
    for (const char* name : {"FIRMA.TXV", "FIRMA.TXP", "FIRMA.TXB", "FIRMA.TXL"})
        files.append(SettingsFolder() + QLatin1String(name));
    return files;
}

} // namespace hs_reg
