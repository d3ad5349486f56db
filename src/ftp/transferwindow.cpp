#include "ftp/transferwindow.h"

#include "ftp/serversettingsdialog.h"

#include "environment/hs_reg.h"
#include "log/textfil.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/gui/fonts.h"
#include "platform/core/paths.h"
#include "platform/gui/placement.h"
#include "platform/core/rawfile.h"
#include "platform/core/reasons.h"
#include "platform/core/sharedfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <climits>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace ftpunit {

QPointer<TFTPform> FTPform;

namespace {

struct State {
    int lastTransferError = 0;
    TransferResult lastResult;
};

State& state()
{
    static State s;
    return s;
}

// The window in front that the server settings dialog is centred over and a
// transfer window belongs to: the modal one, else the active one, unless that
// is a transfer window or already hidden (a question just answered).
QWidget* mainWindow()
{
    for (QWidget* front : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (front && front->isVisible() && !qobject_cast<TFTPform*>(front))
            return front;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !qobject_cast<TFTPform*>(w)
            && (qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w)))
            return w;
    }
    return nullptr;
}

void log(const QString& line) { textfil::WriteLog(line); }

// A file that cannot be opened counts as empty.
qint64 fileSize(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.size() : 0;
}

// The file a download takes the place of: the local file itself, or, for a
// symbolic link to a regular file, the file it points to (the link stays a
// link, as the settings file's own saves keep it). Empty when anything else
// stands there (a folder, a FIFO, a device, a socket, a link to one of them
// or to nothing): that is never replaced.
QString downloadTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    if (!info.isFile())
        return {};
    return info.isSymLink() ? info.canonicalFilePath() : path;
}

bool validRemoteName(const QString& name)
{
    return platform::FtpClient::isSafeText(name) && platform::cp1252::canEncode(name);
}

// A download that is not put in place leaves no temporary file behind: a cut
// or stalled one could otherwise fill the disk. Only a plain file is removed,
// never what a link points at.
void removeTemporary(const QString& temporary)
{
    const QFileInfo info(temporary);
    if (info.isSymLink() || !info.isFile())
        return;
    if (QFile::remove(temporary))
        log(QStringLiteral("FTP: slettet midlertidig fil: ") + temporary);
}

// Why a transfer failed: the client's reason, else the error's own text.
QString reasonOf(const platform::FtpClient& client, const std::exception_ptr& error)
{
    if (!client.failureReason().isEmpty())
        return client.failureReason();
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("ukjent feil");
}

using Transfer = void (TFTPform::*)(const QString&);

// The transfer window belongs to the window in front, the setup dialog: the
// window manager keeps it above that window, and a modal dialog does not
// shut it out, so the progress shows for the whole transfer.
void runTransfer(const QString& path, Transfer transfer)
{
    auto* form = new TFTPform(mainWindow());
    FTPform = form;
    try {
        (form->*transfer)(path);
    } catch (...) {
        form->hide();
        form->deleteLater();
        throw;
    }
    form->deleteLater();
}

ExchangeNamesHook& exchangeNamesHook()
{
    static ExchangeNamesHook hook;
    return hook;
}

int exchangeNames(const QByteArray& from, const QByteArray& to)
{
    if (exchangeNamesHook())
        return exchangeNamesHook()(from, to);
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
}

} // namespace

void SetExchangeNamesHook(ExchangeNamesHook hook) { exchangeNamesHook() = std::move(hook); }

QString DownloadBackupPath(const QString& path)
{
    const QString target = downloadTarget(path);
    return ReplaceExtension(target.isEmpty() ? path : target, QStringLiteral("old"));
}

int LastTransferError() { return state().lastTransferError; }
TransferResult LastTransferResult() { return state().lastResult; }

void ResetState()
{
    if (FTPform)
        delete FTPform.data();
    state() = State{};
    ResetConnection();
}

void PrepareFTPSettings()
{
    LoadFTPSettings();
    ConnectionSettings& c = Connection();
    if (c.serverName.isEmpty()) {
        WriteFTPDefaults();
        ShowServerSettings();
        LoadFTPSettings();
    }
    if (c.userName.isEmpty())
        c.userName = DefaultUser();
    if (c.password.isEmpty())
        c.password = DefaultPassword();
}

