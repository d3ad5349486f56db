#include "bindings.h"

#include "environment/hs_reg.h"
#include "platform/edits.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/reasons.h"
#include "platform/textfiles.h"
#include "platform/validator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace binding {

namespace convert {

QString text(const QString& value) { return value.size() > kMaxText ? value.left(kMaxText) : value; }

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

int flagSaved(bool checked) { return checked ? 1 : 0; }

bool word(const QString& stored, const QString& onWord, const QString& offWord, WordTest test)
{
    return test == WordTest::TestOn ? stored == onWord : stored != offWord;
}

QString wordSaved(bool on, const QString& onWord, const QString& offWord) { return on ? onWord : offWord; }

int listIndex(int stored, int count) { return stored >= 0 && stored < count ? stored : -1; }

QString pageFolder(const QString& path)
{
    return path.left(path.lastIndexOf(platform::paths::kSep) + 1);
}

QString pageFile(const QString& path)
{
    return path.mid(path.lastIndexOf(platform::paths::kSep) + 1);
}

QString memoText(const QPlainTextEdit* memo)
{
    // The raw text keeps non-breaking spaces, which toPlainText turns into blanks.
    QString text = memo->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

} // namespace convert

namespace {

void refuseUnencodable(QLineEdit* edit)
{
    edit->setValidator(new platform::Cp1252Validator(edit));
}

} // namespace

Binding text(QLineEdit* edit, const QString& key)
{
    refuseUnencodable(edit);
    return {QStringLiteral("text"), edit, key,
            [edit, key] { edit->setText(convert::text(hs_reg::ReadIniString(key))); },
            [edit, key] { hs_reg::WriteIniString(key, convert::text(edit->text())); }};
}

Binding text(QComboBox* combo, const QString& key)
{
    Q_ASSERT(combo->isEditable());
    refuseUnencodable(combo->lineEdit());
    return {QStringLiteral("text"), combo, key,
            [combo, key] {
                // The list highlights the item that is the loaded text, none when no item is.
                const QString text = convert::text(hs_reg::ReadIniString(key));
                combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
                combo->setEditText(text);
            },
            [combo, key] { hs_reg::WriteIniString(key, convert::text(combo->currentText())); }};
}

Binding time(QLineEdit* field, const QString& key)
{
    Q_ASSERT(!field->inputMask().isEmpty());
    platform::StartEmptyMaskAtBeginning(field);
    return {QStringLiteral("text"), field, key,
            [field, key] { field->setText(convert::timeToMask(convert::text(hs_reg::ReadIniString(key)))); },
            [field, key] { hs_reg::WriteIniString(key, convert::timeFromMask(field->displayText())); }};
}

Binding integer(QSpinBox* spin, const QString& key)
{
    return {QStringLiteral("integer"), spin, key,
            [spin, key] { spin->setValue(convert::integer(hs_reg::ReadIniInteger(key), spin->minimum(), spin->maximum())); },
            [spin, key] { hs_reg::WriteIniInteger(key, spin->value()); }};
}

Binding numberText(QLineEdit* edit, const QString& key, int fallback)
{
    refuseUnencodable(edit);
    return {QStringLiteral("number-text"), edit, key,
            [edit, key] { edit->setText(convert::numberTextShown(hs_reg::ReadIniInteger(key))); },
            [edit, key, fallback] { hs_reg::WriteIniInteger(key, convert::numberTextSaved(edit->text(), fallback)); }};
}

Binding boolean(QCheckBox* box, const QString& key)
{
    return {QStringLiteral("boolean"), box, key,
            [box, key] { box->setChecked(convert::boolean(hs_reg::ReadIniInteger(key))); },
            [box, key] { hs_reg::WriteIniBool(key, box->isChecked()); }};
}

Binding flag(QCheckBox* box, const QString& key)
{
    return {QStringLiteral("flag"), box, key,
            [box, key] { box->setChecked(convert::flag(hs_reg::ReadIniInteger(key))); },
            [box, key] { hs_reg::WriteIniInteger(key, convert::flagSaved(box->isChecked())); }};
}

Binding word(QCheckBox* box, const QString& key, const QString& onWord, const QString& offWord, WordTest test)
{
    return {QStringLiteral("word"), box, key,
            [=] { box->setChecked(convert::word(hs_reg::ReadIniString(key), onWord, offWord, test)); },
            [=] { hs_reg::WriteIniString(key, convert::wordSaved(box->isChecked(), onWord, offWord)); }};
}

std::vector<QRadioButton*> radioItems(QGroupBox* group)
{
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    return {items.begin(), items.end()};
}

Binding word(QGroupBox* group, const QString& key, const QString& onWord, const QString& offWord, WordTest test)
{
    Q_ASSERT(radioItems(group).size() == 2);
    return {QStringLiteral("word"), group, key,
            [=] {
                const auto items = radioItems(group);
                items[convert::word(hs_reg::ReadIniString(key), onWord, offWord, test) ? 1 : 0]->setChecked(true);
            },
            [=] { hs_reg::WriteIniString(key, convert::wordSaved(radioItems(group)[1]->isChecked(), onWord, offWord)); }};
}

Binding listIndex(QComboBox* list, const QString& key, std::function<QStringList()> items)
{
    Q_ASSERT(!list->isEditable());
    return {QStringLiteral("list-index"), list, key,
            [list, key, items] {
                list->clear();
                list->addItems(items());
                list->setCurrentIndex(convert::listIndex(hs_reg::ReadIniInteger(key), list->count()));
            },
            [list, key] { hs_reg::WriteIniInteger(key, list->currentIndex()); }};
}

Binding folder(QLineEdit* edit, const QString& name)
{
    refuseUnencodable(edit);
    return {QStringLiteral("folder"), edit, name + QStringLiteral("_folder"),
            [edit, name] { edit->setText(hs_reg::tovaldirpath(name)); },
            [edit, name] { hs_reg::WriteFolderKey(name, convert::text(edit->text())); }};
}

Binding pageSplit(QLineEdit* edit, const QString& folderName, const QString& fileKey)
{
    refuseUnencodable(edit);
    return {QStringLiteral("page-split"), edit, fileKey,
            [=] { edit->setText(hs_reg::tovaldirpath(folderName) + convert::text(hs_reg::ReadIniString(fileKey))); },
            [=] {
                const QString page = edit->text();
                hs_reg::WriteFolderKey(folderName, convert::text(convert::pageFolder(page)));
                hs_reg::WriteIniString(fileKey, convert::text(convert::pageFile(page)));
            }};
}

Binding gridCell(QTableWidget* grid, int row, const QString& key)
{
    auto cell = [grid, row] {
        QTableWidgetItem* item = grid->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, 0, item);
        }
        return item;
    };
    return {QStringLiteral("grid-cell"), grid, key,
            [cell, key] { cell()->setText(convert::text(hs_reg::ReadIniString(key))); },
            [cell, key] { hs_reg::WriteIniString(key, convert::text(cell()->text())); }};
}

