#include "setup/pages/fakturapage.h"

#include <QComboBox>

void FakturaPage::formMade()
{
    // An editable combo box keeps what is typed: no completion, no new items.
    ui->FakturaDager->setCompleter(nullptr);
    ui->FakturaDager->setInsertPolicy(QComboBox::NoInsert);
}

void FakturaPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // In load order; the terms of payment are stored as their text. The save
    // writes the terms and the texts first, then the fee question and the fees.
    const Place load{11};
    const Place save{13};
    const Place question{13, 1};
    const Place fees{13, 2};
    // clang-format off
    schema.insert(schema.end(), {
        {flag(ui->Kravrunding, "KroneAvrunding"), load, save},
        {text(ui->FGebyr, "FakturaGebyr"), load, fees},
        {text(ui->FGebyrUnder, "FakturaGebyrUnder"), load, fees},
        {text(ui->PGebyr, "PurreGebyr"), load, fees},
        {text(ui->RentenotaPros, "RentenotaProsent"), load, fees},
        {flag(ui->SporGebyr, "SpørEtterGebyr"), load, question},
        {text(ui->FakturaDager, "FakturaDager"), load, save},
        {flag(ui->BrukListePrn, "BrukListeFaktura"), load, save},
        {text(ui->Fakturatekst1, "FakturaTekst1"), load, save},
        {text(ui->Fakturatekst2, "FakturaTekst2"), load, save},
        {text(ui->Purretekst1, "PurreTekst1"), load, save},
        {text(ui->Purretekst2, "PurreTekst2"), load, save},
    });
    // clang-format on
}