void ShowServerSettings()
{
    auto dialog = std::make_unique<TServerOppsettForm>(mainWindow());
    dialog->setWindowTitle(QStringLiteral("Oppsett FTP-server"));
    dialog->ServerType = QStringLiteral("FTP");
    dialog->exec();
}

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype nameStart = path.lastIndexOf(platform::paths::kSep) + 1;
    const qsizetype dot = path.indexOf(u'.', nameStart);
    if (dot < 0)
        return path + u'.' + extension;
    return path.left(dot + 1) + extension;
}

QString RemoteName(const QString& localPath)
{
    QString folder = Connection().remoteFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder.append(u'/');
    return folder + platform::paths::fileName(localPath);
}

bool PutDownloadInPlace(const QString& path, const QString& temporary, const QString& backup)
{
    // The settings file is replaced under the lock its saves take, so another
    // copy of the program saving at the same moment cannot write its merge of
    // the old content over the fetched file.
    std::optional<platform::SharedFileLock> lock;
    const QString settings = QFileInfo(hs_reg::SettingsPath()).canonicalFilePath();
    if (!settings.isEmpty() && QFileInfo(path).canonicalFilePath() == settings) {
        try {
            lock.emplace(path);
        } catch (const platform::Error& e) {
            log(QStringLiteral("FTP: ") + e.message());
            return false;
        }
    }
    // Names are only ever changed, never copied: a copy across file systems
    // can end cut. The old backup stays until the fetched file is in place,
    // and whatever fails, the file is whole, the old one or the new.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray fetched = QFile::encodeName(temporary);
    const QByteArray kept = QFile::encodeName(backup);
    struct stat st;
    if (::lstat(file.constData(), &st) != 0) {
        // No file yet: the fetched one takes its name.
        if (::rename(fetched.constData(), file.constData()) != 0)
            return false;
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    const bool hadBackup = ::lstat(kept.constData(), &st) == 0;
    // The fetched file and the current one change names in one step: the
    // current file then lies under the temporary name, and becomes the backup.
    if (exchangeNames(fetched, file) == 0) {
        if (::rename(fetched.constData(), kept.constData()) != 0) {
            const int error = errno;
            log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
            log(QStringLiteral("ADVARSEL: den forrige %1 ligger som %2, fordi den ikke kunne få navnet %3: %4")
                    .arg(path, temporary, backup, platform::SystemReason(error)));
            return true;
        }
        if (hadBackup)
            log(QStringLiteral("FTP: slettet midlertidig fil: ") + backup);
        log(QStringLiteral("FTP: endret navn på ") + path + QStringLiteral(" til ") + backup);
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    // A file system that cannot exchange two names: the current file becomes
    // the backup (which replaces the old one), then the fetched file takes
    // its name; should that fail, the current file gets its name back.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::rename(file.constData(), kept.constData()) != 0)
        return false;
    if (hadBackup)
        log(QStringLiteral("FTP: slettet midlertidig fil: ") + backup);
    log(QStringLiteral("FTP: endret navn på ") + path + QStringLiteral(" til ") + backup);
    if (::rename(fetched.constData(), file.constData()) == 0) {
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    if (::rename(kept.constData(), file.constData()) == 0)
        log(QStringLiteral("FTP: endret navn på ") + backup + QStringLiteral(" til ") + path);
    return false;
}

void SendFilFTP(const QString& path) { runTransfer(path, &TFTPform::SendFil); }
void HentFilFTP(const QString& path) { runTransfer(path, &TFTPform::HentFil); }

} // namespace ftpunit

// ---- TFTPform ----

using ftpunit::Connection;

TFTPform::TFTPform(QWidget* parent) : QMainWindow(parent)
{
    setupUi(this);
    setFont(platform::FormFont(QStringLiteral("MS Sans Serif"), 11));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A form description places only child widgets; the window's own place is set here.
    move(kLeft, kTop);
    Panels[0] = new QLabel(QStringLiteral("0"), StatusBar1);
    Panels[0]->setObjectName(QStringLiteral("Panel0"));
    Panels[0]->setFixedWidth(60);
    Panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panels[1] = new QLabel(QStringLiteral("Klar"), StatusBar1);
    Panels[1]->setObjectName(QStringLiteral("Panel1"));
    Panels[1]->setMinimumWidth(50);
    StatusBar1->addWidget(Panels[0]);
    StatusBar1->addWidget(Panels[1], 1);

    connect(&IdFTP1, &platform::FtpClient::connected, this, &TFTPform::IdFTP1Connected);
    connect(&IdFTP1, &platform::FtpClient::disconnected, this, &TFTPform::IdFTP1Disconnected);
    connect(&IdFTP1, &platform::FtpClient::workBegin, this, &TFTPform::IdFTP1WorkBegin);
    connect(&IdFTP1, &platform::FtpClient::work, this, &TFTPform::IdFTP1Work);
    connect(&IdFTP1, &platform::FtpClient::passiveRefused, this, [] {
        ftpunit::log(QStringLiteral("FTP: serveren tar ikke imot passiv modus; prøver igjen i aktiv modus"));
    });
}

TFTPform::~TFTPform() { IdFTP1.blockSignals(true); }

void TFTPform::closeEvent(QCloseEvent* event)
{
    // The window closes itself when its transfer has ended.
    if (busy_)
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

void TFTPform::showForTransfer()
{
    busy_ = true;
    setWindowTitle(Connection().serverName);
    // Without a server name the window has no caption: a screen reader still
    // says what it is.
    setAccessibleName(Connection().serverName.isEmpty() ? QStringLiteral("Overføring til eller fra FTP-serveren")
                                                        : QString());
    platform::KeepOnScreen(this);
    show();
    ftpfil->clear();
    ftpfil->repaint();
}

void TFTPform::showFileName(const QString& path)
{
    ftpfil->setText(platform::paths::fileName(path));
    ftpfil->repaint();
}

void TFTPform::closeWindow()
{
    busy_ = false;
    close();
}

// A progress bar counts in int: sizes beyond that are shown in steps.
void TFTPform::setProgressMaximum(qint64 maximum)
{
    progressDivisor_ = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    ProgressBar1->setMaximum(int(maximum / progressDivisor_));
}

void TFTPform::useConnectionSettings()
{
    const ftpunit::ConnectionSettings& c = Connection();
    IdFTP1.setHost(c.serverName);
    IdFTP1.setUsername(c.userName);
    IdFTP1.setPassword(c.password);
    IdFTP1.setPort(c.port);
    IdFTP1.setUseTls(c.ssl);
    IdFTP1.setCaFile(c.caFile);
}

void TFTPform::SendFil(const QString& path)
{
    int& lastError = ftpunit::state().lastTransferError;
    ftpunit::TransferResult& result = ftpunit::state().lastResult;
    lastError = 0;
    result = {};
    showForTransfer();
    showFileName(path);
    ftpunit::log(QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + path);
    ProgressBar1->setValue(0);
    {
        QFile file;
        if (const int error = platform::OpenRegularFileForReading(file, path); error != 0) {
            result.reason = platform::FileReason(file, error);
            ftpunit::log(QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter."));
            closeWindow();
            return;
        }
        setProgressMaximum(file.size());
    }
    ftpunit::PrepareFTPSettings();
    useConnectionSettings();
    const QString remote = ftpunit::RemoteName(path);
    ftpunit::log(QStringLiteral("FTP: Kobler til ") + IdFTP1.host() + QStringLiteral(" som bruker ") + IdFTP1.username());
    try {
        if (!ftpunit::validRemoteName(remote))
            throw platform::Error(QStringLiteral("Ugyldig filnavn: ") + remote);
        IdFTP1.connectAndLogin();
    } catch (...) {
        ftpunit::log(QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
        lastError = 502;
        result.reason = QStringLiteral("feil nr. 502, ") + ftpunit::reasonOf(IdFTP1, std::current_exception());
    }
    if (IdFTP1.isConnected()) {
        try {
            IdFTP1.put(path, remote);
            result.done = true;
        } catch (...) {
            result.reason = ftpunit::reasonOf(IdFTP1, std::current_exception());
            // The session and the window end here too; the error goes on to the caller.
            IdFTP1.disconnectFromServer();
            ftpunit::log(QStringLiteral("FTP: Kobler fra."));
            closeWindow();
            throw;
        }
        IdFTP1.disconnectFromServer();
        ftpunit::log(QStringLiteral("FTP: Kobler fra."));
    }
    closeWindow();
}

void TFTPform::HentFil(const QString& path)
{
    int& lastError = ftpunit::state().lastTransferError;
    ftpunit::TransferResult& result = ftpunit::state().lastResult;
    lastError = 0;
    result = {};
    downloadBegun_ = false;
    showForTransfer();
    showFileName(path);
    ftpunit::log(QStringLiteral("FTP: Starter ny sesjon for nedlasting av ") + platform::paths::fileName(path)
                 + QStringLiteral(" til ") + platform::paths::folderOf(path));
    ProgressBar1->setValue(0);
    // The temporary file lies beside the file it is to replace (through a
    // link, the file the link points to): on the same file system, so that
    // it takes that file's place by a change of names alone.
    const QString target = ftpunit::downloadTarget(path);
    const QString temporary = ftpunit::ReplaceExtension(target.isEmpty() ? path : target, QStringLiteral("tmp"));
    ftpunit::PrepareFTPSettings();
    const QString remote = ftpunit::RemoteName(path);
    useConnectionSettings();
    const QString host = IdFTP1.host();
    ftpunit::log(QStringLiteral("FTP: Kobler til ") + host + QStringLiteral(" som bruker ") + IdFTP1.username());
    repaint();

    qint64 size = -1;
    try {
        if (!ftpunit::validRemoteName(remote))
            throw platform::Error(QStringLiteral("Ugyldig filnavn: ") + remote);
        IdFTP1.connectAndLogin();
        size = IdFTP1.size(remote);
        if (size == -1) {
            ftpunit::log(QStringLiteral("FTP: finner ikke filen ") + remote + QStringLiteral(", avbryter forbindelse"));
            IdFTP1.disconnectFromServer();
            ftpunit::log(QStringLiteral("FTP: ") + host + QStringLiteral(" frakoblet"));
            result.reason = QStringLiteral("finnes ikke på serveren");
            closeWindow();
            return;
        }
        setProgressMaximum(size);
        ftpunit::log(QStringLiteral("FTP: filstørrelse ") + QString::number(size));
    } catch (...) {
        ftpunit::log(QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til ") + host + QStringLiteral(" med brukernavn ")
                     + IdFTP1.username());
        lastError = 501;
        result.reason = QStringLiteral("feil nr. 501, ") + ftpunit::reasonOf(IdFTP1, std::current_exception());
    }

    if (IdFTP1.isConnected()) {
        ftpunit::log(QStringLiteral("FTP: Tilkoblet, henter filen ") + remote);
        try {
            IdFTP1.get(remote, temporary, lastError == 0 ? size : -1);
        } catch (...) {
            ftpunit::log(QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + path
                         + QStringLiteral(". Sjekk at filen ikke er i bruk."));
            lastError = 500;
            result.reason = QStringLiteral("feil nr. 500, ") + ftpunit::reasonOf(IdFTP1, std::current_exception());
        }
        IdFTP1.disconnectFromServer();
        ftpunit::log(QStringLiteral("FTP: Kobler fra."));
    }
    closeWindow();

    if (lastError == 0) {
        if (ftpunit::fileSize(temporary) <= 0) {
            result.reason = QStringLiteral("filen på serveren er tom");
        } else if (target.isEmpty() || ftpunit::downloadTarget(path) != target) {
            ftpunit::log(QStringLiteral("FTP: ") + path + QStringLiteral(" er ikke en vanlig fil og blir ikke erstattet"));
            result.reason = QStringLiteral("den lokale filen er ikke en vanlig fil og blir ikke erstattet");
        } else if (ftpunit::PutDownloadInPlace(target, temporary, ftpunit::DownloadBackupPath(path))) {
            result.done = true;
        } else {
            result.reason = QStringLiteral("den lokale filen kunne ikke erstattes");
        }
    }
    if (downloadBegun_ && !result.done)
        ftpunit::removeTemporary(temporary);
}

void TFTPform::IdFTP1Connected()
{
    Panels[1]->setText(QStringLiteral("Tilkoblet"));
    Panels[1]->repaint();
}

void TFTPform::IdFTP1Disconnected()
{
    Panels[1]->setText(QStringLiteral("Frakoblet"));
    Panels[1]->repaint();
}

void TFTPform::IdFTP1WorkBegin(platform::FtpClient::WorkMode mode)
{
    if (mode == platform::FtpClient::WorkMode::Read)
        downloadBegun_ = true;
    Panels[1]->setText(mode == platform::FtpClient::WorkMode::Read ? QStringLiteral("Laster ned data")
                                                                    : QStringLiteral("Laster opp data"));
    Panels[1]->repaint();
}

void TFTPform::IdFTP1Work(qint64 bytes)
{
    ProgressBar1->setValue(int(bytes / progressDivisor_));
    ProgressBar1->repaint();
    Panels[0]->setText(QString::number(bytes));
    Panels[0]->repaint();
}
