#include "setup/pages/databaserpage.h"

DatabaserPage::DatabaserPage(QWidget* parent)
    : TabPage(parent),
      // Value-initialised, so that the controls are null until the page is built.
      ui(new Ui::TOppsettDatabaserSide())
{
}

DatabaserPage::~DatabaserPage() = default;

void DatabaserPage::build()
{
    if (built_)
        return;
    built_ = true;
    ui->setupUi(this);
}
