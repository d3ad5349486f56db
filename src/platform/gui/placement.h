#pragma once
// Where a window goes on its screen: inside the screen's available area (the
// screen without its panels and docks), frame and title bar included.

#include <QMargins>
#include <QRect>

class QWidget;

namespace platform {

// The frame the window system puts around the window: as it reports it once
// the window is up; before that, the room Qt's own dialogs count on (10
// pixels in width, 40 in height).
QMargins FrameMargins(const QWidget* window);

// The available area of the screen the window is on, or is to be shown on.
QRect AvailableArea(const QWidget* window);

// Moves a window so that its frame lies inside the available area of its
// screen; one that lies inside already stays where it is, one larger than the
// area keeps its top left corner in it.
void KeepOnScreen(QWidget* window);

} // namespace platform
