#pragma once
// Bringing a control's page to the front, as a user clicks its tab: shared by
// the dialog's tests and the driver of the real program.

#include <QTabWidget>
#include <QWidget>

namespace testsupport {

// Brings the control's page to the front, on every page control it lies in.
inline void showPageOf(QWidget* control)
{
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        if (auto* tabs = stack->parentWidget() ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr) {
            const int index = tabs->indexOf(w);
            if (index >= 0)
                tabs->setCurrentIndex(index);
        }
    }
}

} // namespace testsupport
