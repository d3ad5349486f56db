#pragma once
// The Databaser tab of the setup dialog: the database family, the article texts
// and the database switches.

#include "setup/pages/formpage.h"
#include "ui_databaserpage.h"

class DatabaserPage : public FormPage<Ui::TOppsettDatabaserSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;

protected:
    void formMade() override;
};
