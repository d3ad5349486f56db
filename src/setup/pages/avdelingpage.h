#pragma once
// The Avdeling tab of the setup dialog: the department names, the hour accounts
// and the sick-pay account.

#include "setup/pages/formpage.h"
#include "ui_avdelingpage.h"

class AvdelingPage : public FormPage<Ui::TOppsettAvdelingSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