Binding textFile(QPlainTextEdit* memo, std::function<QString()> path, std::function<void()> unreadable)
{
    // Why the file could not be read at the last load (empty when it could, or
    // was missing): such a file is never written over.
    auto unread = std::make_shared<QString>();
    return {QStringLiteral("text-file"), memo, {},
            [memo, path, unreadable, unread] {
                const QString file = path();
                unread->clear();
                if (!QFileInfo::exists(file))
                    return;
                QString text;
                if (!platform::ReadTextFile(file, &text, unread.get())) {
                    if (unread->isEmpty())
                        *unread = platform::SystemReason(0);
                    if (unreadable)
                        unreadable();
                    return;
                }
                memo->setPlainText(text);
            },
            [memo, path, unread] {
                const QString file = path();
                if (!unread->isEmpty() && QFileInfo::exists(file))
                    throw platform::Error(QStringLiteral("Kan ikke lagre filen %1: filen kunne ikke leses (%2), og blir "
                                                         "ikke skrevet over.")
                                              .arg(file, *unread));
                platform::WriteTextFile(file, convert::memoText(memo));
            }};
}

Binding loadOnly(Binding b)
{
    b.save = {};
    return b;
}

Binding saveOnly(Binding b)
{
    b.load = {};
    return b;
}

Binding custom(const QString& kind, QWidget* control, const QString& key,
               std::function<void()> load, std::function<void()> save)
{
    return {kind, control, key, std::move(load), std::move(save)};
}

Group InKeyOrder(const Group& rows, const QStringList& keys)
{
    Group out;
    for (const QString& key : keys) {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const Binding& b) { return b.key == key && b.save; });
        if (it == rows.end())
            qFatal("setup dialog: no binding saves the key %s", qPrintable(key));
        out.push_back(*it);
    }
    return out;
}

void Load(const Group& group)
{
    for (const Binding& b : group) {
        if (!b.load)
            continue;
        const QSignalBlocker blocker(b.control);
        b.load();
        // A text longer than its field shows its start.
        QLineEdit* edit = qobject_cast<QLineEdit*>(b.control);
        if (auto* combo = qobject_cast<QComboBox*>(b.control))
            edit = combo->lineEdit();
        if (edit)
            edit->setCursorPosition(0);
    }
}

void Save(const Group& group)
{
    for (const Binding& b : group)
        if (b.save)
            b.save();
}

} // namespace binding
