#pragma once
// The mouse cursor of the whole application, as one program-wide setting: the
// hourglass or the default. Nothing happens without a QApplication.

namespace platform {

void SetHourglassCursor();
void SetDefaultCursor();

} // namespace platform
