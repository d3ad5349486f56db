#pragma once
// Unit Timesetu: the setup dialog, the program's main window. It shows the
// settings of the settings file on eleven tabs, loads them all when it is
// shown (Les) and saves them all on "O&k" and "Bruk" (Skriv).

#include <QDialog>
#include <QFont>

#include <array>

#include "bindings.h"
#include "platform/ui.h"
#include "ui_Timesetu.h"

class TOppsettDialog : public QDialog, public Ui::TOppsettDialog {
    Q_OBJECT
public:
    explicit TOppsettDialog(QWidget* parent = nullptr);

    // The groups of the load order, in the order Les walks them.
    enum LesGroup {
        LesSystemConfigServer,    // System: configuration server
        LesFirma,                 // Firma: company fields, then the user fields
        LesAvdeling,
        LesArbeid,
        LesUtskrift,
        LesSystemPages,           // System: internet and intranet pages
        LesMapper,
        LesDiverse,
        LesSystemMainServer,
        LesRegnskap,
        LesFaktura,
        LesDatabaserArticleTexts, // Databaser: article text grid and its two check boxes
        LesTekster,               // Tekster: the standard text files
        LesDatabaserFields,       // Databaser: the database fields
        LesSystemEmail,
        LesGroupCount
    };

    // The groups of the save order, in the order Skriv walks them; the flush follows.
    enum SkrivGroup {
        SkrivSystemConfigServer,
        SkrivAvdeling,
        SkrivArbeid,
        SkrivFirmaCompany,        // Firma: company fields
        SkrivUtskrift,
        SkrivSystemPages,
        SkrivMapperFirst,         // Mapper: report, article report, backup, documents, documents key
        SkrivFirmaUser,           // Firma: the two user fields
        SkrivMapperSecond,        // Mapper: sync, database, customer, supplier folders, PDF folder
        SkrivDiverseCaptionsMainServer, // Diverse: four field captions; System: main server
        SkrivRegnskap,
        SkrivDiversePrograms,     // Diverse: word processor and spreadsheet
        SkrivFaktura,
        SkrivDatabaserArticleTexts,
        SkrivTekster,
        SkrivDatabaserFields,
        SkrivSystemEmail,
        SkrivGroupCount
    };

    std::array<binding::Group, LesGroupCount> lesGroups;
    std::array<binding::Group, SkrivGroupCount> skrivGroups;

    // The font picker of the header font: its current font and its options.
    struct FontPicker {
        QFont font;
        platform::FontPickerOptions options;
    } FontDialog1;

    // The open-file picker shared by the intranet page and the two program
    // fields: its filters, and the filter and file chosen last in this run.
    platform::OpenFilePicker OpenDialog;

    void Les();
    void Skriv();

    void FormShow();
    // The closing question; false when the window is to stay open.
    bool FormClose();
    void OKBtnClick();
    void CancelBtnClick();
    void BitBtn1Click();
    void BitBtn3Click();
    // "Send til server" and "Hent fra server" on the System tab.
    void BitBtn9Click();
    void BitBtn10Click();
    // The group "Server for konfigurasjon:": a double-click on it (its caption
    // or free space), or Ctrl+Shift+F on the System tab, opens the FTP server
    // settings dialog again.
    void GroupBoxKonfigurasjonDblClick();

    void StandardSkriverClick();
    void StandardBrevClick();
    void FontHeaderDblClick();

    // Mapper: each "..." button puts a picked folder into the field beside it.
    void SpeedButton1Click();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton11Click();
    // Diverse: the program pickers and the four "Standard" buttons.
    void SpeedButton9Click();
    void SpeedButton10Click();
    void DefKnapp1Click();
    void Def2Click();
    void Def3Click();
    void Button1Click();
    // System: the intranet page picker.
    void Button2Click();

    // Esc, "&Avbryt" and the title bar's close box all end here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindFirmaAvdelingArbeid();
    void bindRegnskapFakturaUtskrift();
    void bindDatabaserMapperDiverseSystem();
    void bindTeksterArticleTexts();

    void pickFolderInto(QLineEdit* edit);
    void useConfigServerFields();
    void pickFileInto(QLineEdit* edit);

    bool shownBefore_ = false;
};
