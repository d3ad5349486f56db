#pragma once
// The few platform dialogs the program shows, reached through one function
// each so that tests can take the place of the user.

#include <QFont>
#include <QString>

#include <functional>

namespace platform {

// A modal message box: the caption, the text, one OK button, no icon.
void ShowMessage(const QString& caption, const QString& text);

// Tests: when a hook is set, it receives every message instead of a window.
using MessageHook = std::function<void(const QString& caption, const QString& text)>;
void SetMessageHook(MessageHook hook);

// What the font picker offers.
struct FontPickerOptions {
    bool effects = true;        // underline and strikeout
    bool sizeChoice = true;     // the list of sizes
    bool styleChoice = true;    // the list of styles (bold, italic, ...)
    bool scalableOnly = false;  // only scalable fonts in the list
};

// The modal font picker, opening with `font`. True when the user confirms a
// font, which is then in `font`; false (and `font` unchanged) when cancelled.
bool PickFont(QFont& font, const FontPickerOptions& options);

// Tests: when a hook is set, it answers instead of the window; it sees the
// font the picker opens with and the options, exactly as PickFont takes them.
using FontPickerHook = std::function<bool(QFont& font, const FontPickerOptions& options)>;
void SetFontPickerHook(FontPickerHook hook);

} // namespace platform
