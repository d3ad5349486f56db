#pragma once
// Every event handler that can fail runs inside Guarded: an error never reaches
// Qt's event loop; its text is shown in a message box instead, as the old
// application's general error handler did.

#include <functional>

namespace platform {

void Guarded(const std::function<void()>& body);

} // namespace platform
