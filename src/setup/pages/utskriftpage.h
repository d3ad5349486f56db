#pragma once
// The Utskrift tab of the setup dialog: the two printers, their margins and the header font.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_utskriftpage.h"

#include <memory>

class UtskriftPage : public TabPage {
    Q_OBJECT
public:
    explicit UtskriftPage(QWidget* parent = nullptr);
    ~UtskriftPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettUtskriftSide> ui;

private:
    bool built_ = false;
};
