#include "log/logfile.h"

#include "platform/core/cp1252.h"
#include "platform/core/notice.h"
#include "platform/core/program.h"
#include "platform/core/rawfile.h"
#include "platform/core/reasons.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <cerrno>
#include <cstdio>

namespace textfil {

namespace {

struct State {
    bool logSwitch = false;
    bool verboseSwitch = false;
    QString logFile;
    int errorCount = 0;
    int warningCount = 0;
    int lastIOResult = 0;
    bool logLineCut = false; // the log's last line was written only in part
    qint64 logSizeLimit = kLogSizeLimit;
    QSet<QString> shownFailures; // the log's failures already shown in this run
};

State& state()
{
    static State s;
    return s;
}

int record(int result)
{
    state().lastIOResult = result;
    return result;
}

const QString kCaption = QStringLiteral("FEIL");

int openWith(TextFile& file, const QString& path, platform::RawFile::Mode mode)
{
    file.path = path;
    return file.raw.open(path, mode);
}

// A file refused because of what it is (a folder, a link, a file with a
// second name, anything but a regular file): nothing was tried on it.
bool refusal(int result) { return result == EISDIR || result >= platform::kNotARegularFile; }

// A refusal's code tells nothing by its number: the box says why.
QString withReason(const QString& text, int result)
{
    if (!refusal(result))
        return text;
    return text + QStringLiteral("\nÅrsak: ") + platform::SystemReason(result);
}

QString openText(const QString& path, platform::RawFile::Mode mode, int result)
{
    const QString text = mode == platform::RawFile::Mode::Append
        ? QStringLiteral("Feil under åpning av %1  (%2)").arg(path, QString::number(result))
        : QStringLiteral("Feil under oppretting av ny fil: %1  (%2)").arg(path, QString::number(result));
    return withReason(text, result);
}

const QString kCloseText = QStringLiteral("Feil under lukking av fil");

// The log's boxes of one failure: shown the first time that failure (the
// step, the file and the code) happens in a run, never again after that.
void showOnce(const QString& failure, const QString& text)
{
    if (state().shownFailures.contains(failure))
        return;
    state().shownFailures.insert(failure);
    platform::Notify(kCaption, text);
}

// The time format with seconds and without the time-zone name.
QString timeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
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
    if (result != 0)
        platform::Notify(kCaption, openText(path, platform::RawFile::Mode::Append, result));
    return result;
}

int OpenForRewrite(TextFile& file, const QString& path)
{
    const int result = record(openWith(file, path, platform::RawFile::Mode::Rewrite));
    if (result != 0)
        platform::Notify(kCaption, openText(path, platform::RawFile::Mode::Rewrite, result));
    return result;
}

int WriteTextLine(TextFile& file, const QString& line)
{
    file.lineCut = false;
    file.wroteAny = false;
    if (!file.raw.isOpen())
        return record(EBADF);
    QByteArray bytes = platform::cp1252::encode(line);
    bytes.append("\r\n", 2);
    qsizetype written = 0;
    const int result = file.raw.write(bytes, &written);
    file.wroteAny = written > 0;
    file.lineCut = result != 0 && written > 0;
    return record(result);
}

int CloseTextFile(TextFile& file)
{
    const int result = file.raw.close();
    record(result);
    if (result != 0)
        platform::Notify(kCaption, kCloseText);
    return result;
}

namespace {

// AppendTextLine, telling whether the file now ends inside a line: the line
// was written in part, or (when nothing of it was written) as it ended before.
int appendLine(const QString& path, const QString& line, bool* lineCut)
{
    TextFile file;
    if (QFileInfo::exists(path))
        OpenForAppend(file, path);
    else
        OpenForRewrite(file, path);
    WriteTextLine(file, line);
    if (file.wroteAny)
        *lineCut = file.lineCut;
    return CloseTextFile(file);
}

// One line of the log. As appendLine, but a failure shows its boxes only the
// first time it happens in the run, and a log that would grow past its limit
// is first moved to its older name (the one before it is dropped) and started
// anew. What a failed write left of the line before is ended first, in the
// same file only: a log started anew starts with the line itself.
void appendLogLine(const QString& path, QString line)
{
    State& s = state();
    using Mode = platform::RawFile::Mode;
    TextFile file;
    Mode mode = QFileInfo::exists(path) ? Mode::Append : Mode::Rewrite;
    int result = openWith(file, path, mode);
    const qint64 lineBytes = line.size() + 2 + (s.logLineCut ? 2 : 0);
    if (result == 0 && mode == Mode::Append && file.raw.size() > 0 && file.raw.size() + lineBytes > s.logSizeLimit) {
        file.raw.close();
        const QString older = OlderLogFile(path);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(older).constData()) == 0) {
            mode = Mode::Rewrite;
            s.logLineCut = false;
        }
        result = openWith(file, path, mode);
    }
    record(result);
    if (result != 0) {
        // A refused file is never opened, so there is nothing to close: its
        // one box says why.
        const QString failure = QStringLiteral("o|%1|%2").arg(path, QString::number(result));
        showOnce(failure, openText(path, mode, result));
        if (!refusal(result))
            showOnce(failure + QStringLiteral("|close"), kCloseText);
        return;
    }
    if (s.logLineCut)
        line.prepend(QStringLiteral("\r\n"));
    WriteTextLine(file, line);
    if (file.wroteAny)
        s.logLineCut = file.lineCut;
    const int closed = record(file.raw.close());
    if (closed != 0)
        showOnce(QStringLiteral("c|%1|%2").arg(path, QString::number(closed)), kCloseText);
}

