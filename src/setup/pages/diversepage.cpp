#include "setup/pages/diversepage.h"

DiversePage::DiversePage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettDiverseSide())
{
}

DiversePage::~DiversePage() = default;

void DiversePage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
