#include "setup/versionswindow.h"

#include "dialogs/yesnoquestion.h"
#include "environment/versions.h"
#include "ftp/ftpsettings.h"
#include "platform/core/error.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "platform/gui/fonts.h"
#include "platform/gui/guard.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimeZone>

namespace {

const QString kHidden = QStringLiteral("*****");

// The passwords the settings file holds: a server section's "password" (the
// FTP server's, in its scrambled form) and the configuration server's, which
// the System tab keeps in section STANDARD and shows only as stars.
bool isPassword(const QString& section, const QString& key)
{
    const QString serverSections = QString::fromLatin1(ftpunit::kSection).chopped(3); // "SERVER-SETTING-"
    if (section.startsWith(serverSections, Qt::CaseInsensitive))
        return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
    return section.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0
        && key.compare(QLatin1String("ConfigPassord"), Qt::CaseInsensitive) == 0;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

VersionsWindow::VersionsWindow(const QString& path, Kind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      path_(path),
      kind_(kind)
{
    setFont(platform::FormFont(QStringLiteral("Arial"), 12));
    setupUi(this);
    const QString fileName = QFileInfo(path_).fileName();
    LabelVersjoner->setText(QStringLiteral("&Versjoner av %1, nyeste først:").arg(fileName));
    Versjoner->setAccessibleName(QStringLiteral("Versjoner av %1").arg(fileName));
    const bool settings = kind_ == Kind::Settings;
    Versjoner->horizontalHeaderItem(2)->setText(settings ? QStringLiteral("Ulike nøkler")
                                                         : QStringLiteral("Ulike linjer"));
    LabelForskjeller->setVisible(settings);
    Forskjeller->setVisible(settings);
    Tekster->setVisible(!settings);

    QHeaderView* listHeader = Versjoner->horizontalHeader();
    listHeader->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    listHeader->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Forskjeller->setColumnWidth(0, 130);
    Forskjeller->setColumnWidth(1, 150);
    Forskjeller->setColumnWidth(2, 170);

    connect(Versjoner, &QTableWidget::itemSelectionChanged, this, [this] { platform::Guarded([&] { showChosen(); }); });
    connect(Gjenopprett, &QPushButton::clicked, this, [this] { platform::Guarded([&] { GjenopprettClick(); }); });
    connect(Lukk, &QPushButton::clicked, this, &QDialog::reject);

    refresh();
    Versjoner->setFocus(Qt::OtherFocusReason);
}

QString VersionsWindow::shownTime(const platform::Version& version)
{
    return version.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString VersionsWindow::shownMaker(const QString& who)
{
    if (who == u"dialog")
        return QStringLiteral("Bruker oppsett");
    if (who == u"fetch")
        return QStringLiteral("Hentet fra server");
    if (who == u"ini")
        return QStringLiteral("oppsett-ini");
    if (who == u"restore")
        return QStringLiteral("Gjenoppretting");
    // A tag this program does not know (written by a newer one): as it stands.
    return who;
}

QString VersionsWindow::shownValue(const QString& section, const QString& key, const std::optional<QString>& value)
{
    if (!value)
        return {};
    if (isPassword(section, key))
        return kHidden;
    // A key that is there with no value, told apart from one that is not there.
    if (value->isEmpty())
        return QStringLiteral("(tom)");
    return *value;
}

void VersionsWindow::refresh()
{
    const std::optional<platform::Version> before = chosen();

    QString reason;
    const platform::ReadStatus status = platform::ReadSharedFile(path_, &now_, &reason);
    nowRead_ = status != platform::ReadStatus::Unreadable;
    if (status != platform::ReadStatus::Read)
        now_.clear();

    QString refused;
    try {
        versions_ = hs_reg::VersionsOf(path_);
    } catch (const platform::Error& e) {
        // A versions folder that is a link or another user's is not read.
        versions_.clear();
        refused = e.message();
    }
    contents_.clear();
    for (const platform::Version& version : versions_) {
        try {
            contents_ << hs_reg::ReadVersion(version);
        } catch (const platform::Error&) {
            // Said in its row; the others are still listed.
            contents_ << std::nullopt;
        }
    }

    const QSignalBlocker blocker(Versjoner);
    Versjoner->clearSpans();
    Versjoner->clearContents();
    Versjoner->setRowCount(int(versions_.size()));
    int keep = -1;
    for (int row = 0; row < versions_.size(); ++row) {
        const platform::Version& version = versions_[row];
        const std::optional<QByteArray>& then = contents_[row];
        QString differing;
        if (!then)
            differing = QStringLiteral("kan ikke leses");
        else if (!nowRead_)
            differing = QStringLiteral("?");
        else if (kind_ == Kind::Settings)
            differing = QString::number(platform::IniDifferences(*then, now_).size());
        else
            differing = QString::number(
                platform::LineDifferences(platform::TextFromFileBytes(*then), platform::TextFromFileBytes(now_)));
        Versjoner->setItem(row, 0, cell(shownTime(version)));
        Versjoner->setItem(row, 1, cell(shownMaker(version.who)));
        Versjoner->setItem(row, 2, cell(differing));
        if (before && version.id == before->id)
            keep = row;
    }

    const QString folder = hs_reg::VersionsFolderOf(path_);
    QString where;
    if (versions_.isEmpty()) {
        // The list says so itself, in a row no one can choose.
        Versjoner->setRowCount(1);
        auto* none = new QTableWidgetItem(refused.isEmpty() ? QStringLiteral("Ingen tidligere versjoner ennå")
                                                            : QStringLiteral("Versjonene kan ikke leses"));
        none->setFlags(Qt::ItemIsEnabled);
        Versjoner->setItem(0, 0, none);
        Versjoner->setSpan(0, 0, 1, Versjoner->columnCount());
        if (!refused.isEmpty())
            where = refused;
        else if (folder.isEmpty())
            where = QStringLiteral("Uten produsentmappe blir det ikke tatt vare på noen versjoner.");
        else
            where = QStringLiteral("Hver gang filen endres, blir innholdet den hadde, tatt vare på i %1.").arg(folder);
    } else {
        where = QStringLiteral("Versjonene ligger i %1.").arg(folder);
    }
    if (!nowRead_)
        where += QStringLiteral(" Filen kan ikke leses nå: %1").arg(reason);
    LabelMappe->setText(where);
    Versjoner->setAccessibleDescription(where);

    if (keep >= 0) {
        Versjoner->setCurrentCell(keep, 0);
        Versjoner->selectRow(keep);
    } else {
        // No row is chosen until the user chooses one: the first arrow key
        // chooses the newest.
        Versjoner->clearSelection();
        Versjoner->setCurrentIndex(QModelIndex());
    }
    showChosen();
}

std::optional<platform::Version> VersionsWindow::chosen() const
{
    const QModelIndexList rows = Versjoner->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= versions_.size())
        return std::nullopt;
    return versions_[rows.first().row()];
}

void VersionsWindow::showChosen()
{
    const QModelIndexList rows = Versjoner->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    Forskjeller->setRowCount(0);
    TekstVersjon->clear();
    TekstNaa->clear();
    if (row < 0 || row >= versions_.size()) {
        Gjenopprett->setEnabled(false);
        return;
    }
    const std::optional<QByteArray>& then = contents_[row];
    // Nothing to go back to where the version cannot be read or the file is
    // that version already; nothing is written over a file that cannot be read.
    Gjenopprett->setEnabled(then && nowRead_ && *then != now_);
    if (!then)
        return;
    if (kind_ == Kind::Settings)
        showKeys(*then);
    else
        showTexts(*then);
}

void VersionsWindow::showKeys(const QByteArray& then)
{
    if (!nowRead_)
        return;
    const QList<platform::KeyDifference> differences = platform::IniDifferences(then, now_);
    Forskjeller->setRowCount(int(differences.size()));
    for (int row = 0; row < differences.size(); ++row) {
        const platform::KeyDifference& d = differences[row];
        Forskjeller->setItem(row, 0, cell(d.section));
        Forskjeller->setItem(row, 1, cell(d.key));
        Forskjeller->setItem(row, 2, cell(shownValue(d.section, d.key, d.then)));
        Forskjeller->setItem(row, 3, cell(shownValue(d.section, d.key, d.now)));
    }
}

void VersionsWindow::showTexts(const QByteArray& then)
{
    TekstVersjon->setPlainText(platform::TextFromFileBytes(then));
    if (nowRead_)
        TekstNaa->setPlainText(platform::TextFromFileBytes(now_));
}

void VersionsWindow::GjenopprettClick()
{
    const std::optional<platform::Version> version = chosen();
    if (!version || !Gjenopprett->isEnabled())
        return;
    QString question = kind_ == Kind::Settings
        ? QStringLiteral("Gjenopprette innstillingene fra %1? Dagens innstillinger blir tatt vare på som en egen "
                         "versjon.")
              .arg(shownTime(*version))
        : QStringLiteral("Gjenopprette %1 fra %2? Dagens tekst blir tatt vare på som en egen versjon.")
              .arg(QFileInfo(path_).fileName(), shownTime(*version));
    if (unsavedChanges && unsavedChanges())
        question += QStringLiteral(" Endringer som ikke er lagret, går tapt.");
    // "Nei" first: the answer that changes nothing.
    if (!JaNei::SporJaNei(question, false))
        return;
    // Whatever happens, the list shows the versions and the file as they are
    // then (a restore made a version of its own); a failed restore left the
    // file as it was, and its reason is shown.
    try {
        hs_reg::RestoreVersion(*version, path_);
        if (restored)
            restored();
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}
