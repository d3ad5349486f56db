#pragma once
// What the setup dialog's tests share: a settings file loaded into the store
// as start-up does, reading it back from disk, and seeing and typing into the
// dialog's controls as the user does.

#include "setup/setupdialog.h"
#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/core/inifile.h"
#include "support/fixture.h"
#include "support/pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <vector>

namespace setuptest {

using testsupport::Fixture;

inline QByteArray settings(const QStringList& lines)
{
    QByteArray out("[STANDARD]\r\n");
    for (const QString& line : lines)
        out += platform::cp1252::encode(line) + "\r\n";
    return out;
}

// A settings file, loaded into the store as start-up does.
struct World {
    Fixture fx;
    QString ini;

    explicit World(const QByteArray& content = "[STANDARD]\r\n",
                   const QString& relative = QStringLiteral("work/TOVALDIR.INI"))
        : ini(fx.path(relative))
    {
        fx.writeFile(ini, content);
        hs_reg::SetSettingsPath(ini);
        hs_reg::LoadIniFile();
    }

    // The value of a key of section STANDARD as its line stands on disk,
    // blanks included; a null string when there is no such line.
    QString onDisk(const QString& key) const
    {
        const QString text = platform::cp1252::decode(Fixture::readFile(ini));
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        }
        return {};
    }

    QStringList keysOnDisk(const QString& section = QStringLiteral("STANDARD")) const
    {
        platform::MemIniFile file;
        file.load(ini);
        return file.keyNames(section);
    }

    // The value of a key as the file on disk gives it; a null string when missing.
    QString readOnDisk(const QString& section, const QString& key) const
    {
        platform::MemIniFile file;
        file.load(ini);
        QString value;
        return file.read(section, key, &value) ? value : QString();
    }
};

// What a control shows, as one text; a password field's text as it stands.
inline QString shown(QWidget* control)
{
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->echoMode() == QLineEdit::Normal ? edit->displayText() : edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return binding::convert::memoText(memo);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->isEditable() ? combo->currentText() : QString::number(combo->currentIndex());
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        for (QRadioButton* item : binding::radioItems(group))
            if (item->isChecked())
                return item->text();
        return QStringLiteral("(none)");
    }
    return QStringLiteral("(unknown control)");
}

// Types into a text field as the user would: the old text is cleared first.
inline void typeInto(QWidget* control, const QString& text)
{
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        edit = combo->lineEdit();
    QVERIFY2(edit, "not a text field");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->home(false);
    // One key event per character, as a keyboard gives them (also for
    // characters that have no key of their own).
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

inline std::vector<const binding::Binding*> allBindings(const TOppsettDialog& d, bool les)
{
    std::vector<const binding::Binding*> out;
    for (const auto& b : les ? d.loadWalk() : d.saveWalk())
        out.push_back(&b);
    return out;
}

// Waits until the window is the application's active window, with its focus
// widget: the platform may call a window active a little before that.
inline bool becomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// The line edit of a text field, or null.
inline QLineEdit* lineEditOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

using testsupport::showPageOf;

// Types into a cell of a grid as the user would: the cell's editor opens, the
// old text is cleared, the keys go in and Enter ends the edit.
inline void typeIntoCell(QTableWidget* grid, int row, const QString& text)
{
    QTableWidgetItem* item = grid->item(row, 0);
    QVERIFY(item);
    showPageOf(grid);
    grid->setCurrentItem(item);
    grid->editItem(item);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY2(editor && editor->isVisible(), "the cell does not open an editor");
    typeInto(editor, text);
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the text and closes the editor a moment later.
    QVERIFY(QTest::qWaitFor([&] { return !open || !open->isVisible(); }));
}

// The text of one cell of a grid's first column; "(no cell)" when it has none.
inline QString cellText(QTableWidget* grid, int row)
{
    QTableWidgetItem* item = grid->item(row, 0);
    return item ? item->text() : QStringLiteral("(no cell)");
}

} // namespace setuptest
