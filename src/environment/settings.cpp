#include "environment/hs_reg.h"
#include "environment/internal.h"

#include "log/logfile.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/sharedfile.h"
#include "platform/core/notice.h"

#include <memory>

namespace hs_reg {

namespace {

const QString kStandard = QStringLiteral("STANDARD");

struct State {
    QString settingsPath;
    QString settingsFolder;
    QString ipOption;
    QString userOption;
    QString section = kStandard;
    std::unique_ptr<platform::MemIniFile> store;
    bool unreadable = false; // the file could not be read: never write it
    bool written = false;    // the store has written the file in this run
    int collectors = 0;      // WriteCollectors open
    bool collected = false;  // a write of SaveIniFileQuietly is waiting
    int weakWrites = 0;      // WeakWrites open
    int generation = 0;      // SettingsGeneration
};

State& state()
{
    static State s;
    return s;
}

platform::MemIniFile& store()
{
    if (!state().store)
        throw platform::Error(QStringLiteral("Innstillingene er ikke lastet."));
    return *state().store;
}


void save(State& s)
{
    store().save(s.settingsPath);
    if (s.store->tookInOtherContent())
        ++s.generation;
    s.written = true;
    // What was collected is on the disk now.
    s.collected = false;
}

void saveQuietly(State& s)
{
    s.collected = false;
    if (!s.store || SettingsFileProtected())
        return;
    try {
        // Each folder resolution writes the file. Once this run has written
        // it, a write with no change of this run's to put in is left out: a
        // start and the dialog's load resolve some twenty folders, and every
        // write is a new file synced to the disk. (A save only ever puts this
        // run's changes into the file, so without any it would write what is
        // there.)
        if (s.written && !s.store->hasUnsavedChanges())
            return;
        save(s);
    } catch (const platform::Error& e) {
        textfil::WriteLog(QStringLiteral("FEIL: ") + e.message());
    }
}

} // namespace

QString SettingsPath() { return state().settingsPath; }
QString SettingsFolder() { return state().settingsFolder; }

void SetSettingsPath(const QString& path)
{
    state().settingsPath = path;
    state().settingsFolder = platform::paths::folderOf(path);
}

void SetSettingsFolder(const QString& folder) { state().settingsFolder = folder; }

QString IpOption() { return state().ipOption; }
QString UserOption() { return state().userOption; }
void SetIpOption(const QString& value) { state().ipOption = Cut(value, 15); }
void SetUserOption(const QString& value) { state().userOption = Cut(value, 63); }

QString Cut(const QString& text, int limit) { return text.size() > limit ? text.left(limit) : text; }

void SetIniSection(const QString& section) { state().section = Cut(section, kMaxSection); }
void ResetIniSection() { state().section = kStandard; }
QString CurrentIniSection() { return state().section; }

Section::Section(QStringView name) : name_(Cut(name.toString(), kMaxSection)) {}

QString Section::readString(const QString& key) const
{
    return Cut(store().readString(name_, Cut(key, kMaxText)), kMaxText);
}

int TextToInt(const QString& text, int fallback)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return int(v);
}

int Section::readInteger(const QString& key) const
{
    QString value;
    if (!store().read(name_, Cut(key, kMaxText), &value))
        return 0;
    return TextToInt(value, 0);
}

bool Section::readBool(const QString& key) const { return readInteger(key) != 0; }

void Section::writeString(const QString& key, const QString& value) const
{
    using Strength = platform::MemIniFile::Strength;
    store().write(name_, Cut(key, kMaxText), Cut(value, kMaxText),
                  state().weakWrites > 0 ? Strength::Weak : Strength::Strong);
}

void Section::writeInteger(const QString& key, int value) const { writeString(key, QString::number(value)); }

