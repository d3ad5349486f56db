#pragma once
// The Arbeid tab of the setup dialog: the car allowances, the working time and
// its breaks, the away supplement and the hourly rates.

#include "setup/pages/formpage.h"
#include "ui_arbeidpage.h"

class ArbeidPage : public FormPage<Ui::TOppsettArbeidSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
