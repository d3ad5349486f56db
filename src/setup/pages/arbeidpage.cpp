/*
 * Ties the working-time, mileage and rate controls to their setting keys by appending one row for
 * each to the dialog's schema. The order of reading and writing is settled later, when LoadWalk
 * and SaveWalk sort the rows by the two places each one carries; rows with equal places keep the
 * order of the list below.
 */
#include "setup/pages/arbeidpage.h"

// Needs build() first: the controls in ui are null until then.
void ArbeidPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // In load order. The save writes the rates before the away supplement,
    // and its unit before its amount and the diet allowance.
    const Place load{4};
    const Place save{3};
    // Arbeid_BorteProsent is listed after Arbeid_Bortetillegg and Arbeid_Diettpenger, so it loads
    // last of the three; part 1 against part 2 puts it ahead of them on save.
    const Place unit{3, 1};
    const Place supplement{3, 2};
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->personbil, "Arbeid_KmSumBil"), load, save},
        {text(ui->henger, "Arbeid_KmSumHenger"), load, save},
        {text(ui->utstyr, "Arbeid_KmSumUtstyr"), load, save},
        {text(ui->passasjer, "Arbeid_KmSumPassasjer"), load, save},
        {time(ui->ArbeidStart, "Arbeid_ArbeidstidStart"), load, save},
        {time(ui->ArbeidSlutt, "Arbeid_ArbeidstidSlutt"), load, save},
        {integer(ui->PauseLengd1, "Arbeid_PauseLengd1"), load, save},
        {integer(ui->PauseLengd2, "Arbeid_PauseLengd2"), load, save},
        {integer(ui->PauseLengd3, "Arbeid_PauseLengd3"), load, save},
        {integer(ui->PauseLengd4, "Arbeid_PauseLengd4"), load, save},
        {time(ui->Pausetid1, "Arbeid_PauseTid1"), load, save},
        {time(ui->Pausetid2, "Arbeid_PauseTid2"), load, save},
        {time(ui->PauseTid3, "Arbeid_PauseTid3"), load, save},
        {time(ui->Pausetid4, "Arbeid_PauseTid4"), load, save},
        {integer(ui->SpinEditBorte, "Arbeid_Bortetillegg"), load, supplement},
        {text(ui->Diett, "Arbeid_Diettpenger"), load, supplement},
        {word(ui->RadioGroupBorte, "Arbeid_BorteProsent", "JA", "NEI", WordTest::TestOn), load, unit},
        {text(ui->atk, "Arbeid_Kostpris"), load, save},
        {text(ui->ato, "Arbeid_Timepris"), load, save},
        {text(ui->at5, "Arbeid_Timepris_50"), load, save},
        {text(ui->at1, "Arbeid_Timepris_100"), load, save},
        {text(ui->atreise, "Arbeid_Reise"), load, save},
        {text(ui->Kmpris, "Arbeid_KmUtpris"), load, save},
    });
    // clang-format on
}
