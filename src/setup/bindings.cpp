/*
 * Binds dialog controls to keys of a settings store, or a memo to a file, as values made of
 * closures. The factories all end in make, which ties a binding to the record of what its control
 * showed after its last load. Load fills the controls and renews that record; Save compares it
 * with the present display to choose between a plain and a weak write; Refresh uses the same
 * comparison to reload controls the user has left alone. Save does not renew the record for key
 * bindings, so a changed control stays touched until a later Load or Remember.
 */
#include "setup/bindings.h"

#include "setup/memofile.h"
#include "environment/hs_reg.h"
#include "platform/gui/edits.h"
#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "platform/gui/validator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocument>

#include <memory>

namespace binding {

namespace convert {

QString text(const QString& value) { return hs_reg::Cut(value); }

// The mask has two places before the colon, so a shorter hour is filled up from the left: in ":30"
// the colon is at 0, two blanks go in front, and the result is "__:30". A text without a colon
// gets no padding.
QString timeToMask(const QString& stored)
{
    QString t = stored;
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0 && colon < 2)
        t.prepend(QString(2 - colon, u' '));
    return t.replace(u' ', u'_');
}

QString timeFromMask(const QString& display) { return QString(display).replace(u'_', u' '); }

int integer(int stored, int minimum, int maximum) { return qBound(minimum, stored, maximum); }

QString numberTextShown(int stored) { return QString::number(stored); }

int numberTextSaved(const QString& text, int fallback) { return hs_reg::TextToInt(text, fallback); }

bool boolean(int stored) { return stored != 0; }

bool flag(int stored) { return stored == 1; }

// The round trip narrows the stored number: a stored 2 loads as unchecked and is written back as
// 0.
int flagSaved(bool checked) { return checked ? 1 : 0; }

bool word(const QString& stored, const QString& onWord, const QString& offWord, WordTest test)
{
    // The two tests differ for a text that is neither word. With "Ja" and "Nei", a stored
    // "Kanskje" is off under TestOn and on under TestOff.
    return test == WordTest::TestOn ? stored == onWord : stored != offWord;
}

QString wordSaved(bool on, const QString& onWord, const QString& offWord) { return on ? onWord : offWord; }

// With 3 items, 0 to 2 pass through, while 3 and -4 both give -1.
int listIndex(int stored, int count) { return stored >= 0 && stored < count ? stored : -1; }

// Without a separator lastIndexOf gives -1, so this takes left(0), nothing, and pageFile takes
// mid(0), the whole path. Both cut at the same place, so folder and file put together always give
// the path back.
QString pageFolder(const QString& path) { return path.left(path.lastIndexOf(platform::paths::kSep) + 1); }

QString pageFile(const QString& path) { return path.mid(path.lastIndexOf(platform::paths::kSep) + 1); }

QString memoText(const QPlainTextEdit* memo)
{
    // The raw text keeps non-breaking spaces, which toPlainText turns into blanks.
    QString text = memo->document()->toRawText();
    // Raw text separates paragraphs with U+2029 and breaks lines inside one with U+2028. Both
    // become "\n", the only line break MemoFile matches against CR LF when it compares the memo
    // with the file's bytes.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

} // namespace convert

// What each control showed after its last load, one value a part (index 0
// for the control's one value, row + 1 for a grid's cells). Shared by every
// binding of the control, so that one loaded from one key and one saved to
// another agree; it lives as long as they do (the dialog's bindings go before
// its controls).
struct LoadedValues {
    std::vector<QVariant> parts;
};

namespace {

// The edit is the validator's parent and deletes it with itself.
void refuseUnencodable(QLineEdit* edit) { edit->setValidator(new platform::Cp1252Validator(edit)); }

std::shared_ptr<LoadedValues> loadedValuesOf(const QWidget* control)
{
    // The table holds weak pointers, so the bindings alone keep a control's values alive. Once the
    // last of them is gone the slot is expired, and a new control that happens to get the same
    // address starts with an empty record.
    static QHash<const QWidget*, std::weak_ptr<LoadedValues>> all;
    std::weak_ptr<LoadedValues>& slot = all[control];
    std::shared_ptr<LoadedValues> values = slot.lock();
    if (!values) {
        values = std::make_shared<LoadedValues>();
        slot = values;
    }
    return values;
}

// Null for a combo box that is not editable and for controls without a line edit of this kind;
// callers test for it.
QLineEdit* lineEditOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// One binding's load, as Load does it.
void loadOne(const Binding& b)
{
    // Keeps handlers connected to the control from taking a load for a user's change. It blocks
    // this object's own signals only: the radio buttons inside a group box still send theirs.
    const QSignalBlocker blocker(b.control);
    b.load();
    // A text longer than its field shows its start.
    if (QLineEdit* edit = lineEditOf(b.control))
        edit->setCursorPosition(0);
    // Must follow the load, since it records what is shown now. A file binding is left out because
    // MemoFile keeps the record itself: when the file cannot be read, the memo keeps the user's
    // text, and remembering it here would make that text count as loaded.
    if (b.shown && !b.reloadFile)
        Remember(b);
}

} // namespace

Binding make(const QString& kind, QWidget* control, const QString& key, std::function<void()> load,
             std::function<void()> save, std::function<QVariant()> shown, int part)
{
    Binding b{kind, control, key, std::move(load), std::move(save)};
    b.shown = std::move(shown);
    b.part = part;
    // A binding without a control has no record, and touchedShowing then reports it as touched.
    if (control)
        b.loaded = loadedValuesOf(control);
    return b;
}

QVariant LoadedValue(const QWidget* control, int part)
{
    const std::shared_ptr<LoadedValues> values = loadedValuesOf(control);
    // Part -1 lands at index 0 and grid row 3 at index 4. A part beyond the end was never loaded
    // and gives an invalid value.
    const std::size_t at = std::size_t(part + 1);
    return at < values->parts.size() ? values->parts[at] : QVariant();
}

void SetLoadedValue(QWidget* control, int part, const QVariant& value)
{
    // The value lasts only while some binding of the control holds the record; with none, it is
    // gone when this returns.
    const std::shared_ptr<LoadedValues> values = loadedValuesOf(control);
    const std::size_t at = std::size_t(part + 1);
    // Slots opened on the way stay invalid, which counts as never loaded. Setting row 4 first
    // makes six slots, of which only index 5 is filled.
    if (values->parts.size() <= at)
        values->parts.resize(at + 1);
    values->parts[at] = value;
}

Binding text(QLineEdit* edit, const QString& key)
{
    refuseUnencodable(edit);
    return make(
        QStringLiteral("text"), edit, key, [edit, key] { edit->setText(convert::text(hs_reg::ReadIniString(key))); },
        [edit, key] { hs_reg::WriteIniString(key, convert::text(edit->text())); },
        [edit] { return QVariant(edit->text()); });
}

Binding text(QComboBox* combo, const QString& key)
{
    // A combo box that is not editable has no line edit, and the next line would pass on a null
    // pointer.
    Q_ASSERT(combo->isEditable());
    refuseUnencodable(combo->lineEdit());
    return make(
        QStringLiteral("text"), combo, key,
        [combo, key] {
            // The list highlights the item that is the loaded text, none when no item is.
            const QString text = convert::text(hs_reg::ReadIniString(key));
            // The index goes first because setting it also replaces the edit text, with the item's
            // text or with nothing for -1. The other way round, a stored text missing from the
            // list would be lost.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            combo->setEditText(text);
        },
        [combo, key] { hs_reg::WriteIniString(key, convert::text(combo->currentText())); },
        [combo] { return QVariant(combo->currentText()); });
}

Binding time(QLineEdit* field, const QString& key)
{
    Q_ASSERT(!field->inputMask().isEmpty());
    platform::StartEmptyMaskAtBeginning(field);
    // Reads displayText because text() leaves out the mask's blanks and with them the position of
    // the digits. A stored "7:30" shows as "_7:30" and is saved as " 7:30".
    return make(
        QStringLiteral("text"), field, key,
        [field, key] { field->setText(convert::timeToMask(convert::text(hs_reg::ReadIniString(key)))); },
        [field, key] { hs_reg::WriteIniString(key, convert::timeFromMask(field->displayText())); },
        [field] { return QVariant(field->displayText()); });
}

Binding integer(QSpinBox* spin, const QString& key)
{
    // The text, so that a number still being typed counts as a change.
    return make(
        QStringLiteral("integer"), spin, key,
        [spin, key] {
            // With a range of 1 to 60, a stored 90 shows as 60. That 60 then counts as loaded, so
            // the control is untouched and its save writes 60 weakly.
            spin->setValue(convert::integer(hs_reg::ReadIniInteger(key), spin->minimum(), spin->maximum()));
        },
        [spin, key] { hs_reg::WriteIniInteger(key, spin->value()); }, [spin] { return QVariant(spin->text()); });
}

Binding numberText(QLineEdit* edit, const QString& key, int fallback)
{
    // The fallback plays a part in the save alone; the load shows whatever number the store
    // returns.
    refuseUnencodable(edit);
    return make(
        QStringLiteral("number-text"), edit, key,
        [edit, key] { edit->setText(convert::numberTextShown(hs_reg::ReadIniInteger(key))); },
        [edit, key, fallback] { hs_reg::WriteIniInteger(key, convert::numberTextSaved(edit->text(), fallback)); },
        [edit] { return QVariant(edit->text()); });
}

Binding boolean(QCheckBox* box, const QString& key)
{
    return make(
        QStringLiteral("boolean"), box, key,
        [box, key] { box->setChecked(convert::boolean(hs_reg::ReadIniInteger(key))); },
        [box, key] { hs_reg::WriteIniBool(key, box->isChecked()); }, [box] { return QVariant(box->isChecked()); });
}

Binding flag(QCheckBox* box, const QString& key)
{
    return make(
        QStringLiteral("flag"), box, key, [box, key] { box->setChecked(convert::flag(hs_reg::ReadIniInteger(key))); },
        [box, key] { hs_reg::WriteIniInteger(key, convert::flagSaved(box->isChecked())); },
        [box] { return QVariant(box->isChecked()); });
}

Binding word(QCheckBox* box, const QString& key, const QString& onWord, const QString& offWord, WordTest test)
{
    // The closures outlive this call, so they capture by value and hold their own copies of the
    // key and both words.
    return make(
        QStringLiteral("word"), box, key,
        [=] { box->setChecked(convert::word(hs_reg::ReadIniString(key), onWord, offWord, test)); },
        [=] { hs_reg::WriteIniString(key, convert::wordSaved(box->isChecked(), onWord, offWord)); },
        [box] { return QVariant(box->isChecked()); });
}

std::vector<QRadioButton*> radioItems(QGroupBox* group)
{
    // Direct children only, so that buttons of a nested group do not shift the positions. The word
    // binding relies on them: index 0 is off, index 1 is on.
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    return {items.begin(), items.end()};
}

Binding word(QGroupBox* group, const QString& key, const QString& onWord, const QString& offWord, WordTest test)
{
    // The closures below index both buttons without a check of their own.
    Q_ASSERT(radioItems(group).size() == 2);
    return make(
        QStringLiteral("word"), group, key,
        [=] {
            const auto items = radioItems(group);
            // Checks the wanted button instead of unchecking the other: an exclusive group clears
            // the other one itself, and does not let its checked button be switched off directly.
            items[convert::word(hs_reg::ReadIniString(key), onWord, offWord, test) ? 1 : 0]->setChecked(true);
        },
        [=] { hs_reg::WriteIniString(key, convert::wordSaved(radioItems(group)[1]->isChecked(), onWord, offWord)); },
        [group] { return QVariant(radioItems(group)[1]->isChecked()); });
}

Binding listIndex(QComboBox* list, const QString& key, std::function<QStringList()> items)
{
    Q_ASSERT(!list->isEditable());
    return make(
        QStringLiteral("list-index"), list, key,
        [list, key, items] {
            // Emptied first, or each load would append the items again. The index comes last
            // because it is tested against the new count, and because filling an empty combo box
            // can select its first item, which a -1 has to undo.
            list->clear();
            list->addItems(items());
            list->setCurrentIndex(convert::listIndex(hs_reg::ReadIniInteger(key), list->count()));
        },
        [list, key] { hs_reg::WriteIniInteger(key, list->currentIndex()); },
        [list] { return QVariant(list->currentIndex()); });
}

Binding folder(QLineEdit* edit, const QString& name)
{
    refuseUnencodable(edit);
    // The key is the name with "_folder" added, while the store functions take the bare name.
    return make(
        QStringLiteral("folder"), edit, name + QStringLiteral("_folder"),
        [edit, name] { edit->setText(hs_reg::tovaldirpath(name)); },
        [edit, name] { hs_reg::WriteFolderKey(name, convert::text(edit->text())); },
        [edit] { return QVariant(edit->text()); });
}

Binding pageSplit(QLineEdit* edit, const QString& folderName, const QString& fileKey)
{
    refuseUnencodable(edit);
    return make(
        QStringLiteral("page-split"), edit, fileKey,
        [=] { edit->setText(hs_reg::tovaldirpath(folderName) + convert::text(hs_reg::ReadIniString(fileKey))); },
        [=] {
            // The split comes before the cut to 255 characters, so each half has its own limit;
            // cutting a path of 300 characters first would lose the end of the file name.
            const QString page = edit->text();
            hs_reg::WriteFolderKey(folderName, convert::text(convert::pageFolder(page)));
            hs_reg::WriteIniString(fileKey, convert::text(convert::pageFile(page)));
        },
        [edit] { return QVariant(edit->text()); });
}

Binding gridCell(QTableWidget* grid, int row, const QString& key)
{
    // Looks the item up at every use, since the grid may have replaced it, and makes one for an
    // empty cell. The grid takes ownership, for which the row has to exist.
    auto cell = [grid, row] {
        QTableWidgetItem* item = grid->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, 0, item);
        }
        return item;
    };
    return make(
        QStringLiteral("grid-cell"), grid, key,
        [cell, key] { cell()->setText(convert::text(hs_reg::ReadIniString(key))); },
        [cell, key] { hs_reg::WriteIniString(key, convert::text(cell()->text())); },
        [grid, row, cell] {
            // A cell being edited shows what its editor holds.
            const QModelIndex index = grid->model()->index(row, 0);
            // The save writes the item's text, not the editor's, so a cell still being typed in
            // counts as touched but has to be committed before Save. A hidden editor is passed
            // over in favour of the item.
            if (grid->currentIndex() == index) {
                auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
                if (editor && editor->isVisible())
                    return QVariant(editor->text());
            }
            return QVariant(cell()->text());
        },
        row);
}

