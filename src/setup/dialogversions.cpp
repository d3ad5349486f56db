// The setup dialog's way back to the kept versions of its files: Ctrl+Shift+H
// opens the window "Tidligere versjoner", and a restore there loads the
// controls of the restored file anew.

#include "setup/setupdialog.h"

#include "environment/hs_reg.h"
#include "setup/versionswindow.h"
#include "platform/gui/guard.h"

#include <QPlainTextEdit>
#include <QShortcut>

#include <algorithm>

void TOppsettDialog::watchVersionsKey()
{
    // On every page, whatever has the focus; the tooltips of "Bruk" and
    // "Hent" name it.
    auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+H")), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] { platform::Guarded([&] { ShowVersions(); }); });
}

void TOppsettDialog::ShowVersions()
{
    completePages();
    // A cell or a spin edit still being typed is a change like any other: the
    // question names it, and a restore does not leave it to be saved later.
    commitTyping();
    QPlainTextEdit* memo = PageControl1->currentWidget() == TabSheet6 ? tekster()->memoShown() : nullptr;
    if (memo) {
        auto ofMemo = [memo](const binding::Binding& b) { return b.control == memo; };
        VersionsWindow window(tekster()->fileOf(memo), VersionsWindow::Kind::Text, this);
        window.unsavedChanges = [this, ofMemo] { return touched(ofMemo); };
        window.restored = [this, ofMemo] { loadAgain(ofMemo); };
        window.exec();
        return;
    }
    // The settings file's keys; the memos keep what they show.
    auto ofKeys = [](const binding::Binding& b) { return !b.reloadFile; };
    VersionsWindow window(hs_reg::SettingsPath(), VersionsWindow::Kind::Settings, this);
    window.unsavedChanges = [this, ofKeys] { return touched(ofKeys); };
    window.restored = [this, ofKeys] { loadAgain(ofKeys); };
    window.exec();
}

bool TOppsettDialog::touched(const std::function<bool(const binding::Binding&)>& which) const
{
    return std::any_of(loadWalk_.begin(), loadWalk_.end(),
                       [&](const binding::Binding& b) { return b.load && b.shown && which(b) && binding::Touched(b); });
}

void TOppsettDialog::loadAgain(const std::function<bool(const binding::Binding&)>& which)
{
    const Busy busy(busy_);
    binding::Group rows;
    std::copy_if(loadWalk_.begin(), loadWalk_.end(), std::back_inserter(rows), which);
    // As Les loads them; then the other controls the user has not changed
    // catch up with the store, should it have taken in anything new.
    {
        const hs_reg::WriteCollector collector;
        binding::Load(rows);
    }
    bringUpToDate(binding::Files::None);
}
