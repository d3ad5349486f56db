#include "ui.h"

#include <QApplication>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace platform {

namespace {
MessageHook& messageHook()
{
    static MessageHook hook;
    return hook;
}

FontPickerHook& fontPickerHook()
{
    static FontPickerHook hook;
    return hook;
}

// The window a platform dialog belongs to: the modal one in front, else the active one.
QWidget* dialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Qt's own font dialog builds, in this order, an edit, a list and a label for
// the family, then the same for the style and for the size, then the effects
// group. Hiding a choice hides its three widgets; a dialog built otherwise is
// left whole.
void hideChoices(QFontDialog& dialog, const FontPickerOptions& options)
{
    const auto edits = dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    const auto lists = dialog.findChildren<QListView*>(Qt::FindDirectChildrenOnly);
    const auto labels = dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const auto groups = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    if (edits.size() < 3 || lists.size() < 3 || labels.size() < 3 || groups.isEmpty())
        return;
    auto hideColumn = [&](int i) {
        edits[i]->hide();
        lists[i]->hide();
        labels[i]->hide();
    };
    if (!options.styleChoice)
        hideColumn(1);
    if (!options.sizeChoice)
        hideColumn(2);
    if (!options.effects)
        groups[0]->hide();
}
} // namespace

void SetMessageHook(MessageHook hook) { messageHook() = std::move(hook); }

void ShowMessage(const QString& caption, const QString& text)
{
    if (messageHook()) {
        messageHook()(caption, text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void SetFontPickerHook(FontPickerHook hook) { fontPickerHook() = std::move(hook); }

bool PickFont(QFont& font, const FontPickerOptions& options)
{
    if (fontPickerHook())
        return fontPickerHook()(font, options);
    QFontDialog dialog(dialogOwner());
    // A native dialog cannot hide its size or style lists.
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    dialog.setOption(QFontDialog::ScalableFonts, options.scalableOnly);
    dialog.setCurrentFont(font);
    hideChoices(dialog, options);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.selectedFont();
    return true;
}

} // namespace platform
