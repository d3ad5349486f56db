#pragma once
// The Tekster tab of the setup dialog: the program's own text file and the four
// standard text files.

#include "setup/pages/formpage.h"
#include "ui_teksterpage.h"

class TeksterPage : public FormPage<Ui::TOppsettTeksterSide> {
    Q_OBJECT
public:
    using FormPage::FormPage;

    void bind(binding::Schema& schema) override;

    // The memo of the text page in front, and the file each memo is bound to
    // (an empty path for a control that is none of the five memos).
    QPlainTextEdit* memoShown() const;
    QString fileOf(const QPlainTextEdit* memo) const;
};
