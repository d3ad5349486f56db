// oppsett-ini: the suite's settings file from the command line, for scripts
// and for whoever sets up many machines. It reads and writes TOVALDIR.INI
// through the same store as the setup dialog: the lock, the merge with another
// program's changes, the atomic or safe in-place save, regular files only.

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/sharedfile.h"
#include "tool/iniapply.h"
#include "tool/inioutput.h"
#include "tool/iniversions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <cstdio>

using namespace oppsettini;

namespace {

// Printed as it stands by --help. The raw string ends at the first closing parenthesis followed by
// a double quote, so the text must not hold that pair. It repeats facts kept elsewhere: the 10
// seconds of Options::wait, the exit codes of toolerror.h and the names in kCommands. Change them
// together.
const char kHelp[] = R"(Bruk: oppsett-ini [VALG] KOMMANDO [ARGUMENTER]

Leser og endrer innstillingsfilen TOVALDIR.INI fra kommandolinjen, med samme
lås og samme lagring som Bruker oppsett: det som andre programmer skriver i
filen samtidig, blir stående.

Kommandoer:
  get SEKSJON NØKKEL          skriv ut verdien
  set SEKSJON NØKKEL VERDI    sett verdien
  unset SEKSJON NØKKEL        fjern nøkkelen
  remove-section SEKSJON      fjern seksjonen med alle nøklene
  list [SEKSJON]              skriv ut SEKSJON.NØKKEL=VERDI, en linje per nøkkel
  sections                    skriv ut navnene på seksjonene
  path                        skriv ut hvilken fil som brukes
  apply FIL                   sett verdiene i FIL (en INI-fil i UTF-8; «;unset
                              NØKKEL» fjerner en nøkkel; FIL «-» er standard inn)
                              på én gang: én lås, én lagring

Tidligere versjoner (før hver endring tas det innholdet som erstattes vare
på, i backup/oppsett i Tovaldir-mappen, for hver mappe med innstillinger for
seg; i Bruker oppsett: Ctrl+Shift+H):
  history [FIL]               skriv ut versjonene av innstillingsfilen, eller av
                              tekstfilen FIL (FIRMA.TXV, FIRMA.TXP, FIRMA.TXB,
                              FIRMA.TXL, oppsett.TXT), nyeste først: ID, TID,
                              HVEM og ENDRINGER (nøkler eller linjer som er
                              annerledes nå)
  show ID                     skriv ut versjonen (i UTF-8; --raw: bytene)
  diff ID [ID2]               skriv ut det som skiller versjonen fra filen nå
                              (eller fra versjonen ID2): SEKSJON.NØKKEL: da ->
                              nå, for en tekstfil linjene med - og +
  restore ID                  gjenopprett versjonen (det filen har nå, blir
                              tatt vare på som en egen versjon)

Valg:
  --file STI        bruk denne filen (ellers TOVALDIR.INI i arbeidsmappen, og
                    ellers den i etc-mappen under Tovaldir-mappen)
  --default TEKST   get: skriv ut TEKST når nøkkelen mangler
  --bool            get: les verdien som ja/nei (1 eller 0)
  --int             get: les verdien som et heltall (0 når den ikke er et tall)
  --raw             get, list, show: skriv ut bytene slik filen lagrer dem
                    (tegnsett Windows-1252)
  --json            list: skriv ut JSON, ett objekt per seksjon
  --dry-run         apply, restore: skriv ut det som ville endres
                    (SEKSJON.NØKKEL: gammel -> ny), uten å skrive noe
  --wait SEKUNDER   vent så lenge på låsen (standard 10)
  --log             skriv det som endres i loggen (oppsett-ini.log i loggmappen)
  --help            vis denne hjelpen

Avslutningskoder:
  0  gjort
  1  ikke funnet (en ukjent ID også; for --dry-run: noe ville endres; for
     diff: noe er forskjellig)
  2  feil bruk
  3  en verdi eller et navn som innstillingsfilen ikke kan lagre
  4  filen kan ikke leses eller skrives
  5  låsen var ikke ledig innen --wait SEKUNDER
)";

