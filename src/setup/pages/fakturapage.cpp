#include "setup/pages/fakturapage.h"

FakturaPage::FakturaPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettFakturaSide())
{
}

FakturaPage::~FakturaPage() = default;

void FakturaPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
