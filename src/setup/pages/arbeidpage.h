#pragma once
// The Arbeid tab of the setup dialog: the car allowances, the working time and its breaks, the away supplement and the hourly rates.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_arbeidpage.h"

#include <memory>

class ArbeidPage : public TabPage {
    Q_OBJECT
public:
    explicit ArbeidPage(QWidget* parent = nullptr);
    ~ArbeidPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettArbeidSide> ui;

private:
    bool built_ = false;
};
