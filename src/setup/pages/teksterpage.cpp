#include "setup/pages/teksterpage.h"

TeksterPage::TeksterPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettTeksterSide())
{
}

TeksterPage::~TeksterPage() = default;

void TeksterPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
