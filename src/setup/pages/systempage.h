#pragma once
// The System tab of the setup dialog: the configuration server and its transfers, the internet and intranet pages, the main server and the e-mail option.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_systempage.h"

#include <memory>

class SystemPage : public TabPage {
    Q_OBJECT
public:
    explicit SystemPage(QWidget* parent = nullptr);
    ~SystemPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettSystemSide> ui;

private:
    bool built_ = false;
};
