// The setup dialog's pickers that fill a field: a folder, a file, the header
// font. What they pick goes into the field only when the settings file can
// hold it.

#include "setup/setupdialog.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/gui/fonts.h"
#include "platform/gui/ui.h"

#include <QComboBox>
#include <QLineEdit>

void TOppsettDialog::FontHeaderDblClick()
{
    QFont chosen = FontDialog1.font;
    if (!platform::PickFont(chosen, FontDialog1.options))
        return;
    FontDialog1.font = chosen;
    // The family only: a family that two foundries install is named with its
    // foundry ("Nimbus Sans [urw]"), which the suite's programs cannot use.
    const QString name = platform::FamilyName(chosen);
    // The name is stored in code page 1252; one it cannot hold is not put in the field.
    if (!platform::cp1252::canEncode(name)) {
        platform::ShowMessage(QStringLiteral("FEIL"),
                              QStringLiteral("Navnet på skriften kan ikke lagres i innstillingsfilen: %1").arg(name));
        return;
    }
    utskrift()->ui->FontHeader->setEditText(name);
}

// A picked folder or file goes into its field only when the settings file can
// hold its name; otherwise the field stays as it was and a box says why.
namespace {
bool storable(const QString& name, const QString& what)
{
    if (platform::cp1252::canEncode(name))
        return true;
    platform::ShowMessage(QStringLiteral("FEIL"), what.arg(name));
    return false;
}
} // namespace

void TOppsettDialog::pickFolderInto(QLineEdit* edit)
{
    const QString folder = platform::SelectFolder(edit->text());
    if (folder != edit->text()
        && storable(folder, QStringLiteral("Navnet på mappen kan ikke lagres i innstillingsfilen: %1")))
        edit->setText(folder);
}

void TOppsettDialog::pickFileInto(QLineEdit* edit)
{
    platform::OpenFilePicker picker = OpenDialog;
    if (!platform::PickOpenFile(picker))
        return;
    OpenDialog = picker;
    if (storable(picker.fileName, QStringLiteral("Navnet på filen kan ikke lagres i innstillingsfilen: %1")))
        edit->setText(picker.fileName);
}
