#pragma once
// The Faktura tab of the setup dialog: the invoice and reminder fees, the terms of payment and the invoice texts.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_fakturapage.h"

#include <memory>

class FakturaPage : public TabPage {
    Q_OBJECT
public:
    explicit FakturaPage(QWidget* parent = nullptr);
    ~FakturaPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettFakturaSide> ui;

private:
    bool built_ = false;
};
