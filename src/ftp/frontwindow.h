#pragma once

class QWidget;

namespace ftpunit {

// The window in front that the server settings dialog is centred over and a
// transfer window belongs to: the modal one, else the active one, unless that
// is a transfer window or already hidden (a question just answered).
QWidget* FrontWindow();

} // namespace ftpunit
