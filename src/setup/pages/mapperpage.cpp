#include "setup/pages/mapperpage.h"

void MapperPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The folders in load order, then the PDF folder as typed. The save writes
    // them in two parts, the second in an order of its own.
    const Place load{7};
    const Place none{};
    const Place first{7};
    const Place second{9};
    const Place secondLater{9, 1};
    const Place pdf{9, 2};
    // clang-format off
    schema.insert(schema.end(), {
        {folder(ui->rapport, "export\\html"), load, first},
        {folder(ui->vRapport, "export\\html\\varer"), load, first},
        {folder(ui->kopimappe, "backup"), load, first},
        {folder(ui->eDokument, "data\\docs"), load, first},
        // The documents folder is also stored as typed, under a key no load reads.
        {text(ui->eDokument, "MineDokumenter"), none, first},
        {folder(ui->eKundemappe, "data\\kunder"), load, secondLater},
        {folder(ui->eLeverandormappe, "data\\leverandorer"), load, secondLater},
        {folder(ui->SyncEdit, "sync"), load, second},
        {folder(ui->eDatabase, "data"), load, second},
        {text(ui->PDFmappe, "PDF-mappe"), load, pdf},
    });
    // clang-format on
}
