#pragma once
// The Regnskap tab of the setup dialog: the standard accounts and the tax
// rates.

#include "setup/pages/formpage.h"
#include "ui_regnskappage.h"

class RegnskapPage : public FormPage<Ui::TOppsettRegnskapSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
