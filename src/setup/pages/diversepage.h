#pragma once
// The Diverse tab of the setup dialog: the four field captions and the two
// programs.

#include "setup/pages/formpage.h"
#include "ui_diversepage.h"

class DiversePage : public FormPage<Ui::TOppsettDiverseSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
