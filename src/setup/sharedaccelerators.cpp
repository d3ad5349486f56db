// The setup dialog's accelerators: one that several visible controls share
// reaches one of them, always the same.

#include "setup/setupdialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QShortcutEvent>
#include <QTabBar>

namespace {

// The accelerator of a control's caption; none for a label without a buddy.
QKeySequence acceleratorOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->buddy() ? QKeySequence::mnemonic(label->text()) : QKeySequence();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return QKeySequence::mnemonic(button->text());
    return {};
}

// What a control's accelerator does when it is the only one with that key: a
// label's moves the focus to its buddy, a button's presses the button.
bool useAccelerator(QWidget* w)
{
    QWidget* target = w;
    if (const auto* label = qobject_cast<QLabel*>(w))
        target = label->buddy();
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::ShortcutFocusReason);
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->animateClick();
    return true;
}

} // namespace

void TOppsettDialog::watchAccelerators()
{
    if (auto* tabs = PageControl1->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        tabs->installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!acceleratorOf(w).isEmpty())
            w->installEventFilter(this);
    }
}

// Qt gives each press of a shared accelerator to the next control that has it,
// and then only moves the focus to a button: "O&k" and "Time&konto" would take
// turns, and Alt+S on the Databaser page would go to the System tab. Here the
// page in front comes first, then the tabs, then the buttons below the pages.
// Between two tabs ("Arbei&d", "&Diverse") each press goes on to the other.
bool TOppsettDialog::takeSharedAccelerator(QObject* receiver, QShortcutEvent* event)
{
    if (!event->isAmbiguous())
        return false;
    const QKeySequence key = event->key();
    auto ownerOf = [&](QWidget* area) -> QWidget* {
        for (QWidget* w : area->findChildren<QWidget*>()) {
            if (w->isVisible() && w->isEnabled() && acceleratorOf(w) == key)
                return w;
        }
        return nullptr;
    };
    if (QWidget* page = PageControl1->currentWidget()) {
        if (QWidget* owner = ownerOf(page); owner && useAccelerator(owner))
            return true;
    }
    QList<int> tabs;
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (PageControl1->isTabEnabled(i) && PageControl1->isTabVisible(i)
            && QKeySequence::mnemonic(PageControl1->tabText(i)) == key)
            tabs << i;
    }
    if (tabs.size() > 1 && qobject_cast<QTabBar*>(receiver))
        return false;
    if (!tabs.isEmpty()) {
        PageControl1->setCurrentIndex(tabs.first());
        return true;
    }
    if (QWidget* owner = ownerOf(Panel1); owner && useAccelerator(owner))
        return true;
    return false;
}
