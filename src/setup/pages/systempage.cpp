#include "setup/pages/systempage.h"

SystemPage::SystemPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettSystemSide())
{
}

SystemPage::~SystemPage() = default;

void SystemPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
