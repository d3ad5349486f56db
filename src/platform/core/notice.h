#pragma once
// What the parts below the windows (the settings, the log, the clean-up) tell
// the user, and the busy cursor they ask for, without knowing of any window:
// the program sets the hooks once at start-up to its message box and its
// hourglass.

#include <QString>

#include <functional>

namespace platform {

struct NoticeHooks {
    std::function<void(const QString& caption, const QString& text)> message; // a modal box
    std::function<void(bool busy)> busy; // the hourglass (true) or the default cursor (false)
};
void SetNoticeHooks(NoticeHooks hooks);

// A message for the user: the caption and the text (plain text). The test
// hook gets it when one is set, else the program's message box; without
// either it goes to stderr as "caption: text".
void Notify(const QString& caption, const QString& text);

// The busy cursor on (true) or off (false); nothing without a hook.
void SetBusy(bool busy);

// Tests: when a hook is set, it receives every message instead of a window:
// these and the ones the windows show themselves (ShowMessage).
using MessageHook = std::function<void(const QString& caption, const QString& text)>;
void SetMessageHook(MessageHook hook);
const MessageHook& CurrentMessageHook();

} // namespace platform