void Section::writeBool(const QString& key, bool value) const
{
    writeString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ReadIniString(const QString& key) { return Section(state().section).readString(key); }
int ReadIniInteger(const QString& key) { return Section(state().section).readInteger(key); }
bool ReadIniBool(const QString& key) { return Section(state().section).readBool(key); }
void WriteIniString(const QString& key, const QString& value) { Section(state().section).writeString(key, value); }

WeakWrites::WeakWrites() { ++state().weakWrites; }
WeakWrites::~WeakWrites() { --state().weakWrites; }

void WriteIniInteger(const QString& key, int value) { Section(state().section).writeInteger(key, value); }
void WriteIniBool(const QString& key, bool value) { Section(state().section).writeBool(key, value); }

void LoadIniFile()
{
    State& s = state();
    WriteCollectedNow();
    auto ini = std::make_unique<platform::MemIniFile>();
    QString reason;
    if (ini->load(s.settingsPath, &reason) == platform::MemIniFile::LoadResult::Unreadable) {
        s.unreadable = true;
        platform::Notify(QStringLiteral("FEIL"),
                         QStringLiteral("Kan ikke lese innstillingsfilen %1: %2\n"
                                        "Filen blir ikke lagret av dette programmet.")
                             .arg(s.settingsPath, reason));
    }
    s.store = std::move(ini);
    ++s.generation;
}

void SaveIniFile()
{
    State& s = state();
    if (s.unreadable)
        throw platform::Error(QStringLiteral("Kan ikke lagre filen %1: filen kunne ikke leses, og blir ikke "
                                             "skrevet over.")
                                  .arg(s.settingsPath));
    save(s);
}

void FreeIniFile()
{
    WriteCollectedNow();
    state().store.reset();
}

void FlushIniFile()
{
    SaveIniFile();
    const platform::FileStamp saved = store().stamp();
    const int generation = state().generation;
    FreeIniFile();
    LoadIniFile();
    // The load gives back what the save wrote, unless another program wrote
    // the file in between: only then does the store hold anything new.
    const platform::FileStamp& loaded = store().stamp();
    if (saved.exists && loaded.exists && saved.device == loaded.device && saved.inode == loaded.inode
        && saved.size == loaded.size && saved.mtimeNs == loaded.mtimeNs && saved.checksum == loaded.checksum)
        state().generation = generation;
}

bool ReloadIniFileIfChanged()
{
    State& s = state();
    if (!s.store || s.unreadable)
        return false;
    WriteCollectedNow();
    if (!s.store->reload(s.settingsPath))
        return false;
    ++s.generation;
    return true;
}

int SettingsGeneration() { return state().generation; }

bool IniFileLoaded() { return state().store != nullptr; }

bool SettingsFileProtected()
{
    return state().unreadable || platform::paths::isReadOnlyFile(state().settingsPath)
        || platform::paths::isNotWritableByThisUser(state().settingsPath);
}

void SaveIniFileQuietly()
{
    State& s = state();
    if (s.collectors > 0) {
        s.collected = true;
        return;
    }
    saveQuietly(s);
}

WriteCollector::WriteCollector() { ++state().collectors; }

WriteCollector::~WriteCollector()
{
    State& s = state();
    if (--s.collectors == 0 && s.collected)
        saveQuietly(s);
}

void WriteCollectedNow()
{
    State& s = state();
    if (s.collected)
        saveQuietly(s);
}

void ShutdownIniFile()
{
    State& s = state();
    try {
        // The program is ending: a lock another program holds is not waited
        // for (but as long as a save takes, when this run has something left
        // to write).
        if (s.store && !SettingsFileProtected()) {
            const bool unsaved = s.store->hasUnsavedChanges();
            try {
                s.store->save(s.settingsPath, unsaved ? platform::LockWait::Brief : platform::LockWait::None);
            } catch (const platform::LockBusy&) {
                // With nothing of this run's to add, the other program's write is all there is to it.
                if (unsaved)
                    throw;
            }
        }
    } catch (...) {
        textfil::WriteLog(QStringLiteral("INI-CRASH i HS_REG"));
    }
    s.collected = false;
    s.store.reset();
}

void ResetState()
{
    state() = State{};
    internal::ResetIdentification();
    internal::ResetVersions();
    internal::UnstoredProgramFolder().clear();
}

} // namespace hs_reg
