#pragma once
// The Regnskap tab of the setup dialog: the standard accounts and the tax rates.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_regnskappage.h"

#include <memory>

class RegnskapPage : public TabPage {
    Q_OBJECT
public:
    explicit RegnskapPage(QWidget* parent = nullptr);
    ~RegnskapPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettRegnskapSide> ui;

private:
    bool built_ = false;
};
