#pragma once
// The few platform dialogs the program shows, reached through one function
// each so that tests can take the place of the user.

#include "platform/core/notice.h"

#include <QFont>
#include <QList>
#include <QString>

#include <functional>

namespace platform {

// A modal message box: the caption, the text (as plain text, never markup),
// one OK button, no icon. Tests take its place with SetMessageHook (notice.h).
void ShowMessage(const QString& caption, const QString& text);

// What the font picker offers.
struct FontPickerOptions {
    bool effects = true;       // underline and strikeout
    bool sizeChoice = true;    // the list of sizes
    bool styleChoice = true;   // the list of styles (bold, italic, ...)
    bool scalableOnly = false; // only scalable fonts in the list
};

// The modal font picker, opening with `font`. True when the user confirms a
// font, which is then in `font`; false (and `font` unchanged) when cancelled.
bool PickFont(QFont& font, const FontPickerOptions& options);

// Tests: when a hook is set, it answers instead of the window; it sees the
// font the picker opens with and the options, exactly as PickFont takes them.
using FontPickerHook = std::function<bool(QFont& font, const FontPickerOptions& options)>;
void SetFontPickerHook(FontPickerHook hook);

// The modal folder picker, with `prompt` above its folders; it opens at the
// user's desktop folder (the home folder when there is none) and offers only
// folders. True when the user confirms a folder, whose full path is then in
// `folder`; false (and `folder` unchanged) when cancelled.
bool PickFolder(const QString& prompt, QString& folder);

// Tests: when a hook is set, it answers instead of the window.
using FolderPickerHook = std::function<bool(const QString& prompt, QString& folder)>;
void SetFolderPickerHook(FolderPickerHook hook);

// The folder picker of a folder's edit, prompting "Velg mappe": the folder
// picked, without a trailing separator (but the root's); `path` itself when
// the user cancels or confirms no folder.
QString SelectFolder(const QString& path);

// One entry of an open-file picker's list of filters.
struct FileFilter {
    QString name;                    // as the list shows it
    QString patterns;                // file-name patterns, separated by blanks
    bool programsOnly = false;       // besides the patterns: only folders and the files the user may run
    bool takesDefaultSuffix = false; // a typed name without extension gets the picker's default suffix
};

// An open-file picker with what it keeps from one use to the next.
struct OpenFilePicker {
    QList<FileFilter> filters;
    int filterIndex = 0;   // the filter it opens with; after OK, the one chosen
    QString fileName;      // the file it opens at; after OK, the chosen file's full path
    QString defaultSuffix; // added to a typed file name that has none, under a filter that takes it
};

// The modal open-file picker. True when the user confirms a file: the chosen
// file and filter are then in `picker`; false (and `picker` unchanged) when cancelled.
bool PickOpenFile(OpenFilePicker& picker);

// Tests: when a hook is set, it answers instead of the window. It sees the
// picker as PickOpenFile opens it; what it changes is kept only when it returns true.
using OpenFilePickerHook = std::function<bool(OpenFilePicker& picker)>;
void SetOpenFilePickerHook(OpenFilePickerHook hook);

} // namespace platform
