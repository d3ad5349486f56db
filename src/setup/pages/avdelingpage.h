#pragma once
// The Avdeling tab of the setup dialog: the department names, the hour accounts and the sick-pay account.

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

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettAvdelingSide> ui;

private:
    bool built_ = false;
};
