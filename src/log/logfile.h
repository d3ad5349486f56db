#pragma once
// The log file and the small text-file operations under it.
//
// The log is append-only: one dated line per event, in code page 1252 with
// CR LF, opened and closed again for every line. Messages that start with
// "ERROR:" or "FEIL:" count as errors, "WARNING:" or "ADVARSEL:" as warnings.
// This unit owns the log switch, the verbose switch and the counts; what it
// needs of the environment (the log folder, the settings path) is passed in.

#include "platform/core/rawfile.h"

#include <QString>

namespace textfil {

// A text file opened by OpenForAppend or OpenForRewrite.
struct TextFile {
    platform::RawFile raw;
    QString path;
    bool lineCut = false;  // the last WriteTextLine failed after part of its line
    bool wroteAny = false; // the last WriteTextLine wrote at least one byte
};

// Each text-file operation records its result (0, or the system's error number)
// as the last I/O result and returns it; none raises an error.
int OpenForAppend(TextFile& file, const QString& path);
int OpenForRewrite(TextFile& file, const QString& path);
int WriteTextLine(TextFile& file, const QString& line);
int CloseTextFile(TextFile& file);
int AppendTextLine(const QString& path, const QString& line);
int LastIOResult();

// Chooses the log file: the program file's name with the extension ".log", in
// the given log folder (which ends in a separator). Remembers and returns it.
QString LogFileName(const QString& logFolder);
QString LogFile();

// The log's bounds. A line is cut at kMaxLogLine characters (its last three
// then "..."), which leaves room for any path the system can name. A log that
// would grow past its size limit (kLogSizeLimit) is first moved to its older
// name, OlderLogFile (the one there before is dropped), and started anew.
inline constexpr int kMaxLogLine = 8192;
inline constexpr qint64 kLogSizeLimit = 10 * 1024 * 1024;
QString OlderLogFile(const QString& logFile); // the log's path + ".1"
// Tests: another size limit (0 or less: the usual one).
void SetLogSizeLimit(qint64 bytes);

// One line: a control character in the message (CR, LF, tab and the rest)
// becomes a blank, so no text can make a line of its own. After a line that
// could be written only in part, the next one starts on a line of its own.
// The log is written only as itself: a symbolic link, a file with a second
// name or anything but a regular file in its place is never written, created
// or emptied. A line that cannot be written shows its boxes (the opening's,
// then the closing's; one box with the reason for a refused file) the first
// time that failure happens in the run; the same failure again shows nothing.
void WriteLog(const QString& message);
void ClearLog();

// The current local date and time as the user's regional settings give them:
// short date, one blank, time of day with seconds.
QString LogTimeStamp();

bool LogSwitch();
void SetLogSwitch(bool on);
bool VerboseSwitch();
void SetVerboseSwitch(bool on);

int ErrorCount();
int WarningCount();

// The start lines "START: " and "INIFIL: ".
void WriteStartLines(const QString& programPath, const QString& settingsPath);
// The exit lines, after the settings file has been written (or not).
void WriteExitLines(const QString& settingsPath, bool readOnly);

// Back to the state at program start (tests).
void ResetState();

} // namespace textfil
