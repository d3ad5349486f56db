#include "setup/pages/utskriftpage.h"

UtskriftPage::UtskriftPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettUtskriftSide())
{
}

UtskriftPage::~UtskriftPage() = default;

void UtskriftPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
