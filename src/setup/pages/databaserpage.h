#pragma once
// The Databaser tab of the setup dialog: the database family, the article texts and the database switches.

#include "setup/schema.h"
#include "setup/tabpage.h"
#include "ui_databaserpage.h"

#include <memory>

class DatabaserPage : public TabPage {
    Q_OBJECT
public:
    explicit DatabaserPage(QWidget* parent = nullptr);
    ~DatabaserPage() override;

    // Makes the page's controls on it; once.
    void build();
    bool built() const { return built_; }
    // Adds the rows of the page's controls to the dialog's schema; once built.
    void bind(binding::Schema& schema);

    // The page's controls, each null until the page is built.
    const std::unique_ptr<Ui::TOppsettDatabaserSide> ui;

private:
    bool built_ = false;
};
