#pragma once
// The Diverse tab of the setup dialog: the four field captions and the two programs.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_diversepage.h"

#include <memory>

class DiversePage : public TabPage {
    Q_OBJECT
public:
    explicit DiversePage(QWidget* parent = nullptr);
    ~DiversePage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettDiverseSide> ui;

private:
    bool built_ = false;
};
