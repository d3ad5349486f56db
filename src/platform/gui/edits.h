#pragma once
// Edit controls that behave as the suite's users know them from its other
// programs.

#include <QSpinBox>

class QLineEdit;
class QAbstractItemView;
class QWidget;

namespace platform {

// A spin edit that takes what is typed, even a number past its range, and
// brings the value to the nearer bound when the field is left (or its text is
// interpreted, as a save does), the way a loaded value is brought into range.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// A masked field whose text holds no digit (nothing entered yet) puts the
// cursor at its start when clicked, so what is typed fills it from the left.
void StartEmptyMaskAtBeginning(QLineEdit* field);

// Ends the editing of an open cell editor of `view`, keeping what it holds.
void CommitOpenEditor(QAbstractItemView* view);

} // namespace platform
