#include "setup/pages/systempage.h"

void SystemPage::formMade()
{
    // The password field's style sheet (its "*") gave it a font of its own,
    // which the pages' font does not replace: it takes that font here.
    ui->eConfigPassord->setFont(TabPage::pageFont());
    // The two ways to open the FTP server settings again (the dialog takes them).
    ui->GroupBoxKonfigurasjon->setToolTip(QStringLiteral("Dobbelklikk eller Ctrl+Shift+F: oppsett av FTP-serveren"));
}

void SystemPage::bind(binding::Schema& schema)
{
    using namespace binding;
    const Place none{};
    // clang-format off
    schema.insert(schema.end(), {
        // The configuration server: first both ways.
        {text(ui->eConfigServer, "ConfigServer"), {1}, {1}},
        {text(ui->eConfigID, "ConfigID"), {1}, {1}},
        {text(ui->eConfigPassord, "ConfigPassord"), {1}, {1}},
        {boolean(ui->eConfigBruker, "ConfigBruker"), {1}, {1}},
        // The internet page, then the intranet page as a folder and a file name.
        {text(ui->internett, "HTML_HomePage"), {6}, {6}},
        {pageSplit(ui->intranett, "intranett", "intranettfil"), {6}, {6}},
        // The main server, read in any spelling, written as HovedServer after
        // the field captions. Key names match without regard to case, so both
        // are the one key.
        {text(ui->eServer, "Hovedserver"), {9}, none},
        {text(ui->eServer, "HovedServer"), none, {10}},
        // The e-mail option: last both ways.
        {word(ui->MtoF, "MailAtFax", "Ja", "Nei", WordTest::TestOn), {15}, {17}},
    });
    // clang-format on
}
