#include "setup/pages/teksterpage.h"

#include "environment/hs_reg.h"
#include "platform/gui/ui.h"

void TeksterPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The program's own text file and the four standard text files of the
    // settings folder. Only an unreadable program text file is reported; the
    // save writes FIRMA.TXP before FIRMA.TXV.
    auto inSettingsFolder = [](const char* name) {
        return [name] { return hs_reg::SettingsFolder() + QLatin1String(name); };
    };
    const Place load{13};
    const Place save{15};
    const Place afterTxp{15, 1};
    // clang-format off
    schema.insert(schema.end(), {
        {textFile(ui->Memo, hs_reg::ProgramTextPath,
                  [] {
                      platform::ShowMessage(QStringLiteral("Feil"),
                                            QStringLiteral("Feil under åpning av filen med standardtekster."));
                  }),
         load, save},
        {textFile(ui->SdtTekst, inSettingsFolder("FIRMA.TXV")), load, afterTxp},
        {textFile(ui->StdTekst2, inSettingsFolder("FIRMA.TXP")), load, save},
        {textFile(ui->Bransjetekst, inSettingsFolder("FIRMA.TXB")), load, afterTxp},
        {textFile(ui->Leveringstekst, inSettingsFolder("FIRMA.TXL")), load, afterTxp},
    });
    // clang-format on
}
