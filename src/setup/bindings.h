#pragma once
// Bindings of the setup dialog: one control coupled to one key of the current
// section of the settings store. A binding is a small value with two actions,
// load (key to control) and save (control to key); the dialog's load-all and
// save-all walk its schema of them (setup/schema.h). The helpers below make
// the common kinds; a binding that fits none of them is made with custom()
// from its own two actions.
//
// A binding also knows what the user changed: what its control showed after
// the last load is kept with the control, in the binding's own kind (a text, a
// number, a checked state). A control showing something else since, or never
// loaded, is touched. The save of an untouched control is weak (it gives way to
// a value another program wrote meanwhile, hs_reg::WeakWrites), and a refresh
// shows the store's newest values in the untouched controls only.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace binding {

struct LoadedValues;

struct Binding {
    QString kind;               // "text", "integer", "number-text", "boolean", "flag", "word", "list-index",
                                // "folder", "page-split", "grid-cell", "text-file", or a custom kind
    QWidget* control;           // the control it shows in
    QString key;                // the key in section STANDARD it reads and writes; for a folder binding
                                // the folder's key in section FOLDERS; empty when it has none
    std::function<void()> load; // empty for a binding that is only saved
    std::function<void()> save; // empty for a binding that is only loaded
    // What the control shows, in the binding's own kind; empty for a binding
    // that shows nothing the user could change on its own (a derived box).
    std::function<QVariant()> shown = {};
    // Which of the control's values it binds: a grid cell's row; -1 for the
    // control's one value.
    int part = -1;
    // For a binding of a file of its own (a memo's text file), which keeps what
    // it loaded itself: shows the file's text again when the file has changed
    // on disk since the last load or save (afterSave: only when the last save
    // left the file as another program wrote it), without any message. True
    // when the control shows another text now. Empty for other bindings.
    std::function<bool(bool afterSave)> reloadFile = {};
    // What the control showed after its last load, shared by every binding of
    // the control.
    std::shared_ptr<LoadedValues> loaded = {};
};

using Group = std::vector<Binding>;

// Which of its two words a word binding compares the stored text with.
enum class WordTest { TestOn, TestOff };

// ---- The conversions of each kind, without controls or store ----
namespace convert {

// Text both ways: cut to 255 characters (hs_reg::Cut).
QString text(const QString& value);

// A time field's mask text ("09:99" with "_" for a blank) for a stored time:
// "07:30" and " 7:30" stay, "7:30" gets its leading blank, "  :  " and "" are blank.
QString timeToMask(const QString& stored);
// The stored form of a time field's display text: blanks for "_", so an
// untouched field stores "  :  ".
QString timeFromMask(const QString& display);

// Integer: the stored number brought into the spin edit's range.
int integer(int stored, int minimum, int maximum);

// Number-text: the stored number as decimal text; the text read back as a
// whole number, or the fallback when it is not one.
QString numberTextShown(int stored);
int numberTextSaved(const QString& text, int fallback);

// Boolean: any number other than 0 is checked. Flag: only 1 is.
bool boolean(int stored);
bool flag(int stored);
int flagSaved(bool checked);

// Word: "on" when the stored text is the tested word (TestOn) or is not it
// (TestOff), compared exactly; saved as the on-word or the off-word.
bool word(const QString& stored, const QString& onWord, const QString& offWord, WordTest test);
QString wordSaved(bool on, const QString& onWord, const QString& offWord);

// List-index: the stored position in a list of `count` items, -1 (nothing
// selected) when it lies outside the list.
int listIndex(int stored, int count);

// A page's path split after its last separator: the folder part, up to and
// including that separator (empty when there is none), and the file name.
QString pageFolder(const QString& path);
QString pageFile(const QString& path);

// A memo's text as a text file holds it, "\n" between lines, exactly as shown.
QString memoText(const QPlainTextEdit* memo);

} // namespace convert

