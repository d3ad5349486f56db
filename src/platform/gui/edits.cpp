#include "platform/gui/edits.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <algorithm>

namespace platform {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) { setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue); }

namespace {
// The number a spin edit's text holds without prefix, suffix and blanks.
bool number(const QSpinBox& spin, QString text, qlonglong* value)
{
    if (!spin.prefix().isEmpty() && text.startsWith(spin.prefix()))
        text.remove(0, spin.prefix().size());
    if (!spin.suffix().isEmpty() && text.endsWith(spin.suffix()))
        text.chop(spin.suffix().size());
    bool ok = false;
    *value = spin.locale().toLongLong(text.trimmed(), &ok);
    return ok;
}
} // namespace

QValidator::State SpinEdit::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    qlonglong value = 0;
    // A whole number past the range is kept while typing and corrected on leaving.
    if (state == QValidator::Invalid && number(*this, input, &value))
        return QValidator::Intermediate;
    return state;
}

void SpinEdit::fixup(QString& input) const
{
    qlonglong value = 0;
    if (number(*this, input, &value)) {
        input = prefix() + locale().toString(std::clamp<qlonglong>(value, minimum(), maximum())) + suffix();
        return;
    }
    QSpinBox::fixup(input);
}

namespace {
class EmptyMaskCursor : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the field has placed the cursor at the click.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* field = static_cast<QLineEdit*>(watched);
            const QString text = field->displayText();
            if (!field->hasSelectedText()
                && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
                field->setCursorPosition(0);
        }
        return false;
    }
};
} // namespace

void StartEmptyMaskAtBeginning(QLineEdit* field) { field->installEventFilter(new EmptyMaskCursor(field)); }

void CommitOpenEditor(QAbstractItemView* view)
{
    // Editing runs in the current cell; its editor is the view's widget there.
    QWidget* editor = view->indexWidget(view->currentIndex());
    if (editor && editor->isVisible())
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
}

} // namespace platform
