#pragma once
// The Faktura tab of the setup dialog: the invoice and reminder fees, the terms
// of payment and the invoice texts.

#include "setup/pages/formpage.h"
#include "ui_fakturapage.h"

class FakturaPage : public FormPage<Ui::TOppsettFakturaSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;

protected:
    void formMade() override;
};
