/*
 * Keeps characters that code page 1252 cannot hold out of line edits, item view editors and a
 * plain text edit. Typed keys, input method commits and inserted mime text are put to
 * cp1252::canEncode before the base class acts on them. Input that fails is dropped whole, not
 * filtered character by character.
 */
#include "validator.h"

#include "cp1252.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace platform {

QValidator::State Cp1252Validator::validate(QString& input, int&) const
{
    return cp1252::canEncode(input) ? Acceptable : Invalid;
}

QWidget* Cp1252ItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only a line edit gets the validator, which is its child and so is deleted with it.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setValidator(new Cp1252Validator(edit));
    return editor;
}

void Cp1252PlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!cp1252::canEncode(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Cp1252PlainTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!cp1252::canEncode(event->commitString())) {
        // This copy has an empty commit string but keeps the preedit text, so composition can go
        // on.
        QInputMethodEvent refused(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&refused);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool Cp1252PlainTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() && cp1252::canEncode(source->text());
}

void Cp1252PlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace platform
