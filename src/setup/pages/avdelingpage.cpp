#include "setup/pages/avdelingpage.h"

AvdelingPage::AvdelingPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettAvdelingSide())
{
}

AvdelingPage::~AvdelingPage() = default;

void AvdelingPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
