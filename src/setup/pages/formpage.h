#pragma once
// A page of the setup dialog made from a form of its own. It holds the form's
// controls (ui), each null until build() makes them on the page: the dialog
// builds its first page at once and may build the others later (see
// TOppsettDialog::Pages).

#include "setup/schema.h"
#include "setup/tabpage.h"

#include <memory>

template <class Form> class FormPage : public TabPage {
public:
    explicit FormPage(QWidget* parent = nullptr)
        : TabPage(parent),
          // Value-initialised, so that the controls are null until the page is built.
          ui(new Form())
    {
    }

    // Makes the page's controls on it; once.
    void build()
    {
        if (built_)
            return;
        built_ = true;
        ui->setupUi(this);
        formMade();
    }
    bool built() const { return built_; }

    // Adds the rows of the page's controls to the dialog's schema; once built.
    virtual void bind(binding::Schema& schema) = 0;

    // The page's controls.
    const std::unique_ptr<Form> ui;

protected:
    // What the page does to its controls once the form has made them.
    virtual void formMade() {}

private:
    bool built_ = false;
};
