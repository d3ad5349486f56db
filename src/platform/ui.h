#pragma once
// The few platform dialogs the program shows, reached through one function
// each so that tests can take the place of the user.

#include <QString>

#include <functional>

namespace platform {

// A modal message box: the caption, the text, one OK button, no icon.
void ShowMessage(const QString& caption, const QString& text);

// Tests: when a hook is set, it receives every message instead of a window.
using MessageHook = std::function<void(const QString& caption, const QString& text)>;
void SetMessageHook(MessageHook hook);

} // namespace platform
