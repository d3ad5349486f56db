#pragma once
// The Tekster tab of the setup dialog: the program's own text file and the four standard text files.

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

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettTeksterSide> ui;

private:
    bool built_ = false;
};
