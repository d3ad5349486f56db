#include "setup/pages/regnskappage.h"

RegnskapPage::RegnskapPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettRegnskapSide())
{
}

RegnskapPage::~RegnskapPage() = default;

void RegnskapPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