// Builds the failure and leaves the throw to the caller. The exit code is 2, and the pointer to
// --help is added here, so a caller's text need only say what is wrong.
Failure usage(const QString& text) { return Failure{kUsage, text + QStringLiteral("\nSe «oppsett-ini --help».")}; }

// What parse made of the command line, before the command is known. hasFile and hasDefault tell an
// option given with an empty value from one not given: --default "" makes get print an empty value
// for a missing key, while without --default a missing key ends in 1.
struct Options {
    QString file;
    bool hasFile = false;
    QString fallback;
    bool hasDefault = false;
    bool asBool = false;
    bool asInt = false;
    bool raw = false;
    bool json = false;
    bool dryRun = false;
    bool log = false;
    bool help = false;
    double wait = 10;
    QStringList words; // the command and its arguments
};

// Goes through the arguments once, from left to right. Options may stand before, between or after
// the words, and when one is repeated the last value counts. Whether an option suits the command
// is left to run, since the command may come after it.
Options parse(const QStringList& arguments)
{
    Options o;
    bool optionsDone = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString a = arguments[i];
        // A single dash does not make an option, so a value such as -5 and the file name - become
        // words. After a bare -- the rest are words too, which is how a value that itself begins
        // with two dashes is given: set S N -- --x.
        if (optionsDone || !a.startsWith(QLatin1String("--")) || a == QLatin1String("-")) {
            o.words.append(a);
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        // Splits at the first equals sign, so the value may hold more of them: --default=a=b gives
        // the name --default and the value a=b. With --file= the value counts as given but empty,
        // and the next argument is not taken for it.
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            value = a.mid(eq + 1);
            a.truncate(eq);
            hasValue = true;
        }
        const bool takesValue = a == QLatin1String("--file") || a == QLatin1String("--default")
            || a == QLatin1String("--wait");
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                throw usage(QStringLiteral("%1 mangler en verdi.").arg(a));
            // The next argument is the value whatever it looks like: --default --raw makes --raw
            // the text to print and does not turn raw on. Stepping i keeps it from being read
            // again as an option.
            value = arguments[++i];
        } else if (!takesValue && hasValue) {
            throw usage(QStringLiteral("%1 tar ingen verdi.").arg(a));
        }
        if (a == QLatin1String("--file")) {
            o.file = value;
            o.hasFile = true;
        } else if (a == QLatin1String("--default")) {
            o.fallback = value;
            o.hasDefault = true;
        } else if (a == QLatin1String("--wait")) {
            bool ok = false;
            o.wait = value.toDouble(&ok);
            if (!ok || !std::isfinite(o.wait) || o.wait < 0 || o.wait > 86400)
                throw usage(QStringLiteral("--wait vil ha et antall sekunder (0 til 86400), ikke «%1».").arg(value));
        } else if (a == QLatin1String("--bool")) {
            o.asBool = true;
        } else if (a == QLatin1String("--int")) {
            o.asInt = true;
        } else if (a == QLatin1String("--raw")) {
            o.raw = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("--log")) {
            o.log = true;
        } else if (a == QLatin1String("--help")) {
            o.help = true;
        } else {
            throw usage(QStringLiteral("Ukjent valg: %1").arg(a));
        }
    }
    return o;
}

// The file the tool works on: --file, else where start-up looks for it.
QString settingsPath(const Options& o)
{
    if (o.hasFile) {
        if (o.file.isEmpty())
            throw usage(QStringLiteral("--file vil ha en sti."));
        // Made absolute against the working directory, so messages and log lines name the full
        // path. The file need not exist.
        return QFileInfo(o.file).absoluteFilePath();
    }
    const QString folder = hs_reg::SettingsFolderChoice();
    if (folder.isEmpty())
        throw Failure{kFileError,
                      QStringLiteral("Fant ingen mappe for innstillingsfilen %1: %2.")
                          .arg(hs_reg::kSettingsFileName, hs_reg::MakerFolderNotFound())};
    // The name is put straight after the folder, so the folder has to end with its own separator.
    return platform::paths::normalise(folder + hs_reg::kSettingsFileName);
}

