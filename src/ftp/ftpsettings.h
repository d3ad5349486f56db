#pragma once
// The configuration server's FTP settings: section SERVER-SETTING-FTP of the
// settings file and, while the program runs, the connection settings below,
// which every transfer reloads (PrepareFTPSettings) before it connects. The
// password is stored in the suite's scrambled form.

#include <QString>

namespace ftpunit {

inline constexpr char kSection[] = "SERVER-SETTING-FTP";

// The connection settings: one set for the whole run.
struct ConnectionSettings {
    QString serverName;   // host; also the transfer window's caption
    QString remoteFolder; // folder on the server; empty: the login folder
    QString userName;
    QString password; // plain
    int port = 21;    // as read; 0 means 21
    bool ssl = false; // explicit TLS required, certificate verified
    QString caFile;   // trusted certificates instead of the system's
};
ConnectionSettings& Connection();

// The build's defaults for the maker's configuration server.
QString DefaultServer();
QString DefaultUser();
QString DefaultPassword();

// Both leave STANDARD the current section of the settings store.
void LoadFTPSettings();
void WriteFTPDefaults();

QString ScramblePassword(const QString& plain);
QString UnscramblePassword(const QString& stored);

// The connection settings back to their values at program start (tests).
void ResetConnection();

} // namespace ftpunit
