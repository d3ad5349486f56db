#pragma once
// The Utskrift tab of the setup dialog: the two printers, their margins and the
// header font.

#include "setup/pages/formpage.h"
#include "ui_utskriftpage.h"

class UtskriftPage : public FormPage<Ui::TOppsettUtskriftSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;

protected:
    void formMade() override;
};
