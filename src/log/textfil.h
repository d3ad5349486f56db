#pragma once
// The log file and the small text-file operations under it.
//
// The log is append-only: one dated line per event, in code page 1252 with
// CR LF, opened and closed again for every line. Messages that start with
// "ERROR:" or "FEIL:" count as errors, "WARNING:" or "ADVARSEL:" as warnings.
// This unit owns the log switch, the verbose switch and the counts; what it
// needs of the environment (the log folder, the settings path) is passed in.

#include "platform/rawfile.h"

#include <QString>

namespace textfil {

// A text file opened by OpenForAppend or OpenForRewrite.
struct TextFile {
    platform::RawFile raw;
    QString path;
    bool lineCut = false;   // the last WriteTextLine failed after part of its line
    bool wroteAny = false;  // the last WriteTextLine wrote at least one byte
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

// One line: a control character in the message (CR, LF, tab and the rest)
// becomes a blank, so no text can make a line of its own. After a line that
// could be written only in part, the next one starts on a line of its own.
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
