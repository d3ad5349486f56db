#include "setup/pages/firmapage.h"

FirmaPage::FirmaPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettFirmaSide())
{
}

FirmaPage::~FirmaPage() = default;

void FirmaPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
