#include "setup/pages/firmapage.h"

void FirmaPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The company fields, loaded with the user fields and saved apart from them.
    const Place load{2};
    const Place company{4};
    // The field labelled "initialer:" holds the user name, the one labelled "navn:" the full name.
    const Place user{8};
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->bNavn, "Firma_Navn"), load, company},
        {text(ui->bPostAdr, "Firma_PostAdresse"), load, company},
        {text(ui->bGateAdr, "Firma_GateAdresse"), load, company},
        {text(ui->bPostNr, "Firma_PostNr"), load, company},
        {text(ui->bPostSted, "Firma_PostSted"), load, company},
        {text(ui->bEmail, "Firma_Epost"), load, company},
        {text(ui->bTelefon, "Firma_Telefon"), load, company},
        {text(ui->bTelefax, "Firma_Telefax"), load, company},
        {text(ui->bMobil, "Firma_Mobil"), load, company},
        {text(ui->bOrgnr, "Firma_OrgNr"), load, company},
        {text(ui->bKontoNr, "Firma_KontoNr"), load, company},
        {text(ui->eBruker, "Brukernavn"), load, user},
        {text(ui->eInitialer, "FulltNavn"), load, user},
    });
    // clang-format on
}
