#pragma once
// Unit serveroppsett: the server settings dialog. Shown, it fills its fields
// from section "SERVER-SETTING-" + ServerType; closed in any way, it stores
// them back there (the password in its stored form).

#include <QDialog>
#include <QString>

#include "ui_serversettingsdialog.h"

class TServerOppsettForm : public QDialog, public Ui::TServerOppsettForm {
    Q_OBJECT
public:
    explicit TServerOppsettForm(QWidget* parent = nullptr);

    QString ServerType;   // "FTP" for the FTP module; at most 255 characters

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
