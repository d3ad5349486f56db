#include "setup/pages/databaserpage.h"

#include "platform/gui/validator.h"

#include <QTableWidget>

namespace {

// A cell of the article alias grid, named for a screen reader by its row
// ("Varefil 3", then its text once it has one). The last row has no key and is
// never saved: it says so.
class ArticleCell : public QTableWidgetItem {
public:
    ArticleCell(int row, bool saved) : row_(row), saved_(saved) {}

    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole) {
            QString name = QStringLiteral("Varefil %1").arg(row_ + 1);
            if (!saved_)
                name += QStringLiteral(" (brukes ikke)");
            const QString value = text();
            return value.isEmpty() ? name : name + QStringLiteral(", ") + value;
        }
        if (!saved_ && (role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole))
            return QStringLiteral("Denne raden blir ikke lagret.");
        return QTableWidgetItem::data(role);
    }

private:
    int row_;
    bool saved_;
};

} // namespace

void DatabaserPage::formMade()
{
    // The article alias grid: one column of 26 editable cells; its cell
    // editors take only what the settings file can hold.
    ui->Grid->setItemDelegate(new platform::Cp1252ItemDelegate(ui->Grid));
    for (int row = 0; row < ui->Grid->rowCount(); ++row)
        ui->Grid->setItem(row, 0, new ArticleCell(row, row < ui->Grid->rowCount() - 1));
}

void DatabaserPage::bind(binding::Schema& schema)
{
    using namespace binding;
    // The article texts of grid rows 0 to 24 (the 26th row has no key), then
    // the two article switches: the same order both ways.
    const Place articlesLoad{12};
    const Place articlesSave{14};
    for (int row = 0; row < 25; ++row)
        schema.push_back(
            {gridCell(ui->Grid, row, QStringLiteral("Varer_databaseTekst_%1").arg(row)), articlesLoad, articlesSave});
    schema.push_back({flag(ui->VareTillegg, "BrukVaretillegg"), articlesLoad, articlesSave});
    schema.push_back({flag(ui->StrekkVareBilde, "StrekkVareBilde"), articlesLoad, articlesSave});

    // The database family, top to bottom in the order both directions walk
    // it; the member Personal has no read-only box. The standard database is
    // loaded from Net_Alias before the family, and saved to Database_SistBrukt
    // after it; the switches come last both ways.
    const Place load{14};
    const Place none{};
    const Place save{16};
    struct Member {
        const char* name;
        QLineEdit* mappe;
        QCheckBox* apnes;
        QCheckBox* eksklusiv;
        QCheckBox* skrivebeskyttet;
    };
    const Member family[] = {
        {"Dokument", ui->Dedit, ui->dop, ui->de, ui->ds}, {"Personal", ui->aedit, ui->aop, ui->ae, nullptr},
        {"Prosjekt", ui->pedit, ui->pop, ui->pe, ui->ps}, {"Utstyr", ui->uedit, ui->uop, ui->ue, ui->usk},
        {"Salg", ui->oedit, ui->oop, ui->oe, ui->os},     {"Varer", ui->vedit, ui->vop, ui->ve, ui->vs},
        {"Firma", ui->fedit, ui->fop, ui->fe, ui->fs},    {"Timer", ui->tedit, ui->top, ui->te, ui->ts},
        {"Reise", ui->kedit, ui->kop, ui->ke, ui->ks},    {"Regnskap", ui->redit, ui->rop, ui->re, ui->rs},
    };
    schema.push_back({text(ui->Standard, "Net_Alias"), load, none});
    for (const Member& m : family) {
        const QString prefix = QStringLiteral("Database_") + QLatin1String(m.name);
        schema.push_back({text(m.mappe, prefix + QStringLiteral("_Mappe")), load, save});
        schema.push_back({flag(m.apnes, prefix + QStringLiteral("_Åpnes")), load, save});
        schema.push_back({flag(m.eksklusiv, prefix + QStringLiteral("_Eksklusiv")), load, save});
        if (m.skrivebeskyttet)
            schema.push_back({flag(m.skrivebeskyttet, prefix + QStringLiteral("_Skrivebeskyttet")), load, save});
    }
    // clang-format off
    schema.insert(schema.end(), {
        {text(ui->Standard, "Database_SistBrukt"), none, save},
        {flag(ui->AutoClose, "DataBase_AutoLukk"), load, save},
        {numberText(ui->AutoSec, "DataBase_AutoTimerSekund", 0), load, save},
        {word(ui->SlettPost, "Bekreft_Slett", "Ja", "Nei", WordTest::TestOn), load, save},
        {word(ui->LagreNyPost, "LagreNyPost", "Ja", "Nei", WordTest::TestOff), load, save},
    });
    // clang-format on
}
