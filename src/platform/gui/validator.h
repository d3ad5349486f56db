#pragma once
// Input for fields whose text is stored in code page 1252: every character the
// code page cannot hold is refused, so nothing typed or pasted is turned into
// "?" when it is saved. Line edits take the validator; the cells of a grid take
// the delegate (its editors get the validator); a memo is the text edit below.

#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QValidator>

namespace platform {

class Cp1252Validator : public QValidator {
public:
    explicit Cp1252Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

// Cell editors of an item view that take only code page 1252. In a view
// without tab key navigation, Tab and Shift+Tab in an editor keep its text,
// close it and move the focus on out of the view, as Tab on the view itself does.
class Cp1252ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

// A multi-line plain-text memo that takes only code page 1252: a key, an input
// method's text or a paste or drop holding any other character is refused whole.
class Cp1252PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace platform
