/*
 * Keeps text that code page 1252 cannot hold out of line edits, grid cells and memos. Each entry
 * path asks cp1252::canEncode before the text goes in: the validator for line edits and cell
 * editors, the overridden key, input-method and paste handlers for the memo. The delegate also
 * takes over Tab in views that don't use it to move between cells.
 */
#include "platform/gui/validator.h"

#include "platform/core/cp1252.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace platform {

QValidator::State Cp1252Validator::validate(QString& input, int&) const
{
    // Invalid, not Intermediate, makes a line edit reject the change at once and keep its former
    // text.
    return cp1252::canEncode(input) ? Acceptable : Invalid;
}

QWidget* Cp1252ItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors of other kinds, such as spin boxes, are left as the base class made them.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setValidator(new Cp1252Validator(edit));
    return editor;
}

bool Cp1252ItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        auto* editor = qobject_cast<QWidget*>(object);
        QAbstractItemView* view = nullptr;
        for (QWidget* w = editor ? editor->parentWidget() : nullptr; w && !view; w = w->parentWidget())
            view = qobject_cast<QAbstractItemView*>(w);
        // Without this branch the base delegate would commit and open the next cell's editor. With
        // Ctrl or Alt held, the key goes to the base class.
        if (tab && view && !view->tabKeyNavigation() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            emit commitData(editor);
            // Committing comes first, while the editor still holds the text to store.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            // The view has the focus again; the same key moves it on from there.
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(view, &again);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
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
        // Only the commit is dropped; the composition still in progress is passed on, so the
        // display follows the input method.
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
