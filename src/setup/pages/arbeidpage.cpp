#include "setup/pages/arbeidpage.h"

ArbeidPage::ArbeidPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettArbeidSide())
{
}

ArbeidPage::~ArbeidPage() = default;

void ArbeidPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