Binding textFile(QPlainTextEdit* memo, std::function<QString()> path, std::function<void()> unreadable)
{
    // One MemoFile shared by load, save and reload, because the save judges the file by what the
    // load read. Copies of the binding, such as those loadAgain makes, share it too.
    auto file = std::make_shared<MemoFile>();
    Binding b = make(
        QStringLiteral("text-file"), memo, {}, [memo, path, unreadable, file] { file->load(memo, path(), unreadable); },
        [memo, path, file] { file->save(memo, path()); }, [memo] { return QVariant(convert::memoText(memo)); });
    b.reloadFile = [memo, path, file](bool afterSave) { return file->reload(memo, path(), afterSave); };
    return b;
}

Binding custom(const QString& kind, QWidget* control, const QString& key, std::function<void()> load,
               std::function<void()> save)
{
    // With no shown action the binding always counts as touched: Save runs it as a plain write,
    // and Refresh runs its load whenever it reads from the store.
    return make(kind, control, key, std::move(load), std::move(save), {});
}

void Load(const Group& group)
{
    // Touched controls are loaded too, unlike in Refresh, so a value the user typed but did not
    // save is replaced.
    for (const Binding& b : group)
        if (b.load)
            loadOne(b);
}

void Save(const Group& group, std::vector<const Binding*>* touched)
{
    for (const Binding& b : group) {
        if (!b.save)
            continue;
        // A memo's save decides for itself (its file, not the store).
        if (b.reloadFile || !b.shown) {
            // These are not added to the touched list, even when a memo's save writes its file.
            b.save();
        } else if (Touched(b)) {
            b.save();
            // Added after the save, so a binding whose save throws is not listed. The pointers
            // lead into the caller's group and hold only while that vector is neither changed nor
            // destroyed.
            if (touched)
                touched->push_back(&b);
        } else {
            // Lives for this one save, so that the next touched control is written plainly again.
            const hs_reg::WeakWrites weak;
            b.save();
        }
    }
}

