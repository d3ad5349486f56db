#pragma once
// The Avdeling tab of the setup dialog: the department names, the hour accounts and the sick-pay account.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_avdelingpage.h"

#include <memory>

class AvdelingPage : public TabPage {
    Q_OBJECT
public:
    explicit AvdelingPage(QWidget* parent = nullptr);
    ~AvdelingPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettAvdelingSide> ui;

private:
    bool built_ = false;
};
