#pragma once
// The Firma tab of the setup dialog: the company's name, addresses and numbers,
// and the user.

#include "setup/pages/formpage.h"
#include "ui_firmapage.h"

class FirmaPage : public FormPage<Ui::TOppsettFirmaSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
