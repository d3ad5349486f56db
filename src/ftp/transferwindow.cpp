#include "ftp/transferwindow.h"

#include "ftp/frontwindow.h"
#include "ftp/ftpsettings.h"

#include "log/logfile.h"
#include "platform/core/paths.h"
#include "platform/gui/fonts.h"
#include "platform/gui/placement.h"

#include <QCloseEvent>
#include <QLabel>

#include <climits>

namespace ftpunit {

QPointer<TFTPform> FTPform;

namespace {

using Transfer = TransferResult (TFTPform::*)(const QString&);

// The transfer window belongs to the window in front, the setup dialog: the
// window manager keeps it above that window, and a modal dialog does not
// shut it out, so the progress shows for the whole transfer.
TransferResult runTransfer(const QString& path, Transfer transfer)
{
    auto* form = new TFTPform(FrontWindow());
    FTPform = form;
    TransferResult result;
    try {
        result = (form->*transfer)(path);
    } catch (...) {
        form->hide();
        form->deleteLater();
        throw;
    }
    form->deleteLater();
    return result;
}

} // namespace

TransferResult SendFilFTP(const QString& path) { return runTransfer(path, &TFTPform::SendFil); }
TransferResult HentFilFTP(const QString& path) { return runTransfer(path, &TFTPform::HentFil); }

void ResetState()
{
    if (FTPform)
        delete FTPform.data();
    ResetConnection();
}

} // namespace ftpunit

// ---- TFTPform ----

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
        textfil::WriteLog(QStringLiteral("FTP: serveren tar ikke imot passiv modus; prøver igjen i aktiv modus"));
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

void TFTPform::transferBegins(const QString& server)
{
    busy_ = true;
    setWindowTitle(server);
    // Without a server name the window has no caption: a screen reader still
    // says what it is.
    setAccessibleName(server.isEmpty() ? QStringLiteral("Overføring til eller fra FTP-serveren") : QString());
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

void TFTPform::transferEnds()
{
    busy_ = false;
    close();
}

void TFTPform::resetProgress() { ProgressBar1->setValue(0); }

// A progress bar counts in int: sizes beyond that are shown in steps.
void TFTPform::setProgressMaximum(qint64 maximum)
{
    progressDivisor_ = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    ProgressBar1->setMaximum(int(maximum / progressDivisor_));
}

void TFTPform::repaintAll() { repaint(); }

ftpunit::TransferResult TFTPform::SendFil(const QString& path) { return ftpunit::SendFile(IdFTP1, path, *this); }

ftpunit::TransferResult TFTPform::HentFil(const QString& path) { return ftpunit::FetchFile(IdFTP1, path, *this); }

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