// The message as one line: every control character a blank.
QString oneLine(const QString& message)
{
    QString out = message;
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

} // namespace

int AppendTextLine(const QString& path, const QString& line)
{
    bool lineCut = false;
    return appendLine(path, line, &lineCut);
}

QString LogFileName(const QString& logFolder)
{
    QString name = QFileInfo(platform::ProgramFilePath()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    state().logFile = logFolder + name + QStringLiteral(".log");
    return state().logFile;
}

QString LogFile() { return state().logFile; }

QString OlderLogFile(const QString& logFile) { return logFile + QStringLiteral(".1"); }

void SetLogSizeLimit(qint64 bytes) { state().logSizeLimit = bytes > 0 ? bytes : kLogSizeLimit; }

QString LogTimeStamp()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), timeFormatWithoutZone(locale));
}

void WriteLog(const QString& message)
{
    State& s = state();
    if (!s.logSwitch)
        return;
    // Before a log file is chosen a line reaches no file (and shows no message).
    if (!s.logFile.isEmpty()) {
        QString line = LogTimeStamp() + u' ' + oneLine(message);
        if (line.size() > kMaxLogLine)
            line = line.left(kMaxLogLine - 3) + QStringLiteral("...");
        appendLogLine(s.logFile, line);
    }
    if (message.startsWith(QLatin1String("ERROR:")) || message.startsWith(QLatin1String("FEIL:")))
        ++s.errorCount;
    if (message.startsWith(QLatin1String("WARNING:")) || message.startsWith(QLatin1String("ADVARSEL:")))
        ++s.warningCount;
}

void ClearLog()
{
    State& s = state();
    TextFile file;
    // When the file cannot be created its message has been shown (once: the
    // log's lines that fail the same way show nothing more); there is nothing
    // to write or close, and start-up goes on.
    const int result = record(openWith(file, s.logFile, platform::RawFile::Mode::Rewrite));
    if (result != 0) {
        const QString failure = QStringLiteral("o|%1|%2").arg(s.logFile, QString::number(result));
        showOnce(failure, openText(s.logFile, platform::RawFile::Mode::Rewrite, result));
        s.shownFailures.insert(failure + QStringLiteral("|close"));
    } else {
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
    if (!state().verboseSwitch)
        return;
    if (readOnly)
        WriteLog(QStringLiteral("ADVARSEL: ") + settingsPath
                 + QStringLiteral(" er skrivebeskyttet og vil ikke bli lagret."));
    else
        WriteLog(QStringLiteral("Oppdaterer ") + settingsPath);
    WriteLog(QStringLiteral("AVSLUTTER PROGRAM. %1 feilmeldinger og %2 advarsler")
                 .arg(QString::number(state().errorCount), QString::number(state().warningCount)));
}

void ResetState() { state() = State{}; }

} // namespace textfil
