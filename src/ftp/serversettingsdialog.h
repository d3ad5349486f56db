#pragma once
// The server settings dialog (the old unit serveroppsett). Shown, it fills its
// fields from section "SERVER-SETTING-" + ServerType; closed in any way, it
// stores them back there (the password in its stored form). Also the FTP
// settings made ready for a transfer, which on first use asks through it.

#include <QDialog>
#include <QString>

#include "ui_serversettingsdialog.h"

class TServerOppsettForm : public QDialog, public Ui::TServerOppsettForm {
    Q_OBJECT
public:
    explicit TServerOppsettForm(QWidget* parent = nullptr);

    QString ServerType; // "FTP" for the FTP module; at most 255 characters

    void FormShow();
    void FormClose();
    void passordDblClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString section() const;
};

namespace ftpunit {

// The server settings dialog, captioned "Oppsett FTP-server", modal; what it
// holds when closed is in the section of the settings store.
void ShowServerSettings();
// The connection settings loaded for a transfer. On first use (no server
// name) the defaults are written and the dialog asks; an empty user name or
// password becomes the default one, in the connection settings only.
void PrepareFTPSettings();

} // namespace ftpunit
