/*
 * Builds the setup dialog's widgets through the generated Ui base class.
 */
#include "Timesetu.h"

TOppsettDialog::TOppsettDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
}
