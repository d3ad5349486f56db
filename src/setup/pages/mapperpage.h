#pragma once
// The Mapper tab of the setup dialog: the folders of the suite.

#include "setup/pages/formpage.h"
#include "ui_mapperpage.h"

class MapperPage : public FormPage<Ui::TOppsettMapperSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;
};
