/*
 * Keeps a dated log and the text-file operations under it, with switches, counts, log path and
 * last I/O result in one shared State. WriteLog builds a line and hands it to appendLine, which
 * opens, writes and closes through the same functions that other callers use. Failures to open or
 * close show a box and come back as a number. A line reaches the file only once LogFileName has
 * chosen it and the log switch is on.
 */
#include "textfil.h"

#include "platform/cp1252.h"
#include "platform/program.h"
#include "platform/rawfile.h"
#include "platform/reasons.h"
#include "platform/ui.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>

namespace textfil {

namespace {

// The initial values here are the state at program start; ResetState relies on them, so a new
// field needs its own.
struct State {
    bool logSwitch = false;
    bool verboseSwitch = false;
    QString logFile;
    int errorCount = 0;
    int warningCount = 0;
    int lastIOResult = 0;
    // Kept here because the TextFile of a log line is gone once that line is done.
    bool logLineCut = false;   // the log's last line was written only in part
};

State& state()
{
    static State s;
    return s;
}

int record(int result)
{
    // Success is recorded too, so a 0 replaces an earlier error number.
    state().lastIOResult = result;
    return result;
}

const QString kCaption = QStringLiteral("FEIL");

int openWith(TextFile& file, const QString& path, platform::RawFile::Mode mode)
{
    file.path = path;
    return file.raw.open(path, mode);
}

// The time format with seconds and without the time-zone name.
QString timeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // Text between apostrophes is literal in a Qt time format, so a "t" there must stay. A
        // doubled apostrophe flips the flag twice and changes nothing.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    // Dropping the zone from "HH:mm:ss t" leaves a blank at the end.
    out = out.trimmed();
    if (!out.contains(u's'))
        out = QStringLiteral("HH:mm:ss");
    return out;
}

} // namespace

int LastIOResult() { return state().lastIOResult; }

int OpenForAppend(TextFile& file, const QString& path)
{
    const int result = record(openWith(file, path, platform::RawFile::Mode::Append));
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not taken
    // for a placeholder.
    if (result != 0)
        platform::ShowMessage(kCaption, QStringLiteral("Feil under åpning av %1  (%2)").arg(path, QString::number(result)));
    return result;
}

int OpenForRewrite(TextFile& file, const QString& path)
{
    const int result = record(openWith(file, path, platform::RawFile::Mode::Rewrite));
    if (result != 0)
        platform::ShowMessage(kCaption, QStringLiteral("Feil under oppretting av ny fil: %1  (%2)").arg(path, QString::number(result)));
    return result;
}

int WriteTextLine(TextFile& file, const QString& line)
{
    // Cleared before the test below, so a file that is not open reports that nothing was written.
    file.lineCut = false;
    file.wroteAny = false;
    if (!file.raw.isOpen())
        return record(EBADF);
    QByteArray bytes = platform::cp1252::encode(line);
    bytes.append("\r\n", 2);
    qsizetype written = 0;
    const int result = file.raw.write(bytes, &written);
    file.wroteAny = written > 0;
    // The count includes CR LF: a line of 10 characters is 12 bytes, and a failure after 11 still
    // marks it as cut.
    file.lineCut = result != 0 && written > 0;
    return record(result);
}

int CloseTextFile(TextFile& file)
{
    const int result = file.raw.close();
    record(result);
    if (result != 0)
        platform::ShowMessage(kCaption, QStringLiteral("Feil under lukking av fil"));
    return result;
}

