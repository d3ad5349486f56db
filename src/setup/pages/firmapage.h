#pragma once
// The Firma tab of the setup dialog: the company's name, addresses and numbers, and the user.

#include "setup/tabpage.h"
#include "ui_firmapage.h"

#include <memory>

class FirmaPage : public TabPage {
    Q_OBJECT
public:
    explicit FirmaPage(QWidget* parent = nullptr);
    ~FirmaPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettFirmaSide> ui;

private:
    bool built_ = false;
};
