#pragma once
// The Firma tab of the setup dialog: the company's name, addresses and numbers, and the user.

#include "setup/schema.h"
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
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettFirmaSide> ui;

private:
    bool built_ = false;
};
