#include "platform/gui/cursor.h"

#include <QApplication>
#include <QCursor>

namespace platform {

namespace {
bool& hourglassShown()
{
    static bool shown = false;
    return shown;
}
bool haveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
} // namespace

// One setting, not a stack: setting the hourglass twice and the default once
// leaves the default cursor.
void SetHourglassCursor()
{
    if (!haveApplication() || hourglassShown())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hourglassShown() = true;
}

void SetDefaultCursor()
{
    if (!haveApplication() || !hourglassShown())
        return;
    QApplication::restoreOverrideCursor();
    hourglassShown() = false;
}

} // namespace platform
