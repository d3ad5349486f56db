#pragma once
// The setup dialog: the program's main window.

#include <QDialog>

#include "ui_Timesetu.h"

class TOppsettDialog : public QDialog, public Ui::TOppsettDialog {
    Q_OBJECT
public:
    explicit TOppsettDialog(QWidget* parent = nullptr);
};