// ---- The kinds ----
// Text fields (line edits and editable combo boxes) are given a validator that
// refuses characters code page 1252 cannot hold.
Binding text(QLineEdit* edit, const QString& key);
Binding text(QComboBox* editableCombo, const QString& key);
// A text binding on a time field: a line edit with the mask "09:99;_". A click
// into the field while it is empty puts the cursor at its start.
Binding time(QLineEdit* timeField, const QString& key);
Binding integer(QSpinBox* spin, const QString& key);
Binding numberText(QLineEdit* edit, const QString& key, int fallback);
Binding boolean(QCheckBox* box, const QString& key);
Binding flag(QCheckBox* box, const QString& key);
Binding word(QCheckBox* box, const QString& key, const QString& onWord, const QString& offWord, WordTest test);
// A two-item radio group: its second item is "on", its first "off".
Binding word(QGroupBox* radioGroup, const QString& key, const QString& onWord, const QString& offWord, WordTest test);
// A drop-down list filled from `items` on every load, before its index is set.
Binding listIndex(QComboBox* list, const QString& key, std::function<QStringList()> items);
// A folder binding: the edit shows tovaldirpath(name), which creates a missing
// folder under the maker folder and records its key; the save stores the text
// with WriteFolderKey (one trailing separator added, in memory only).
Binding folder(QLineEdit* edit, const QString& name);
// A page given as a folder and a file name: the edit shows tovaldirpath(folderName)
// followed by the text of `fileKey`; the save splits the text after its last
// separator, the folder part going to the folder key, the rest to `fileKey`.
Binding pageSplit(QLineEdit* edit, const QString& folderName, const QString& fileKey);
// A text binding on one cell of the first column of a grid.
Binding gridCell(QTableWidget* grid, int row, const QString& key);
// A memo bound to a whole text file at `path()` (code page 1252, CR LF between
// lines). The load leaves the memo as it is when there is no such file, and
// also when the file cannot be read, after running `unreadable` (when given).
// The save writes the file (see platform::WriteTextFile) and raises an error
// when it cannot; a file that could not be read at the last load and is still
// there is never written over, and the error names it and the reason.
Binding textFile(QPlainTextEdit* memo, std::function<QString()> path, std::function<void()> unreadable = {});
// A binding of any kind from its parts (part as in Binding).
Binding make(const QString& kind, QWidget* control, const QString& key, std::function<void()> load,
             std::function<void()> save, std::function<QVariant()> shown, int part = -1);
// Anything else: the kind's name, the control, the key it binds (for the
// dialog's checks; may be empty) and its own actions, either of which may be empty.
Binding custom(const QString& kind, QWidget* control, const QString& key, std::function<void()> load,
               std::function<void()> save);

// The two radio buttons of a two-item radio group, first item first.
std::vector<QRadioButton*> radioItems(QGroupBox* radioGroup);

// Runs the load action of every binding of the group, in order, with the
// control's signals blocked; bindings without one are passed over. A loaded
// text field shows the start of its text. Each control's shown value counts as
// loaded from now on.
void Load(const Group& group);
// Runs the save action of every binding of the group, in order: weak for a
// control the user has not touched since it was loaded. An error raised by one
// stops the walk there. The bindings saved as touched are added to `touched`
// when given.
void Save(const Group& group, std::vector<const Binding*>* touched = nullptr);

// The value a control showed after its last load (part as in Binding), kept
// with the control; invalid when it was never loaded.
QVariant LoadedValue(const QWidget* control, int part);
void SetLoadedValue(QWidget* control, int part, const QVariant& value);
// Whether the user changed the control since its last load (or it was never
// loaded, or it shows nothing of its own).
bool Touched(const Binding& b);
// What the control shows now counts as loaded.
void Remember(const Binding& b);
// Loads the untouched controls of the group again: with fromStore the key
// bindings and the derived ones, and the text files as `files` says (each only
// when its file has changed); touched controls keep what the user gave them.
// Returns how many controls now show something else than before.
enum class Files { None, AfterSave, All };
int Refresh(const Group& group, bool fromStore, Files files);

} // namespace binding