// Loads the file; false when it is missing. A file that cannot be read (or is
// anything but a regular file) is never written: Failure.
bool load(platform::MemIniFile& store, const QString& path)
{
    // Missing is an answer and not an error, as set and apply may start from no file. Unreadable
    // leaves the switch and throws with the reason the store gave.
    QString reason;
    switch (store.load(path, &reason)) {
    case platform::MemIniFile::LoadResult::Loaded:
        return true;
    case platform::MemIniFile::LoadResult::Missing:
        return false;
    case platform::MemIniFile::LoadResult::Unreadable:
        break;
    }
    throw Failure{kFileError, QStringLiteral("Innstillingsfilen %1 kan ikke leses: %2").arg(path, reason)};
}

// Saves through the store, waiting for the lock up to the seconds asked for.
void save(platform::MemIniFile& store, const QString& path, double seconds)
{
    // Each attempt asks for the lock without waiting, and the waiting is done here in steps of 50
    // ms. The time is checked after a failed attempt, so --wait 0 still tries once. With --wait
    // 0.12 the limit is 120 ms: attempts come at about 0, 50, 100 and 150 ms, and the last one
    // gives up if the lock is still held.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            store.save(path, platform::LockWait::None);
            return;
        } catch (const platform::LockBusy& e) {
            if (clock.elapsed() >= qint64(seconds * 1000))
                throw Failure{kLockBusy,
                              QStringLiteral("Innstillingsfilen %1 er låst av et annet program, også etter "
                                             "%2 sekunder: %3")
                                  .arg(path, QString::number(seconds), e.message())};
            QThread::msleep(50);
        } catch (const platform::Error& e) {
            throw Failure{kFileError,
                          QStringLiteral("Innstillingsfilen %1 kan ikke skrives: %2").arg(path, e.message())};
        }
    }
}

// The log folder as the file names it (FOLDERS, log_folder), else the maker
// folder's; never created here.
void logLines(const QString& path, const QStringList& lines)
{
    // Reads the settings file again from disk. As the callers come here after their write, a
    // log_folder set by this same run is already the one used. A folder that is named but does not
    // exist counts as not named.
    QString folder;
    bool found = false;
    if (platform::MemIniFile::readOne(path, QStringLiteral("FOLDERS"), QStringLiteral("log_folder"), &folder, &found)
            != platform::ReadStatus::Read
        || !found)
        folder.clear();
    if (folder.isEmpty() || !platform::paths::isFolder(folder))
        folder = hs_reg::MakerFolder().isEmpty() ? QString() : hs_reg::MakerFolder() + QStringLiteral("log");
    if (folder.isEmpty() || !platform::paths::isFolder(folder)) {
        // A missing log folder gives a message and nothing more. The change is already made by
        // now, so the exit code stays that of the command.
        Complain(QStringLiteral("Fant ingen loggmappe (%1); ingenting ble skrevet i loggen.").arg(folder));
        return;
    }
    textfil::LogFileName(platform::paths::withTrailingSeparator(folder));
    textfil::SetLogSwitch(true);
    for (const QString& line : lines)
        textfil::WriteLog(QStringLiteral("oppsett-ini: ") + line);
}

// The command itself is w[0] and is not counted: list with least 0 and most 1 accepts one or two
// words in w. The form is UTF-8, as the names in it hold Norwegian letters.
void needArguments(const QStringList& w, qsizetype least, qsizetype most, const char* form)
{
    if (w.size() - 1 < least || w.size() - 1 > most)
        throw usage(QStringLiteral("Bruk: oppsett-ini %1").arg(QString::fromUtf8(form)));
}

// One line for a difference, shared by the dry run of apply and by its log lines. A key that was
// missing is shown with kMissingValue, so it can be told from a key with an empty value.
QString describe(const Difference& d)
{
    return ChangeLine(d.section, d.key, d.hadOld ? d.oldValue : kMissingValue,
                      d.remove ? QStringLiteral("(fjernes)") : d.newValue);
}

