#pragma once
// The suite's common environment: the settings store with its current section,
// the settings location fixed at start-up, the command-line values, the folder
// keys of section FOLDERS, machine and user identification, the installation
// tree and the temporary-file cleanup.

#include <QString>
#include <QStringList>

namespace hs_reg {

// ---- Settings location and command-line values (set by start-up only) ----
QString SettingsPath();                    // full path of TOVALDIR.INI
QString SettingsFolder();                  // its folder, ending in a separator
void SetSettingsPath(const QString& path); // also sets the folder
void SetSettingsFolder(const QString& folder);

QString IpOption();   // "-ip" value, at most 15 characters
QString UserOption(); // "--user" value, at most 63 characters
void SetIpOption(const QString& value);
void SetUserOption(const QString& value);

// ---- Settings store ----
inline constexpr int kMaxText = 255;
inline constexpr int kMaxSection = 63;

// The text cut to at most `limit` characters: the settings file's keys and
// values hold at most 255, its section names 63.
QString Cut(const QString& text, int limit = kMaxText);

// One section of the store, read and written by name without touching the
// current section of the calls below (as a value: copy it, keep it, drop it).
//     hs_reg::Section(u"FOLDERS").readString(QStringLiteral("bin"))
// Keys and values are cut as the calls below cut them; writes are weak while
// a WeakWrites is open, as theirs are.
class Section {
public:
    explicit Section(QStringView name);
    QString name() const { return name_; }
    QString readString(const QString& key) const;
    int readInteger(const QString& key) const;
    bool readBool(const QString& key) const;
    void writeString(const QString& key, const QString& value) const;
    void writeInteger(const QString& key, int value) const;
    void writeBool(const QString& key, bool value) const;

private:
    QString name_;
};

// The current section: the calls below read and write it. It is STANDARD
// until set, and ResetIniSection puts STANDARD back.

void SetIniSection(const QString& section);
void ResetIniSection();
QString CurrentIniSection();

QString ReadIniString(const QString& key);
int ReadIniInteger(const QString& key);
bool ReadIniBool(const QString& key);
void WriteIniString(const QString& key, const QString& value);
void WriteIniInteger(const QString& key, int value);
void WriteIniBool(const QString& key, bool value);

// While one is open, the writes above are weak: they give way to another
// program. Where the file on disk no longer holds what the store held for the
// key when it was written (another program changed the key, or added it where
// the store had none), the save keeps the other program's value. The setup
// dialog writes the keys of the controls the user has not changed so.
class WeakWrites {
public:
    WeakWrites();
    ~WeakWrites();
    WeakWrites(const WeakWrites&) = delete;
    WeakWrites& operator=(const WeakWrites&) = delete;
};

// Create the store from the settings path. A missing file gives an empty store.
// A file that exists but cannot be read gives an empty store and one message;
// from then on the program never writes that file.
void LoadIniFile();
// Write the store (this run's changes, into the file's latest content) to the settings path; throws platform::Error.
void SaveIniFile();
void FreeIniFile();
// SaveIniFile, FreeIniFile, LoadIniFile. A failed save throws and keeps the store.
void FlushIniFile();
bool IniFileLoaded();
// When the settings file on disk is no longer what the store last read or
// wrote (another program wrote it): reads it again, with this run's unsaved
// changes put into it as a save would; nothing is written. True when the store
// took in the file's new content. Nothing happens for a file that is gone or
// cannot be read, nor for one the program never writes.
bool ReloadIniFileIfChanged();
// A number that grows each time the store may have taken in values that this
// program did not write: a load, a save that found the file changed by another
// program (also between the save and the load of a flush), a reload. What shows
// the store's values is up to date while the number stays the same.
int SettingsGeneration();

// The writes that folder resolution makes on the side: skipped for a settings
// file that is read-only (or could not be read); any other failure becomes one
// "FEIL: " log line. Never throws. Inside a WriteCollector it only notes that
// the file is to be written.
void SaveIniFileQuietly();

// Collects the writes of SaveIniFileQuietly for the length of one piece of work
// (the start-up stages, one load of the setup dialog): the file is written once,
// when the outermost collector ends, with the content the last of the writes
// would have left. Anything that reads the settings file from disk or replaces
// the store (LoadIniFile, FreeIniFile, SaveIniFile, shutdown) writes what is
// collected first; so does WriteCollectedNow.
class WriteCollector {
public:
    WriteCollector();
    ~WriteCollector();
    WriteCollector(const WriteCollector&) = delete;
    WriteCollector& operator=(const WriteCollector&) = delete;
};
// Writes what the collectors hold now (nothing when nothing is waiting).
void WriteCollectedNow();

// True when the program does not write the settings file: it is read-only,
// this user may not write it, or it could not be read when the store was created.
bool SettingsFileProtected();

// Shutdown of the store: written unless protected, then released. A failure is
// logged as "INI-CRASH i HS_REG" and shutdown goes on. A lock another program
// holds is not waited for (only as long as a save takes, when this run has
// changes left to write): with nothing left, the write is then left out.
void ShutdownIniFile();

// Converting a stored text as the integer accessors do: a whole decimal number
// (optional sign) that fits in 32 bits, else the fallback.
int TextToInt(const QString& text, int fallback);

// ---- Folder keys ----
// APPDATA + "/Tovaldir/" (a relative APPDATA taken from the working
// directory); with APPDATA unset, the user's data folder ($XDG_DATA_HOME, else
// $HOME/.local/share, else the home folder of the password database) in its
// place. Ends in a separator. Normalised: no ".", ".." or doubled
// separators. Empty when there is no folder at all to take (MakerFolderNotFound
// says why): never one at the root of the file system.
QString MakerFolder();
// Why there is no maker folder (a relative APPDATA, or no home folder at all,
// with the working directory gone); empty when there is one.
QString MakerFolderNotFound();
// The settings file's name, in the folder SettingsFolderChoice gives.
inline const QString kSettingsFileName = QStringLiteral("TOVALDIR.INI");
// Where start-up looks for the settings file: the working directory when it
// holds a TOVALDIR.INI (a file, or a link to one), else the maker folder's etc
// folder. Ends in a separator. Empty when there is no maker folder
// (MakerFolderNotFound says why). Looks only: creates nothing.
QString SettingsFolderChoice();
// True when the settings file can hold the folder path exactly: at most 255
// characters, all of them in code page 1252.
bool FolderPathStorable(const QString& path);
// What start-up tells the user about the maker folder and the settings folder:
// no home folder found, or a path the settings file cannot hold (so their keys
// are not stored). One line per problem; empty when there is none.
QString FolderProblems();
// The folder's full path. A key the file holds with "?" in place of characters
// it cannot hold, or cut at the limit of 255 characters, is not used: the
// default path is. The path returned is never cut.
QString tovaldirpath(const QString& name);
// Stores the path with one trailing separator; a path the file cannot hold
// exactly (FolderPathStorable) is stored as an empty key, which reads as the
// folder's default place.
void WriteFolderKey(const QString& name, const QString& path);
QString LogFolder();

// The program's own text file: the settings folder followed by the program
// file's name with its extension replaced by "TXT" (a name without an
// extension gets ".TXT").
QString ProgramTextPath();
// The five standard text files the setup dialog edits: the program's own text
// file, then FIRMA.TXV, FIRMA.TXP, FIRMA.TXB and FIRMA.TXL in the settings folder.
QStringList StandardTextFiles();

// ---- Machine and user identification ----
// None of these shows a message or fails: what cannot be found reads as empty.
// The user's name in capital letters: the --user value, else the logon user,
// else "BRUKER". The first call settles the name for the run.
QString CurrentUserName();
// The logon user as stored: the value "Username" of key Network\Logon when that
// key exists, else USERNAME, else the account the program runs under.
QString ReadLogonUserName();
QString ReadComputerName();
QString ReadDomainName(); // "Domain", else "DhcpDomain"
// The -ip value; else empty without a domain; else the first interface's
// address, "DhcpIPAddress" before "IPAddress"; else "0.0.0.0".
QString ReadIPAddress();
QString ReadSpoolFolder();
// WINDIR + "/system32/drivers/etc" when that folder exists, else WINDIR;
// the system's folder (SystemHostsFolder) when WINDIR is unset. No trailing separator.
QString HostsFolder();
// The folder of this system's own hosts file: "/etc". Tests point it at a
// stand-in folder (an empty path gives "/etc" back); nothing else changes it.
QString SystemHostsFolder();
void SetSystemHostsFolder(const QString& folder);
QString TempFolder(); // TEMP as it is
// "LOGIN: <logon user>  node: <computer>.<domain> IP:<address>"
void WriteLoginLine();

// ---- Installation tree ----
// Creates one folder (its parent must exist) and logs what happened.
void mkdirsafe(const QString& path);
// mkdirsafe of the maker folder's folder of that name; stores its key anyway.
void MakeInstallFolder(const QString& name);
// Stores "bin" (the program file's folder) and returns it resolved.
QString ProgramFolder();
// "bin", "doc" beside it, and the suite's 24 folders under the maker folder.
void InstallFolderTree();

// ---- Temporary-file cleanup ----
// The suite's tmp folder, and with includeSystem TEMP, WINDIR's temp and the
// printer spool folder, each after its name check; the tmp key at a folder
// that is never emptied is said with one "FEIL: " line whatever its name.
void ClearTemporaryFiles(bool includeSystem);
// Deletes everything inside the folder and keeps the folder itself. The path
// is resolved once to its real path (no ".", "..", links) and the folder
// opened from the root down without following any link, so that every check
// is made on the folder that is emptied; a folder on the way replaced or moved
// meanwhile, or a path whose bytes are no text, is refused with one "FEIL: "
// line. Skipped are an empty path, a missing folder and a real path shorter
// than 7 characters (with its trailing separator). Refused with one "FEIL: "
// line: the root, /tmp, /var/tmp, the home folder, the maker folder, the
// settings folder, the log's folder, the program's own folder and every folder
// above one of them, and the system's own trees at any depth
// (platform::paths::SystemTreeOf). A symbolic link is deleted as an entry;
// what it points to is never touched; a file system mounted inside is left as
// it is (one "FEIL: " line). Works without recursion, with a bounded number of
// open folders, at any depth.
void ClearFolder(const QString& path);
// The deletion itself: clears folder (ending in a separator) and removes it
// unless it is topFolder. No checks: ClearFolder makes them.
void DeleteFolderTree(const QString& folder, const QString& topFolder);

// Back to the state at program start (tests).
void ResetState();

} // namespace hs_reg
