#pragma once
// The Mapper tab of the setup dialog: the folders of the suite.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_mapperpage.h"

#include <memory>

class MapperPage : public TabPage {
    Q_OBJECT
public:
    explicit MapperPage(QWidget* parent = nullptr);
    ~MapperPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettMapperSide> ui;

private:
    bool built_ = false;
};
