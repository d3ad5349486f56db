#pragma once
// The System tab of the setup dialog: the configuration server and its
// transfers, the internet and intranet pages, the main server and the e-mail
// option.

#include "setup/pages/formpage.h"
#include "ui_systempage.h"

class SystemPage : public FormPage<Ui::TOppsettSystemSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;

protected:
    void formMade() override;
};
