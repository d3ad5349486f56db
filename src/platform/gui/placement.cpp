/*
 * Moves a window so that it and its frame lie in the free part of its screen, counting with the
 * reported frame margins, or with an estimate while none are known.
 */
#include "platform/gui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

QMargins FrameMargins(const QWidget* window)
{
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            return known;
    }
    return QMargins(5, 35, 5, 5);
}

QRect AvailableArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    // A window's position is that of its frame.
    const QRect frame(window->pos(), window->size().grownBy(FrameMargins(window)));
    // In an area 1920 wide from x = 0, a frame 800 wide at 1500 moves to 1120.
    int x = std::min(frame.x(), area.x() + area.width() - frame.width());
    int y = std::min(frame.y(), area.y() + area.height() - frame.height());
    // The left and top limits come last, so they win when the frame is larger than the area.
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    if (x != frame.x() || y != frame.y())
        window->move(x, y);
}

} // namespace platform
