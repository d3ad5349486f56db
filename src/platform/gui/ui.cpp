#include "platform/gui/ui.h"

#include "platform/core/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace platform {

namespace {
FontPickerHook& fontPickerHook()
{
    static FontPickerHook hook;
    return hook;
}

FolderPickerHook& folderPickerHook()
{
    static FolderPickerHook hook;
    return hook;
}

OpenFilePickerHook& openFilePickerHook()
{
    static OpenFilePickerHook hook;
    return hook;
}

QLocale bokmal() { return QLocale(QLocale::NorwegianBokmal, QLocale::Norway); }

// The program's texts are Bokmål whatever the system's locale, and so are the
// pickers': while one is open, the file types of its list (which Qt takes from
// the default locale) are named in Bokmål. The windows made before keep theirs.
// Only the user-interface thread reads the default locale (the program's other
// threads list printers and open libcurl), so it may change here.
class BokmalWhileOpen {
public:
    BokmalWhileOpen() { QLocale::setDefault(bokmal()); }
    ~BokmalWhileOpen() { QLocale::setDefault(before_); }
    BokmalWhileOpen(const BokmalWhileOpen&) = delete;
    BokmalWhileOpen& operator=(const BokmalWhileOpen&) = delete;

private:
    const QLocale before_;
};

// The list of the file and folder pickers. Its sizes and dates are written as
// in Bokmål ("1,50 KiB", "25.12.2026, 14:30"); Qt would write them in the
// system's locale ("25 Dec 2026 14:30:00" under C). Under a programs-only
// filter it shows folders, to go on through, and the files the user may run;
// other filters show what their patterns let through.
class PickerModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn)
                return bokmal().toString(files->lastModified(source), QLocale::ShortFormat);
            if (!files->isDir(source))
                return bokmal().formattedDataSize(files->size(source));
        }
        return QSortFilterProxyModel::data(index, role);
    }

    void setProgramsOnly(bool on)
    {
        if (on == programsOnly_)
            return;
        programsOnly_ = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!programsOnly_ || !files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || (info.isFile() && info.isExecutable());
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
    bool programsOnly_ = false;
};

QString filterText(const FileFilter& filter) { return filter.name + QStringLiteral(" (") + filter.patterns + u')'; }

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

void ShowMessage(const QString& caption, const QString& text)
{
    if (const MessageHook& hook = CurrentMessageHook()) {
        hook(caption, text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, QString(), QMessageBox::NoButton, QApplication::activeWindow());
    // Paths, keys and texts from files are shown as the characters they are,
    // never as markup (a "<img src=...>" in a path would load a picture).
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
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

void SetFolderPickerHook(FolderPickerHook hook) { folderPickerHook() = std::move(hook); }

bool PickFolder(const QString& prompt, QString& folder)
{
    if (folderPickerHook())
        return folderPickerHook()(prompt, folder);
    const BokmalWhileOpen bokmalTypes;
    // Qt's own dialog, so that it looks the same everywhere and shows the prompt.
    QFileDialog dialog(dialogOwner(), prompt);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new PickerModel(&dialog));
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return true;
}

QString SelectFolder(const QString& path)
{
    QString folder;
    if (!PickFolder(QStringLiteral("Velg mappe"), folder) || folder.isEmpty())
        return path;
    while (folder.size() > 1 && folder.endsWith(paths::kSep))
        folder.chop(1);
    return folder;
}

void SetOpenFilePickerHook(OpenFilePickerHook hook) { openFilePickerHook() = std::move(hook); }

bool PickOpenFile(OpenFilePicker& picker)
{
    if (openFilePickerHook()) {
        OpenFilePicker answer = picker;
        if (!openFilePickerHook()(answer))
            return false;
        picker = answer;
        return true;
    }
    const BokmalWhileOpen bokmalTypes;
    QFileDialog dialog(dialogOwner());
    // Qt's own dialog: a native one would not apply the programs-only filter.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList names;
    for (const FileFilter& filter : picker.filters)
        names << filterText(filter);
    dialog.setNameFilters(names);
    auto* programs = new PickerModel(&dialog);
    dialog.setProxyModel(programs);
    auto applyFilter = [&](const QString& chosen) {
        const qsizetype i = names.indexOf(chosen);
        programs->setProgramsOnly(i >= 0 && picker.filters[i].programsOnly);
        dialog.setDefaultSuffix(i >= 0 && picker.filters[i].takesDefaultSuffix ? picker.defaultSuffix : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
    if (picker.filterIndex >= 0 && picker.filterIndex < names.size()) {
        dialog.selectNameFilter(names[picker.filterIndex]);
        applyFilter(names[picker.filterIndex]);
    }
    if (!picker.fileName.isEmpty())
        dialog.selectFile(picker.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    picker.fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
    const qsizetype chosen = names.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        picker.filterIndex = int(chosen);
    return true;
}

} // namespace platform
