/*
 * Joins the posting accounts and tax rates to their keys; with one place each way the list order
 * decides, so Konto2 goes before Konto1.
 */
#include "setup/pages/regnskappage.h"

void RegnskapPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The same order both ways.
    const Place load{10};
    // Falls between DiversePage's captions at step 10 and its programs at 12.
    const Place save{11};
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->Konto2, "PosteringKontoFordring"), load, save},
        {text(ui->Konto1, "PosteringKontoFaktura"), load, save},
        {text(ui->Konto3, "PosteringKontoBank"), load, save},
        {text(ui->Konto4, "PosteringKontoMVA"), load, save},
        {text(ui->mva, "Satser_MVA"), load, save},
        {text(ui->mva2, "Satser_MVA12"), load, save},
        {text(ui->invavg, "Satser_INVAVG"), load, save},
    });
    // clang-format on
}
