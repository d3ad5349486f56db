/*
 * Adds the rows that join the department names and accounts to their keys. They share one load
 * place and one save place, so the stable sort in schema.cpp leaves them in list order; moving a
 * line here moves it in both the load and the save.
 */
#include "setup/pages/avdelingpage.h"

void AvdelingPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // Department names, hour accounts, the sick-pay account: the same order both ways.
    const Place load{3};
    // Step 2 comes before ArbeidPage's save step 3, so the Arbeid_Timekonto keys are written ahead
    // of that page's Arbeid_ keys.
    const Place save{2};
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->avdeling1, "Avdeling1"), load, save},
        {text(ui->avdeling2, "Avdeling2"), load, save},
        {text(ui->avdeling3, "Avdeling3"), load, save},
        {text(ui->avdeling4, "Avdeling4"), load, save},
        {text(ui->avdeling5, "Avdeling5"), load, save},
        {text(ui->avdeling6, "Avdeling6"), load, save},
        {text(ui->avdeling7, "Avdeling7"), load, save},
        {text(ui->avdeling8, "Avdeling8"), load, save},
        {text(ui->timekonto1, "Arbeid_Timekonto1"), load, save},
        {text(ui->timekonto2, "Arbeid_Timekonto2"), load, save},
        {text(ui->timekonto3, "Arbeid_Timekonto3"), load, save},
        {text(ui->timekonto4, "Arbeid_Timekonto4"), load, save},
        {text(ui->Timekonto5, "Arbeid_Timekonto5"), load, save},
        {text(ui->Timekonto6, "Arbeid_Timekonto6"), load, save},
        {text(ui->Timekonto7, "Arbeid_Timekonto7"), load, save},
        {text(ui->Timekonto8, "Arbeid_Timekonto8"), load, save},
        {text(ui->Timekonto9, "Arbeid_Sykelønnskonto"), load, save},
    });
    // clang-format on
}