namespace {

// AppendTextLine, telling whether the file now ends inside a line: the line
// was written in part, or (when nothing of it was written) as it ended before.
int appendLine(const QString& path, const QString& line, bool* lineCut)
{
    TextFile file;
    // Neither result is tested here, since WriteTextLine itself refuses a file that is not open.
    if (QFileInfo::exists(path))
        OpenForAppend(file, path);
    else
        OpenForRewrite(file, path);
    WriteTextLine(file, line);
    if (file.wroteAny)
        *lineCut = file.lineCut;
    return CloseTextFile(file);
}

// The message as one line: every control character a blank.
QString oneLine(const QString& message)
{
    QString out = message;
    for (QChar& c : out) {
        // The line and paragraph separators are not control characters in Unicode, so they are
        // named separately.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

} // namespace

int AppendTextLine(const QString& path, const QString& line)
{
    // The mark is dropped here; only the log carries it from one line to the next.
    bool lineCut = false;
    return appendLine(path, line, &lineCut);
}

QString LogFileName(const QString& logFolder)
{
    QString name = QFileInfo(platform::ProgramFilePath()).fileName();
    // Only the last extension goes: "prog.v2.exe" gives "prog.v2.log", and a name without a dot is
    // kept whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    state().logFile = logFolder + name + QStringLiteral(".log");
    return state().logFile;
}

QString LogFile() { return state().logFile; }

QString LogTimeStamp()
{
    const QLocale locale = QLocale::system();
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), timeFormatWithoutZone(locale));
}

void WriteLog(const QString& message)
{
    State& s = state();
    // With the switch off, messages are not counted either.
    if (!s.logSwitch)
        return;
    // Before a log file is chosen a line reaches no file (and shows no message).
    if (!s.logFile.isEmpty()) {
        // What a failed write left of the line before is ended first.
        const QString line = (s.logLineCut ? QStringLiteral("\r\n") : QString()) + LogTimeStamp() + u' ' + oneLine(message);
        // The flag was read while building the line and is updated here for the next one. If no
        // byte gets written it keeps its value, so a cut line is still ended later.
        appendLine(s.logFile, line, &s.logLineCut);
    }
    // The count looks at the message as passed in, with exact case and from its first character,
    // and does not depend on whether the line was written.
    if (message.startsWith(QLatin1String("ERROR:")) || message.startsWith(QLatin1String("FEIL:")))
        ++s.errorCount;
    if (message.startsWith(QLatin1String("WARNING:")) || message.startsWith(QLatin1String("ADVARSEL:")))
        ++s.warningCount;
}

void ClearLog()
{
    State& s = state();
    TextFile file;
    // When the file cannot be created its message has been shown; there is
    // nothing to write or close, and start-up goes on.
    if (OpenForRewrite(file, s.logFile) == 0) {
        // A newly created file has no cut line left to end.
        s.logLineCut = false;
        WriteTextLine(file, LogTimeStamp() + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog)."));
        CloseTextFile(file);
    }
    s.errorCount = 0;
}

bool LogSwitch() { return state().logSwitch; }
void SetLogSwitch(bool on) { state().logSwitch = on; }
bool VerboseSwitch() { return state().verboseSwitch; }
void SetVerboseSwitch(bool on) { state().verboseSwitch = on; }
int ErrorCount() { return state().errorCount; }
int WarningCount() { return state().warningCount; }

void WriteStartLines(const QString& programPath, const QString& settingsPath)
{
    if (!state().logSwitch)
        return;
    WriteLog(QStringLiteral("START: ") + programPath);
    WriteLog(QStringLiteral("INIFIL: ") + settingsPath);
}

void WriteExitLines(const QString& settingsPath, bool readOnly)
{
    // WriteLog tests the log switch as well, so the exit lines need both switches on.
    if (!state().verboseSwitch)
        return;
    // The read-only line starts with "ADVARSEL:" and is counted before the totals are read: after
    // 2 warnings the last line reports 3.
    if (readOnly)
        WriteLog(QStringLiteral("ADVARSEL: ") + settingsPath + QStringLiteral(" er skrivebeskyttet og vil ikke bli lagret."));
    else
        WriteLog(QStringLiteral("Oppdaterer ") + settingsPath);
    WriteLog(QStringLiteral("AVSLUTTER PROGRAM. %1 feilmeldinger og %2 advarsler")
                 .arg(QString::number(state().errorCount), QString::number(state().warningCount)));
}

void ResetState() { state() = State{}; }

} // namespace textfil
