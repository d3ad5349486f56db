#pragma once
// The transfer window: one transfer of one file to or from the configuration
// server in a window of its own, which shows the server, the file name, the
// progress and the connection's state while the transfer runs.

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "ftp/transfer.h"
#include "platform/net/ftpclient.h"

#include "ui_transferwindow.h"

class QLabel;

class TFTPform : public QMainWindow, public Ui::TFTPform, private ftpunit::TransferView {
    Q_OBJECT
public:
    // Where the window opens on the screen: its designed position.
    static constexpr int kLeft = 408;
    static constexpr int kTop = 424;

    explicit TFTPform(QWidget* parent = nullptr);
    ~TFTPform() override;

    platform::FtpClient IdFTP1;
    QLabel* Panels[2] = {}; // the status bar's panels: bytes moved, state

    ftpunit::TransferResult SendFil(const QString& path);
    ftpunit::TransferResult HentFil(const QString& path);

    void IdFTP1Connected();
    void IdFTP1Disconnected();
    void IdFTP1WorkBegin(platform::FtpClient::WorkMode mode);
    void IdFTP1Work(qint64 bytes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void transferBegins(const QString& server) override;
    void showFileName(const QString& path) override;
    void resetProgress() override;
    void setProgressMaximum(qint64 maximum) override;
    void repaintAll() override;
    void transferEnds() override;

    bool busy_ = false;
    qint64 progressDivisor_ = 1;
};

namespace ftpunit {

// The most recently created transfer window (null once it is gone).
extern QPointer<TFTPform> FTPform;

// One transfer in a window of its own, released after the current event.
// An error raised by the upload itself reaches the caller (platform::Error).
TransferResult SendFilFTP(const QString& path);
TransferResult HentFilFTP(const QString& path);

// Back to the state at program start (tests).
void ResetState();

} // namespace ftpunit
