/*
 * Binds five memos to whole files instead of single keys. The pairing of memo and file is kept in
 * fileOf() alone, which the rows made by bind() also go through.
 */
#include "setup/pages/teksterpage.h"

#include "environment/hs_reg.h"
#include "platform/gui/ui.h"

// The file closures look the path up when they run, not here, and hold this page's pointer, so the
// page must outlive the rows.
void TeksterPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The program's own text file and the four standard text files of the
    // settings folder. Only an unreadable program text file is reported; the
    // save writes FIRMA.TXP before FIRMA.TXV.
    auto file = [this](const QPlainTextEdit* memo) { return [this, memo] { return fileOf(memo); }; };
    const Place load{13};
    const Place save{15};
    // FIRMA.TXV is listed, and so loaded, before FIRMA.TXP; part 1 moves it behind on save,
    // followed by TXB and TXL in list order.
    const Place afterTxp{15, 1};
    // clang-format off
    schema.insert(schema.end(), {
        {textFile(ui->Memo, file(ui->Memo),
                  [] {
                      platform::ShowMessage(QStringLiteral("Feil"),
                                            QStringLiteral("Feil under åpning av filen med standardtekster."));
                  }),
         load, save},
        {textFile(ui->SdtTekst, file(ui->SdtTekst)), load, afterTxp},
        {textFile(ui->StdTekst2, file(ui->StdTekst2)), load, save},
        {textFile(ui->Bransjetekst, file(ui->Bransjetekst)), load, afterTxp},
        {textFile(ui->Leveringstekst, file(ui->Leveringstekst)), load, afterTxp},
    });
    // clang-format on
}

QPlainTextEdit* TeksterPage::memoShown() const
{
    QWidget* page = ui->PageControl2->currentWidget();
    // Null when no page is in front or it holds no memo; fileOf() takes that null.
    return page ? page->findChild<QPlainTextEdit*>() : nullptr;
}

QString TeksterPage::fileOf(const QPlainTextEdit* memo) const
{
    // Must come first: before build() ui->Memo is null too, and a null memo would match it.
    if (!memo)
        return {};
    if (memo == ui->Memo)
        return hs_reg::ProgramTextPath();
    // The names are appended without a separator, so the folder has to end in one.
    const QString folder = hs_reg::SettingsFolder();
    if (memo == ui->SdtTekst)
        return folder + QStringLiteral("FIRMA.TXV");
    if (memo == ui->StdTekst2)
        return folder + QStringLiteral("FIRMA.TXP");
    if (memo == ui->Bransjetekst)
        return folder + QStringLiteral("FIRMA.TXB");
    if (memo == ui->Leveringstekst)
        return folder + QStringLiteral("FIRMA.TXL");
    return {};
}
