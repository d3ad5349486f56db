#include "setup/pages/diversepage.h"

void DiversePage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The four field captions, then the two programs: loaded together, saved apart.
    const Place load{8};
    const Place captions{10};
    const Place programs{12};
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->Edit1, "FirmaDef1"), load, captions},
        {text(ui->Edit2, "FirmaDef2"), load, captions},
        {text(ui->Edit3, "FirmaDef3"), load, captions},
        {text(ui->Edit4, "FirmaDef4"), load, captions},
        {text(ui->Tekstbehandler, "Tekstbehandling"), load, programs},
        {text(ui->RegneArk, "Regneark"), load, programs},
    });
    // clang-format on
}
