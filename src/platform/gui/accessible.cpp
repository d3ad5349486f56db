/*
 * Gives combo boxes an accessible interface that takes the place of Qt's own. A factory registered
 * with QAccessible wraps a QComboBox in an interface whose name comes from QAccessibleWidget,
 * while children, value, state and actions are read from the box at each call. The interface
 * stores no copy of them, so a box that turns editable or opens its list needs no update here.
 */
#include "platform/gui/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

namespace platform {

namespace {

// A combo box as Qt's own interface shows it (its list as the first child,
// its text field as the second when it is editable, the list's actions),
// with the name of a widget instead of its current text.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* comboBox() const { return static_cast<QComboBox*>(widget()); }

    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }

    // The reverse of child(): 0 for the list, 1 for the text field of an editable box, -1 for
    // anything else. The two must keep the same numbering.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }

    // The point is in screen coordinates, so it is mapped into the text field before the test.
    // Null means that no child was hit.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QComboBox* box = comboBox();
        if (box->isEditable() && box->lineEdit()->rect().contains(box->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    // The text field of an editable combo box has the focus for the reader,
    // although the box keeps it for the keyboard.
    QAccessibleInterface* focusChild() const override { return comboBox()->isEditable() ? child(1) : nullptr; }

    // Name reaches the base class through the default branch, which keeps the current text out of
    // it; that text is given as Value instead.
    QString text(QAccessible::Text t) const override
    {
        QComboBox* box = comboBox();
        switch (t) {
        case QAccessible::Value:
            return box->isEditable() ? box->lineEdit()->text() : box->currentText();
        case QAccessible::Accelerator:
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The same test as in doAction(), so a box reported as expanded is one that the action
        // closes.
        s.expanded = comboBox()->view()->isVisible();
        s.editable = comboBox()->isEditable();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The class name is ignored, as the cast accepts subclasses of QComboBox too. Null for other
// objects lets Qt go on to its other interfaces; Qt owns the one returned.
QAccessibleInterface* comboBoxFactory(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<QComboBox*>(object))
        return new NamedComboBox(box);
    return nullptr;
}

} // namespace

void NameComboBoxesByLabel()
{
    // The initialiser of the static runs once, however often the function is called.
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    (void)installed;
}

} // namespace platform
