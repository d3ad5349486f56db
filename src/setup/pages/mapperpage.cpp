#include "setup/pages/mapperpage.h"

MapperPage::MapperPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettMapperSide())
{
}

MapperPage::~MapperPage() = default;

void MapperPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
