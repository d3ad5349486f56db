#include "setup/pages/utskriftpage.h"

#include "platform/gui/printers.h"

#include <QComboBox>

void UtskriftPage::formMade()
{
    // An editable combo box keeps what is typed: no completion, no new items.
    ui->FontHeader->setCompleter(nullptr);
    ui->FontHeader->setInsertPolicy(QComboBox::NoInsert);
}

void UtskriftPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // In load order. Each printer list is filled before its index is set, and
    // the index before its standard-printer box, which has no key: it is
    // checked when the list has nothing selected. The save writes each
    // printer's index before its switches.
    const Place load{5};
    const Place none{};
    const Place listPrinter{5};
    const Place listSwitches{5, 1};
    const Place letterPrinter{5, 2};
    const Place letterSwitches{5, 3};
    const Place save{5, 4};
    // clang-format off
    schema.insert(schema.end(), {
        {boolean(ui->Orientering, "RotatedView"), load, listSwitches},
        {flag(ui->Fortrykt, "Skriver_Fortrykt"), load, listSwitches},
        {flag(ui->VisSkriver, "Skriver_VisDialog"), load, listSwitches},
        {listIndex(ui->Skriver, "Skriver_Index", platform::InstalledPrinters), load, listPrinter},
        {custom("derived", ui->StandardSkriver, {},
                [this] { ui->StandardSkriver->setChecked(ui->Skriver->currentIndex() < 0); }, {}),
         load, none},
        {flag(ui->OrienteringBrev, "Skriver_OrienteringBrev"), load, letterSwitches},
        {flag(ui->FortryktBrev, "Skriver_FortryktHeader"), load, letterSwitches},
        // The same listing as the list printer's, made a moment before in this load:
        // both lists show the printers as the print system gave them once.
        {listIndex(ui->BrevSkriver, "Skriver_IndexBrev",
                   [this] {
                       QStringList printers;
                       for (int i = 0; i < ui->Skriver->count(); ++i)
                           printers << ui->Skriver->itemText(i);
                       return printers;
                   }),
         load, letterPrinter},
        {custom("derived", ui->StandardBrev, {},
                [this] { ui->StandardBrev->setChecked(ui->BrevSkriver->currentIndex() < 0); }, {}),
         load, none},
        {numberText(ui->topp, "Skriver_ToppMarg", 25), load, save},
        {numberText(ui->bunn, "Skriver_BunnMarg", 25), load, save},
        {numberText(ui->venstre, "Skriver_VenstreMarg", 25), load, save},
        {numberText(ui->hoyre, "Skriver_HoyreMarg", 25), load, save},
        {numberText(ui->Giro, "Girojustering", -4), load, save},
        {flag(ui->Sidenummer, "Skriver_Sidenummer"), load, save},
        {flag(ui->BrevSidenummer, "Skriver_BrevSidenummer"), load, save},
        {flag(ui->konvolutt, "Skriver_Konvolutt"), load, save},
        {text(ui->LogoJust, "Skriver_Logojustering"), load, save},
        {flag(ui->LHJH, "PrnLHJH"), load, save},
        {text(ui->FontHeader, "Skriver_HeaderFont"), load, save},
    });
    // clang-format on
}
