#pragma once
// The Tekster tab of the setup dialog: the program's own text file and the four standard text files.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_teksterpage.h"

#include <memory>

class TeksterPage : public TabPage {
    Q_OBJECT
public:
    explicit TeksterPage(QWidget* parent = nullptr);
    ~TeksterPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettTeksterSide> ui;

private:
    bool built_ = false;
};