namespace {
// Takes the shown value as an argument so that Refresh can use one reading both for this test and
// for its comparison after the load.
bool touchedShowing(const Binding& b, const QVariant& shown)
{
    if (!b.loaded)
        return true;
    const std::size_t at = std::size_t(b.part + 1);
    return at >= b.loaded->parts.size() || !b.loaded->parts[at].isValid() || b.loaded->parts[at] != shown;
}
} // namespace

// The test for an empty action comes first, since calling an empty std::function throws.
bool Touched(const Binding& b) { return !b.shown || touchedShowing(b, b.shown()); }

void Remember(const Binding& b)
{
    if (!b.shown || !b.loaded)
        return;
    const std::size_t at = std::size_t(b.part + 1);
    if (b.loaded->parts.size() <= at)
        b.loaded->parts.resize(at + 1);
    b.loaded->parts[at] = b.shown();
}

int Refresh(const Group& group, bool fromStore, Files files)
{
    int changed = 0;
    for (const Binding& b : group) {
        if (!b.load)
            continue;
        if (!b.shown) {
            // Derived from what other controls show: follows them.
            if (fromStore) {
                // Runs in the group's order, so a derived binding has to stand after the controls
                // it follows to see their new values. It is not counted as changed.
                const QSignalBlocker blocker(b.control);
                b.load();
            }
            continue;
        }
        // Each kind obeys one argument: a file binding looks at files alone, any other at
        // fromStore alone. Refresh(group, false, Files::All) therefore reloads just the memos.
        if (b.reloadFile ? files == Files::None : !fromStore)
            continue;
        // Needs no touched test here: MemoFile's reload returns false unless its last save left
        // the file alone, which it does for an untouched memo only.
        if (b.reloadFile && files == Files::AfterSave) {
            // Only a memo the save found untouched, and left to another program.
            const QSignalBlocker blocker(b.control);
            if (b.reloadFile(true))
                ++changed;
            continue;
        }
        const QVariant before = b.shown();
        if (touchedShowing(b, before))
            continue;
        // Uses reloadFile instead of load because it leaves the memo alone when the file is
        // unchanged, missing or unreadable, and gives no message.
        if (b.reloadFile) {
            const QSignalBlocker blocker(b.control);
            if (b.reloadFile(false))
                ++changed;
            continue;
        }
        // Taken before loadOne, which moves the cursor to 0. If it stood at 5 and the text comes
        // back the same, it returns to 5; a new text is left showing its start.
        QLineEdit* edit = lineEditOf(b.control);
        const int cursor = edit ? edit->cursorPosition() : 0;
        loadOne(b);
        if (b.shown() != before)
            ++changed;
        else if (edit)
            edit->setCursorPosition(cursor); // nothing new: the cursor stays where it was
    }
    return changed;
}

} // namespace binding