// Checks the whole command line first, then reads the input of apply, then turns to the settings
// file. A wrong use therefore ends in 2 before a file is opened. Results are returned as exit
// codes, and failures are thrown for main to turn into a message and a code.
int run(const Options& o)
{
    // Comes before the check for a command, so --help works alone and beside a wrong command. An
    // unknown option still fails, as parse has already thrown.
    if (o.help) {
        std::fputs(kHelp, stdout);
        return kDone;
    }
    const QStringList& w = o.words;
    if (w.isEmpty())
        throw usage(QStringLiteral("Ingen kommando er gitt."));
    const QString command = w[0];
    // A name added here also needs a branch below. The last else of the writes takes whatever is
    // left, so a new command without its own branch would be run as apply.
    static const QStringList kCommands{QStringLiteral("get"),     QStringLiteral("set"),
                                       QStringLiteral("unset"),   QStringLiteral("remove-section"),
                                       QStringLiteral("list"),    QStringLiteral("sections"),
                                       QStringLiteral("path"),    QStringLiteral("apply"),
                                       QStringLiteral("history"), QStringLiteral("show"),
                                       QStringLiteral("diff"),    QStringLiteral("restore")};
    if (!kCommands.contains(command))
        throw usage(QStringLiteral("Ukjent kommando: %1").arg(command));
    // An option that would have no effect is refused instead of ignored, so a script that writes
    // set with --int gets 2 and learns of it before something is changed.
    if ((o.asBool || o.asInt || o.hasDefault) && command != QLatin1String("get"))
        throw usage(QStringLiteral("--bool, --int og --default hører til get."));
    if (o.asBool && o.asInt)
        throw usage(QStringLiteral("--bool og --int kan ikke brukes sammen."));
    if (o.json && command != QLatin1String("list"))
        throw usage(QStringLiteral("--json hører til list."));
    if (o.json && o.raw)
        throw usage(QStringLiteral("--json og --raw kan ikke brukes sammen: JSON er alltid UTF-8."));
    if (o.dryRun && command != QLatin1String("apply") && command != QLatin1String("restore"))
        throw usage(QStringLiteral("--dry-run hører til apply og restore."));

    Output out(o.raw);
    // Each return from here on goes through finish, so output that standard output did not take
    // ends in 4 and not in the command's own code. For a write the settings file is already saved
    // at that point: 4 from here does not mean that nothing was changed.
    const auto finish = [&](int code) {
        if (!out.flush())
            throw Failure{kFileError, QStringLiteral("Standard ut tok ikke imot alt som ble skrevet.")};
        return code;
    };

    // Answered before the version keeping is set up and before the settings file is read, so it
    // also works for a file that is missing or unreadable.
    if (command == QLatin1String("path")) {
        needArguments(w, 0, 0, "path");
        out.line(settingsPath(o));
        return finish(kDone);
    }
    // The version commands are absent from this chain; their words go to RunVersionCommand as they
    // are.
    if (command == QLatin1String("get"))
        needArguments(w, 2, 2, "get SEKSJON NØKKEL");
    else if (command == QLatin1String("set"))
        needArguments(w, 3, 3, "set SEKSJON NØKKEL VERDI");
    else if (command == QLatin1String("unset"))
        needArguments(w, 2, 2, "unset SEKSJON NØKKEL");
    else if (command == QLatin1String("remove-section"))
        needArguments(w, 1, 1, "remove-section SEKSJON");
    else if (command == QLatin1String("list"))
        needArguments(w, 0, 1, "list [SEKSJON]");
    else if (command == QLatin1String("sections"))
        needArguments(w, 0, 0, "sections");
    else if (command == QLatin1String("apply"))
        needArguments(w, 1, 1, "apply FIL");
    // Names and values go into the file in code page 1252, one line each.
    if (command != QLatin1String("apply") && !IsVersionCommand(command)) {
        // The words have fixed places in these commands: section, key, value. With apply and the
        // version commands w[1] is a file name or an ID instead, which is why they are left out
        // above.
        if (w.size() > 1)
            CheckText(w[1], QStringLiteral("Seksjonsnavnet"), hs_reg::kMaxSection);
        if (w.size() > 2)
            CheckText(w[2], QStringLiteral("Nøkkelnavnet"), hs_reg::kMaxText);
        if (w.size() > 3)
            CheckText(w[3], QStringLiteral("Verdien"), hs_reg::kMaxText);
    }

    // The file of wanted values is read before the settings file is touched.
    std::vector<Wanted> wanted;
    if (command == QLatin1String("apply")) {
        QFile file;
        const bool fromStdin = w[1] == QLatin1String("-");
        // The comma operator sets the name before the file is opened. For standard input no name
        // is set, so the messages use the text in name instead.
        const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(w[1]), file.open(QIODevice::ReadOnly));
        const QString name = fromStdin ? QStringLiteral("Standard inn") : w[1];
        if (!opened)
            throw Failure{kFileError, QStringLiteral("%1 kan ikke leses: %2").arg(name, file.errorString())};
        // Asks for one byte more than the limit. If that byte arrives the input is too large, and
        // this is known without reading the rest, which matters for a pipe with no end.
        const QByteArray bytes = file.read(platform::kMaxSharedFileSize + 1);
        if (file.error() != QFileDevice::NoError)
            throw Failure{kFileError, QStringLiteral("%1 kan ikke leses: %2").arg(name, file.errorString())};
        if (bytes.size() > platform::kMaxSharedFileSize)
            throw Failure{kFileError, QStringLiteral("%1 er for stor.").arg(name)};
        wanted = ParseWanted(bytes, name);
    }

    const QString path = settingsPath(o);
    // What a write replaces is kept as a version first; a version that
    // cannot be kept is said here, and the write goes on.
    QStringList versionLines;
    hs_reg::SetSettingsPath(path);
    hs_reg::SetVersionedFiles(VersionedFilesBeside(path));
    hs_reg::SetVersionMaker(QStringLiteral("ini"));
    // The callback holds a reference to the local versionLines, so it must not be called after run
    // has returned. It is set before the keeping starts, so that lines from then on are caught.
    // FEIL lines are shown to the user at once and are also kept for --log.
    hs_reg::SetVersionLog([&versionLines](const QString& line) {
        if (line.startsWith(QLatin1String("FEIL: ")))
            Complain(line);
        versionLines.append(line);
    });
    hs_reg::StartKeepingVersions();
    if (IsVersionCommand(command)) {
        QStringList logged;
        const int code = RunVersionCommand(w, VersionOptions{o.raw, o.dryRun, o.wait}, out, &logged);
        // Both lists count: what the command changed and what was said about versions. With
        // neither, as for a plain history, the log is left alone.
        if (o.log && !(logged + versionLines).isEmpty())
            logLines(path, logged + versionLines);
        return finish(code);
    }
    if (command == QLatin1String("get")) {
        // One value: read straight from the bytes, as a load would find it.
        QString reason;
        QString value;
        bool found = false;
        // Unreadable is the one status that stops here. The others are judged by found, so that a
        // value which is not there ends in 1 or in the --default text.
        if (platform::MemIniFile::readOne(path, w[1], w[2], &value, &found, &reason)
            == platform::ReadStatus::Unreadable)
            throw Failure{kFileError, QStringLiteral("Innstillingsfilen %1 kan ikke leses: %2").arg(path, reason)};
        // A missing key prints nothing and gives 1, while a key with an empty value gives 0. The
        // --default text is printed as given: --int and --bool are not applied to it, so get --int
        // --default x prints x.
        if (!found) {
            if (!o.hasDefault)
                return finish(kNotFound);
            value = o.fallback;
        } else if (o.asInt) {
            value = QString::number(hs_reg::TextToInt(value, 0));
        } else if (o.asBool) {
            // Any number but 0 is a yes: a stored 2 prints 1. Text that is not a number falls back
            // to 0, a no.
            value = hs_reg::TextToInt(value, 0) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        }
        out.line(value);
        return finish(kDone);
    }
    platform::MemIniFile store;
    // The answer matters to list and sections. The writes go on without a file: set and apply fill
    // an empty store, and unset and remove-section find nothing to remove and give 1.
    const bool exists = load(store, path);
    if (command == QLatin1String("list") || command == QLatin1String("sections")) {
        if (!exists) {
            Complain(QStringLiteral("Innstillingsfilen %1 finnes ikke.").arg(path));
            return finish(kNotFound);
        }
        QStringList sections = store.sectionNames();
        if (w.size() > 1) {
            if (!store.hasSection(w[1]))
                return finish(kNotFound);
            // The section as the file spells it (names match without regard to case).
            const QString wantedName = w[1].toCaseFolded();
            // With list folders and a section FOLDERS in the file, the output says FOLDERS. The
            // user's own spelling stays as the fallback if no name matches.
            QString spelled = w[1];
            for (const QString& s : sections) {
                if (s.toCaseFolded() == wantedName) {
                    spelled = s;
                    break;
                }
            }
            sections = QStringList{spelled};
        }
        if (command == QLatin1String("sections")) {
            for (const QString& s : sections)
                out.line(s);
        } else if (o.json) {
            out.bytes(ListJson(store, sections));
        } else {
            ListLines(out, store, sections);
        }
        return finish(kDone);
    }

    // The writes: into the store, then one save.
    QStringList logged;
    if (command == QLatin1String("set")) {
        QString old;
        // A value that is already there, compared exactly, ends here with 0: no lock is taken, no
        // version kept and nothing logged. A missing key does not count as equal to an empty value
        // and is written.
        if (store.read(w[1], w[2], &old) && old == w[3])
            return finish(kDone);
        try {
            store.write(w[1], w[2], w[3]);
        } catch (const platform::Error& e) {
            // Turned into 3 here, because main would report the same error as 4, a file that
            // cannot be written.
            throw Failure{kRefused, e.message()};
        }
        logged.append(QStringLiteral("%1.%2=%3 i %4").arg(w[1], w[2], w[3], path));
    } else if (command == QLatin1String("unset")) {
        // Nothing to remove gives 1 and leaves the file as it was, without a save.
        if (!store.remove(w[1], w[2]))
            return finish(kNotFound);
        logged.append(QStringLiteral("%1.%2 fjernet i %3").arg(w[1], w[2], path));
    } else if (command == QLatin1String("remove-section")) {
        if (!store.removeSection(w[1]))
            return finish(kNotFound);
        logged.append(QStringLiteral("seksjonen %1 fjernet i %2").arg(w[1], path));
    } else {
        // The changes are made in the store in memory, and the list tells what they were. A dry
        // run returns before save, so they are dropped with the store. It gives 1 when there are
        // differences and 0 when there are none, so a script can ask whether apply is needed.
        const std::vector<Difference> differences = ApplyWanted(store, wanted);
        if (o.dryRun) {
            for (const Difference& d : differences)
                out.line(describe(d));
            return finish(differences.empty() ? kDone : kNotFound);
        }
        if (differences.empty())
            return finish(kDone);
        for (const Difference& d : differences)
            logged.append(describe(d) + QStringLiteral(" i ") + path);
    }
    // The one save for the write commands. If it throws, nothing is logged as changed. The log
    // comes after it because versionLines gets its lines while the old content is being kept.
    save(store, path, o.wait);
    if (o.log)
        logLines(path, logged + versionLines);
    return finish(kDone);
}

} // namespace

// The one place where failures become exit codes. A Failure carries its own code, and a
// platform::Error that was not translated on the way counts as a file error, 4. Both are reported
// through Complain.
int main(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program's name. The bytes are read in the system's own
    // encoding, so Norwegian letters in names and values depend on the locale being right.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    try {
        return run(parse(arguments));
    } catch (const Failure& f) {
        Complain(f.message);
        return f.code;
    } catch (const platform::Error& e) {
        Complain(e.message());
        return kFileError;
    }
}
