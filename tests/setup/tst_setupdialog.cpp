// The setup dialog: its window and pages, the binding kinds, loading and
// saving against a real settings file, the closing question, the printer
// lists and the header-font picker.

#include "dialogs/yesnoquestion.h"
#include "setup/setupdialog.h"
#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/core/inifile.h"
#include "platform/gui/printers.h"
#include "platform/gui/ui.h"
#include "support/fixture.h"
#include "dialog_world.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>
#include <unistd.h>

using namespace setuptest;
using D = TOppsettDialog;

namespace {

// Compared whole with the window title once the dialog is shown. Before show() the title is just
// "Oppsett", so windowAndPages() checks both states. A new version text in the dialog has to be
// entered here as well, to the last character.
const QString kCaption = QStringLiteral("Oppsett Dravelund CS versjon 4.98-364 30.01.2011 (init 5.13)");
// closing() compares the label of the yes/no question with this text, so the wording, the blank
// before the question mark and the letter å all count.
const QString kQuestion = QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?");
// The list that init() installs as the printers found. The tests count on there being three:
// stored position 2 is the last valid one, 3 lies past the end and loads as -1, and
// emptyFileLoads() expects three items in the box.
const QStringList kPrinters{QStringLiteral("Lister"), QStringLiteral("Brev"), QStringLiteral("Etiketter")};

// The dialog's two walks, binding for binding, as "control key kind": the load
// walk (the order in which the folders of the folder fields are made, and the
// text files read) and the save walk (the order of the keys in a new settings
// file, which the suite's files have always had). Folder bindings carry their
// key of section FOLDERS; a binding without a key (a derived box, a text file)
// has none. The article text grid's rows 0 to 24 stand between the two parts
// of each walk (walk() adds them).
const char* const kLoadWalkHead[] = {
    "eConfigServer ConfigServer text",
    "eConfigID ConfigID text",
    "eConfigPassord ConfigPassord text",
    "eConfigBruker ConfigBruker boolean",
    "bNavn Firma_Navn text",
    "bPostAdr Firma_PostAdresse text",
    "bGateAdr Firma_GateAdresse text",
    "bPostNr Firma_PostNr text",
    "bPostSted Firma_PostSted text",
    "bEmail Firma_Epost text",
    "bTelefon Firma_Telefon text",
    "bTelefax Firma_Telefax text",
    "bMobil Firma_Mobil text",
    "bOrgnr Firma_OrgNr text",
    "bKontoNr Firma_KontoNr text",
    "eBruker Brukernavn text",
    "eInitialer FulltNavn text",
    "avdeling1 Avdeling1 text",
    "avdeling2 Avdeling2 text",
    "avdeling3 Avdeling3 text",
    "avdeling4 Avdeling4 text",
    "avdeling5 Avdeling5 text",
    "avdeling6 Avdeling6 text",
    "avdeling7 Avdeling7 text",
    "avdeling8 Avdeling8 text",
    "timekonto1 Arbeid_Timekonto1 text",
    "timekonto2 Arbeid_Timekonto2 text",
    "timekonto3 Arbeid_Timekonto3 text",
    "timekonto4 Arbeid_Timekonto4 text",
    "Timekonto5 Arbeid_Timekonto5 text",
    "Timekonto6 Arbeid_Timekonto6 text",
    "Timekonto7 Arbeid_Timekonto7 text",
    "Timekonto8 Arbeid_Timekonto8 text",
    "Timekonto9 Arbeid_Sykelønnskonto text",
    "personbil Arbeid_KmSumBil text",
    "henger Arbeid_KmSumHenger text",
    "utstyr Arbeid_KmSumUtstyr text",
    "passasjer Arbeid_KmSumPassasjer text",
    "ArbeidStart Arbeid_ArbeidstidStart text",
    "ArbeidSlutt Arbeid_ArbeidstidSlutt text",
    "PauseLengd1 Arbeid_PauseLengd1 integer",
    "PauseLengd2 Arbeid_PauseLengd2 integer",
    "PauseLengd3 Arbeid_PauseLengd3 integer",
    "PauseLengd4 Arbeid_PauseLengd4 integer",
    "Pausetid1 Arbeid_PauseTid1 text",
    "Pausetid2 Arbeid_PauseTid2 text",
    "PauseTid3 Arbeid_PauseTid3 text",
    "Pausetid4 Arbeid_PauseTid4 text",
    "SpinEditBorte Arbeid_Bortetillegg integer",
    "Diett Arbeid_Diettpenger text",
    "RadioGroupBorte Arbeid_BorteProsent word",
    "atk Arbeid_Kostpris text",
    "ato Arbeid_Timepris text",
    "at5 Arbeid_Timepris_50 text",
    "at1 Arbeid_Timepris_100 text",
    "atreise Arbeid_Reise text",
    "Kmpris Arbeid_KmUtpris text",
    "Orientering RotatedView boolean",
    "Fortrykt Skriver_Fortrykt flag",
    "VisSkriver Skriver_VisDialog flag",
    "Skriver Skriver_Index list-index",
    "StandardSkriver  derived",
    "OrienteringBrev Skriver_OrienteringBrev flag",
    "FortryktBrev Skriver_FortryktHeader flag",
    "BrevSkriver Skriver_IndexBrev list-index",
    "StandardBrev  derived",
    "topp Skriver_ToppMarg number-text",
    "bunn Skriver_BunnMarg number-text",
    "venstre Skriver_VenstreMarg number-text",
    "hoyre Skriver_HoyreMarg number-text",
    "Giro Girojustering number-text",
    "Sidenummer Skriver_Sidenummer flag",
    "BrevSidenummer Skriver_BrevSidenummer flag",
    "konvolutt Skriver_Konvolutt flag",
    "LogoJust Skriver_Logojustering text",
    "LHJH PrnLHJH flag",
    "FontHeader Skriver_HeaderFont text",
    "internett HTML_HomePage text",
    "intranett intranettfil page-split",
    "rapport export\\html_folder folder",
    "vRapport export\\html\\varer_folder folder",
    "kopimappe backup_folder folder",
    "eDokument data\\docs_folder folder",
    "eKundemappe data\\kunder_folder folder",
    "eLeverandormappe data\\leverandorer_folder folder",
    "SyncEdit sync_folder folder",
    "eDatabase data_folder folder",
    "PDFmappe PDF-mappe text",
    "Edit1 FirmaDef1 text",
    "Edit2 FirmaDef2 text",
    "Edit3 FirmaDef3 text",
    "Edit4 FirmaDef4 text",
    "Tekstbehandler Tekstbehandling text",
    "RegneArk Regneark text",
    "eServer Hovedserver text",
    "Konto2 PosteringKontoFordring text",
    "Konto1 PosteringKontoFaktura text",
    "Konto3 PosteringKontoBank text",
    "Konto4 PosteringKontoMVA text",
    "mva Satser_MVA text",
    "mva2 Satser_MVA12 text",
    "invavg Satser_INVAVG text",
    "Kravrunding KroneAvrunding flag",
    "FGebyr FakturaGebyr text",
    "FGebyrUnder FakturaGebyrUnder text",
    "PGebyr PurreGebyr text",
    "RentenotaPros RentenotaProsent text",
    "SporGebyr SpørEtterGebyr flag",
    "FakturaDager FakturaDager text",
    "BrukListePrn BrukListeFaktura flag",
    "Fakturatekst1 FakturaTekst1 text",
    "Fakturatekst2 FakturaTekst2 text",
    "Purretekst1 PurreTekst1 text",
    "Purretekst2 PurreTekst2 text",
};
// The part of the load walk after the grid rows. A row without a key has two blanks in a row:
// "Memo  text-file" splits into "Memo", "" and "text-file". Here SdtTekst is read before
// StdTekst2, and Standard is filled from Net_Alias; the save walk differs on both points.
const char* const kLoadWalkTail[] = {
    "VareTillegg BrukVaretillegg flag",
    "StrekkVareBilde StrekkVareBilde flag",
    "Memo  text-file",
    "SdtTekst  text-file",
    "StdTekst2  text-file",
    "Bransjetekst  text-file",
    "Leveringstekst  text-file",
    "Standard Net_Alias text",
    "Dedit Database_Dokument_Mappe text",
    "dop Database_Dokument_Åpnes flag",
    "de Database_Dokument_Eksklusiv flag",
    "ds Database_Dokument_Skrivebeskyttet flag",
    "aedit Database_Personal_Mappe text",
    "aop Database_Personal_Åpnes flag",
    "ae Database_Personal_Eksklusiv flag",
    "pedit Database_Prosjekt_Mappe text",
    "pop Database_Prosjekt_Åpnes flag",
    "pe Database_Prosjekt_Eksklusiv flag",
    "ps Database_Prosjekt_Skrivebeskyttet flag",
    "uedit Database_Utstyr_Mappe text",
    "uop Database_Utstyr_Åpnes flag",
    "ue Database_Utstyr_Eksklusiv flag",
    "usk Database_Utstyr_Skrivebeskyttet flag",
    "oedit Database_Salg_Mappe text",
    "oop Database_Salg_Åpnes flag",
    "oe Database_Salg_Eksklusiv flag",
    "os Database_Salg_Skrivebeskyttet flag",
    "vedit Database_Varer_Mappe text",
    "vop Database_Varer_Åpnes flag",
    "ve Database_Varer_Eksklusiv flag",
    "vs Database_Varer_Skrivebeskyttet flag",
    "fedit Database_Firma_Mappe text",
    "fop Database_Firma_Åpnes flag",
    "fe Database_Firma_Eksklusiv flag",
    "fs Database_Firma_Skrivebeskyttet flag",
    "tedit Database_Timer_Mappe text",
    "top Database_Timer_Åpnes flag",
    "te Database_Timer_Eksklusiv flag",
    "ts Database_Timer_Skrivebeskyttet flag",
    "kedit Database_Reise_Mappe text",
    "kop Database_Reise_Åpnes flag",
    "ke Database_Reise_Eksklusiv flag",
    "ks Database_Reise_Skrivebeskyttet flag",
    "redit Database_Regnskap_Mappe text",
    "rop Database_Regnskap_Åpnes flag",
    "re Database_Regnskap_Eksklusiv flag",
    "rs Database_Regnskap_Skrivebeskyttet flag",
    "AutoClose DataBase_AutoLukk flag",
    "AutoSec DataBase_AutoTimerSekund number-text",
    "SlettPost Bekreft_Slett word",
    "LagreNyPost LagreNyPost word",
    "MtoF MailAtFax word",
};

// The save walk is no copy of the load walk. The avdeling and timekonto rows come before the
// Firma_ rows, the two derived boxes are left out, and eDokument stands twice, once for its folder
// key and once for MineDokumenter. The key of eServer is spelled HovedServer here and Hovedserver
// in the load walk; the tables are compared letter by letter, so both spellings have to stay as
// the bindings have them.
const char* const kSaveWalkHead[] = {
    "eConfigServer ConfigServer text",
    "eConfigID ConfigID text",
    "eConfigPassord ConfigPassord text",
    "eConfigBruker ConfigBruker boolean",
    "avdeling1 Avdeling1 text",
    "avdeling2 Avdeling2 text",
    "avdeling3 Avdeling3 text",
    "avdeling4 Avdeling4 text",
    "avdeling5 Avdeling5 text",
    "avdeling6 Avdeling6 text",
    "avdeling7 Avdeling7 text",
    "avdeling8 Avdeling8 text",
    "timekonto1 Arbeid_Timekonto1 text",
    "timekonto2 Arbeid_Timekonto2 text",
    "timekonto3 Arbeid_Timekonto3 text",
    "timekonto4 Arbeid_Timekonto4 text",
    "Timekonto5 Arbeid_Timekonto5 text",
    "Timekonto6 Arbeid_Timekonto6 text",
    "Timekonto7 Arbeid_Timekonto7 text",
    "Timekonto8 Arbeid_Timekonto8 text",
    "Timekonto9 Arbeid_Sykelønnskonto text",
    "personbil Arbeid_KmSumBil text",
    "henger Arbeid_KmSumHenger text",
    "utstyr Arbeid_KmSumUtstyr text",
    "passasjer Arbeid_KmSumPassasjer text",
    "ArbeidStart Arbeid_ArbeidstidStart text",
    "ArbeidSlutt Arbeid_ArbeidstidSlutt text",
    "PauseLengd1 Arbeid_PauseLengd1 integer",
    "PauseLengd2 Arbeid_PauseLengd2 integer",
    "PauseLengd3 Arbeid_PauseLengd3 integer",
    "PauseLengd4 Arbeid_PauseLengd4 integer",
    "Pausetid1 Arbeid_PauseTid1 text",
    "Pausetid2 Arbeid_PauseTid2 text",
    "PauseTid3 Arbeid_PauseTid3 text",
    "Pausetid4 Arbeid_PauseTid4 text",
    "atk Arbeid_Kostpris text",
    "ato Arbeid_Timepris text",
    "at5 Arbeid_Timepris_50 text",
    "at1 Arbeid_Timepris_100 text",
    "atreise Arbeid_Reise text",
    "Kmpris Arbeid_KmUtpris text",
    "RadioGroupBorte Arbeid_BorteProsent word",
    "SpinEditBorte Arbeid_Bortetillegg integer",
    "Diett Arbeid_Diettpenger text",
    "bNavn Firma_Navn text",
    "bPostAdr Firma_PostAdresse text",
    "bGateAdr Firma_GateAdresse text",
    "bPostNr Firma_PostNr text",
    "bPostSted Firma_PostSted text",
    "bEmail Firma_Epost text",
    "bTelefon Firma_Telefon text",
    "bTelefax Firma_Telefax text",
    "bMobil Firma_Mobil text",
    "bOrgnr Firma_OrgNr text",
    "bKontoNr Firma_KontoNr text",
    "Skriver Skriver_Index list-index",
    "Orientering RotatedView boolean",
    "Fortrykt Skriver_Fortrykt flag",
    "VisSkriver Skriver_VisDialog flag",
    "BrevSkriver Skriver_IndexBrev list-index",
    "OrienteringBrev Skriver_OrienteringBrev flag",
    "FortryktBrev Skriver_FortryktHeader flag",
    "topp Skriver_ToppMarg number-text",
    "bunn Skriver_BunnMarg number-text",
    "venstre Skriver_VenstreMarg number-text",
    "hoyre Skriver_HoyreMarg number-text",
    "Giro Girojustering number-text",
    "Sidenummer Skriver_Sidenummer flag",
    "BrevSidenummer Skriver_BrevSidenummer flag",
    "konvolutt Skriver_Konvolutt flag",
    "LogoJust Skriver_Logojustering text",
    "LHJH PrnLHJH flag",
    "FontHeader Skriver_HeaderFont text",
    "internett HTML_HomePage text",
    "intranett intranettfil page-split",
    "rapport export\\html_folder folder",
    "vRapport export\\html\\varer_folder folder",
    "kopimappe backup_folder folder",
    "eDokument data\\docs_folder folder",
    "eDokument MineDokumenter text",
    "eBruker Brukernavn text",
    "eInitialer FulltNavn text",
    "SyncEdit sync_folder folder",
    "eDatabase data_folder folder",
    "eKundemappe data\\kunder_folder folder",
    "eLeverandormappe data\\leverandorer_folder folder",
    "PDFmappe PDF-mappe text",
    "Edit1 FirmaDef1 text",
    "Edit2 FirmaDef2 text",
    "Edit3 FirmaDef3 text",
    "Edit4 FirmaDef4 text",
    "eServer HovedServer text",
    "Konto2 PosteringKontoFordring text",
    "Konto1 PosteringKontoFaktura text",
    "Konto3 PosteringKontoBank text",
    "Konto4 PosteringKontoMVA text",
    "mva Satser_MVA text",
    "mva2 Satser_MVA12 text",
    "invavg Satser_INVAVG text",
    "Tekstbehandler Tekstbehandling text",
    "RegneArk Regneark text",
    "Kravrunding KroneAvrunding flag",
    "FakturaDager FakturaDager text",
    "BrukListePrn BrukListeFaktura flag",
    "Fakturatekst1 FakturaTekst1 text",
    "Fakturatekst2 FakturaTekst2 text",
    "Purretekst1 PurreTekst1 text",
    "Purretekst2 PurreTekst2 text",
    "SporGebyr SpørEtterGebyr flag",
    "FGebyr FakturaGebyr text",
    "FGebyrUnder FakturaGebyrUnder text",
    "PGebyr PurreGebyr text",
    "RentenotaPros RentenotaProsent text",
};
// The part of the save walk after the grid rows. StdTekst2 is written before SdtTekst, the reverse
// of the load, and Standard goes to Database_SistBrukt near the end, although the load fills it
// from Net_Alias. untouchedControlsGiveWay() has a row of its own for that split pair.
const char* const kSaveWalkTail[] = {
    "VareTillegg BrukVaretillegg flag",
    "StrekkVareBilde StrekkVareBilde flag",
    "Memo  text-file",
    "StdTekst2  text-file",
    "SdtTekst  text-file",
    "Bransjetekst  text-file",
    "Leveringstekst  text-file",
    "Dedit Database_Dokument_Mappe text",
    "dop Database_Dokument_Åpnes flag",
    "de Database_Dokument_Eksklusiv flag",
    "ds Database_Dokument_Skrivebeskyttet flag",
    "aedit Database_Personal_Mappe text",
    "aop Database_Personal_Åpnes flag",
    "ae Database_Personal_Eksklusiv flag",
    "pedit Database_Prosjekt_Mappe text",
    "pop Database_Prosjekt_Åpnes flag",
    "pe Database_Prosjekt_Eksklusiv flag",
    "ps Database_Prosjekt_Skrivebeskyttet flag",
    "uedit Database_Utstyr_Mappe text",
    "uop Database_Utstyr_Åpnes flag",
    "ue Database_Utstyr_Eksklusiv flag",
    "usk Database_Utstyr_Skrivebeskyttet flag",
    "oedit Database_Salg_Mappe text",
    "oop Database_Salg_Åpnes flag",
    "oe Database_Salg_Eksklusiv flag",
    "os Database_Salg_Skrivebeskyttet flag",
    "vedit Database_Varer_Mappe text",
    "vop Database_Varer_Åpnes flag",
    "ve Database_Varer_Eksklusiv flag",
    "vs Database_Varer_Skrivebeskyttet flag",
    "fedit Database_Firma_Mappe text",
    "fop Database_Firma_Åpnes flag",
    "fe Database_Firma_Eksklusiv flag",
    "fs Database_Firma_Skrivebeskyttet flag",
    "tedit Database_Timer_Mappe text",
    "top Database_Timer_Åpnes flag",
    "te Database_Timer_Eksklusiv flag",
    "ts Database_Timer_Skrivebeskyttet flag",
    "kedit Database_Reise_Mappe text",
    "kop Database_Reise_Åpnes flag",
    "ke Database_Reise_Eksklusiv flag",
    "ks Database_Reise_Skrivebeskyttet flag",
    "redit Database_Regnskap_Mappe text",
    "rop Database_Regnskap_Åpnes flag",
    "re Database_Regnskap_Eksklusiv flag",
    "rs Database_Regnskap_Skrivebeskyttet flag",
    "Standard Database_SistBrukt text",
    "AutoClose DataBase_AutoLukk flag",
    "AutoSec DataBase_AutoTimerSekund number-text",
    "SlettPost Bekreft_Slett word",
    "LagreNyPost LagreNyPost word",
    "MtoF MailAtFax word",
};

// One table row taken apart. The control is an object name that findChild() can look up, and the
// kind is the same word the binding itself carries, which lets emptyFileLoads() choose the
// expected value by kind.
struct Walked {
    QString control;
    QString key;
    QString kind;
};

// The arrays are taken by reference so that their lengths are deduced. As plain pointers they
// would have no length, and the range loops below would not compile.
template <std::size_t H, std::size_t T> QStringList walk(const char* const (&head)[H], const char* const (&tail)[T])
{
    QStringList rows;
    // The rows are decoded as UTF-8 because some keys hold Norwegian letters, such as
    // Arbeid_Sykelønnskonto.
    for (const char* row : head)
        rows << QString::fromUtf8(row);
    // Makes the 25 grid rows, from "Grid Varer_databaseTekst_0 grid-cell" to "Grid
    // Varer_databaseTekst_24 grid-cell". They share one control name and differ only in the key,
    // so tests that read a cell take the row number from the end of the key.
    for (int n = 0; n < 25; ++n)
        rows << QStringLiteral("Grid Varer_databaseTekst_%1 grid-cell").arg(n);
    for (const char* row : tail)
        rows << QString::fromUtf8(row);
    return rows;
}

// Both lists are built once, before main(), from the arrays above. tablesMatchTheForm() compares
// them whole, while emptyFileLoads() and firstSaveWritesEveryKey() go through them by way of
// keyed(), so a changed binding is entered in the tables once and is felt in all three tests.
const QStringList kLoadWalk = walk(kLoadWalkHead, kLoadWalkTail);
const QStringList kSaveWalk = walk(kSaveWalkHead, kSaveWalkTail);

// The keyed bindings of a walk.
std::vector<Walked> keyed(const QStringList& walk)
{
    std::vector<Walked> rows;
    for (const QString& row : walk) {
        // split() keeps empty parts, so a row without a key still gives three parts and parts[1]
        // is there to be tested. This rests on one blank between the columns and none inside a
        // name or a key: a key with a blank in it would push the kind into parts[3].
        const QStringList parts = row.split(u' ');
        if (!parts[1].isEmpty())
            rows.push_back({parts[0], parts[1], parts[2]});
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() before and cleanup() after
// every data row, and finds a test's rows in the slot of the same name ending in _data. Each test
// but conversions() builds its own World, so settings file, store and recorded messages start
// afresh; only cups_ and the environment set in initTestCase() are shared by all of them.
class TestTimesetu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void conversions_data();
    void conversions();

    void windowAndPages();
    void captionsAndItems();
    void tablesMatchTheForm();
    void emptyFileLoads();
    void firstSaveWritesEveryKey();
    void storedValues_data();
    void storedValues();
    void untouchedControlsGiveWay_data();
    void untouchedControlsGiveWay();
    void changesOnDiskShowWhileOpen_data();
    void changesOnDiskShowWhileOpen();
    void aChangeUnderAQuestionShowsOnceItIsAnswered();
    void aSaveElsewhereIsCaughtUpWith();
    void textFieldsTakeOnlyCodePage1252();
    void hentReloadsFromMemory();
    void brukThenAvbrytKeepsTheSavedValues();
    void failedSave_data();
    void failedSave();
    void closing_data();
    void closing();
    void standardPrinterBox_data();
    void standardPrinterBox();
    void headerFontPicker();
    void realFontPickerOffersOnlyTheName();
    void printersFromCups();
    void onePrinterListingPerLoad();
    void firstPageFirst_data();
    void firstPageFirst();

private:
    // Lives as long as the test object. initTestCase() points the print system's address at a
    // socket path inside it, where nothing listens until printersFromCups() starts a server there.
    // The folder and what that server wrote are removed with the object.
    QTemporaryDir cups_;
};

void TestTimesetu::initTestCase()
{
    // Makes Qt use its own dialogs instead of the platform's. realFontPickerOffersOnlyTheName()
    // depends on it: it casts the active modal widget to QFontDialog and looks at the lists
    // inside, which a native dialog would not show as widgets.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The print system this program may reach is the test's own: no queue of
    // the machine's leaks into a test that asks for the real list.
    qputenv("CUPS_SERVER", QFile::encodeName(cups_.path() + QStringLiteral("/cups.sock")));
}

void TestTimesetu::init()
{
    // Set before each test so that no load asks the real print system. storedValues(),
    // onePrinterListingPerLoad() and printersFromCups() put something else in its place, which
    // they must do before they create or show their dialog.
    platform::SetPrinterListHook([] { return kPrinters; });
}

void TestTimesetu::cleanup()
{
    // cleanup() also runs after a failed check has left a test early. Some hooks hold references
    // to the local variables of their test, such as the answers in headerFontPicker(), and taking
    // the hooks away here keeps a later test from calling into variables that no longer exist.
    platform::SetPrinterListHook({});
    platform::SetFontPickerHook({});
}

// ---------------------------------------------------------------- the kinds

// clang-format off
void TestTimesetu::conversions_data()
{
    using namespace binding::convert;
    using binding::WordTest;
    // Both sides of each comparison are worked out while the table is built, so the conversion
    // functions are called here and conversions() only compares two texts. The row name is what
    // tells which conversion failed.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& actual, const QString& expected) {
        QTest::newRow(name) << actual << expected;
    };
    // Booleans and numbers are turned into words and digits so that all the kinds fit the two text
    // columns.
    auto b = [](bool v) { return v ? QStringLiteral("on") : QStringLiteral("off"); };
    auto n = [](int v) { return QString::number(v); };

    // The limit is 255 characters. A text of exactly 255 passes whole, and one of 300 loses its
    // last 45 without any error.
    row("text short", text(QStringLiteral("Dravelund AS")), QStringLiteral("Dravelund AS"));
    row("text 255", text(QString(255, u'x')), QString(255, u'x'));
    row("text 300 cut", text(QString(300, u'x')), QString(255, u'x'));

    // The edit mask shows an empty place as "_", where the settings file has a blank. An hour
    // shorter than two places is filled from the left, so "7:30" becomes "_7:30" and ":" becomes
    // "__:"; the minutes are not filled, and an empty text stays empty.
    row("time blank", timeToMask(QStringLiteral("  :  ")), QStringLiteral("__:__"));
    row("time empty", timeToMask(QString()), QString());
    row("time colon only", timeToMask(QStringLiteral(":")), QStringLiteral("__:"));
    row("time full", timeToMask(QStringLiteral("07:30")), QStringLiteral("07:30"));
    row("time one-digit hour", timeToMask(QStringLiteral("7:30")), QStringLiteral("_7:30"));
    row("time blank hour", timeToMask(QStringLiteral(" 7:30")), QStringLiteral("_7:30"));
    // The way back puts a blank for each "_" and keeps the length: "_8:1_" is stored as " 8:1 ",
    // not as "8:1". An untouched time field may therefore be saved in another form than the one it
    // was loaded from.
    row("time back blank", timeFromMask(QStringLiteral("__:__")), QStringLiteral("  :  "));
    row("time back full", timeFromMask(QStringLiteral("08:15")), QStringLiteral("08:15"));
    row("time back half", timeFromMask(QStringLiteral("_8:1_")), QStringLiteral(" 8:1 "));

    // The last two arguments are the bounds, both included. 75 within 0 to 60 gives 60 and -5
    // gives 0, while 100 within 0 to 100 stays.
    row("integer in range", n(integer(17, 0, 60)), "17");
    row("integer above", n(integer(75, 0, 60)), "60");
    row("integer below", n(integer(-5, 0, 60)), "0");
    row("integer bound", n(integer(100, 0, 100)), "100");

    row("number-text shown", numberTextShown(-4), "-4");
    // The second argument is what a text that is no whole number is saved as. "2.5" is not rounded
    // but replaced by 25, and 99999999999 does not fit an int, so it gives the fallback 0. A minus
    // sign is accepted: "-6" stays -6.
    row("number-text number", n(numberTextSaved(QStringLiteral("12"), 25)), "12");
    row("number-text negative", n(numberTextSaved(QStringLiteral("-6"), 25)), "-6");
    row("number-text letters", n(numberTextSaved(QStringLiteral("abc"), 25)), "25");
    row("number-text empty", n(numberTextSaved(QString(), -4)), "-4");
    row("number-text decimal", n(numberTextSaved(QStringLiteral("2.5"), 25)), "25");
    row("number-text too big", n(numberTextSaved(QStringLiteral("99999999999"), 0)), "0");

    // The two yes/no kinds differ for numbers other than 0 and 1. A boolean is on for 2 and for
    // -1, and a flag is off for both, so changing the kind of a binding changes what existing
    // settings files mean.
    row("boolean 0", b(boolean(0)), "off");
    row("boolean 1", b(boolean(1)), "on");
    row("boolean 2", b(boolean(2)), "on");
    row("boolean -1", b(boolean(-1)), "on");
    row("flag 0", b(flag(0)), "off");
    row("flag 1", b(flag(1)), "on");
    row("flag 2", b(flag(2)), "off");
    row("flag -1", b(flag(-1)), "off");
    row("flag saved on", n(flagSaved(true)), "1");
    row("flag saved off", n(flagSaved(false)), "0");

    // A word binding compares with one of its two words, letter for letter, and the test chosen
    // decides what unknown and missing values mean. Testing the on-word, only "JA" is on, so "ja",
    // "JA " and a missing key are off. Testing the off-word, only "Nei" is off, so "nei" and a
    // missing key are on.
    const QString ja = QStringLiteral("JA"), nei = QStringLiteral("NEI");
    row("word on-test exact", b(word(ja, ja, nei, WordTest::TestOn)), "on");
    row("word on-test lower case", b(word(QStringLiteral("ja"), ja, nei, WordTest::TestOn)), "off");
    row("word on-test trailing blank", b(word(QStringLiteral("JA "), ja, nei, WordTest::TestOn)), "off");
    row("word on-test off-word", b(word(nei, ja, nei, WordTest::TestOn)), "off");
    row("word on-test missing", b(word(QString(), ja, nei, WordTest::TestOn)), "off");
    const QString Ja = QStringLiteral("Ja"), Nei = QStringLiteral("Nei");
    row("word off-test exact", b(word(Nei, Ja, Nei, WordTest::TestOff)), "off");
    row("word off-test lower case", b(word(QStringLiteral("nei"), Ja, Nei, WordTest::TestOff)), "on");
    row("word off-test missing", b(word(QString(), Ja, Nei, WordTest::TestOff)), "on");
    row("word saved on", wordSaved(true, ja, nei), "JA");
    row("word saved off", wordSaved(false, ja, nei), "NEI");

    // The second argument is the number of items. Positions from 0 up to one less than that number
    // are kept; any other gives -1, which is no selection. With three items 2 stays and 3 becomes
    // -1, and an empty list turns even 0 into -1.
    row("list first", n(listIndex(0, 3)), "0");
    row("list last", n(listIndex(2, 3)), "2");
    row("list past the end", n(listIndex(3, 3)), "-1");
    row("list none", n(listIndex(-1, 3)), "-1");
    row("list negative", n(listIndex(-7, 3)), "-1");
    row("list empty", n(listIndex(0, 0)), "-1");
}
// clang-format on

void TestTimesetu::conversions()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// ---------------------------------------------------------------- the window

void TestTimesetu::windowAndPages()
{
    World w;
    TOppsettDialog d;
    QCOMPARE(d.objectName(), QStringLiteral("OppsettDialog"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Oppsett"));
    QCOMPARE(d.size(), QSize(619, 346));
    // Equal minimum and maximum sizes are what make the window impossible to resize, in step with
    // the missing maximise button checked below.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    const Qt::WindowFlags flags = d.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    // family() gives the family asked for, not the one the system found in its place, so these
    // checks hold on a machine without the fonts. pixelSize() would be -1 for a font set in
    // points, so the number also shows that the size is given in pixels.
    QCOMPARE(d.font().family(), QStringLiteral("Arial"));
    QCOMPARE(d.font().pixelSize(), 12);
    QCOMPARE(d.PageControl1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(d.PageControl1->font().pixelSize(), 12);
    // The password field's style sheet does not keep it from the pages' font.
    QCOMPARE(d.system()->ui->eConfigPassord->font(), d.system()->ui->eConfigID->font());

    QCOMPARE(d.PageControl1->geometry(), QRect(0, 0, 619, 293));
    // The order is that of the tabs, which is not that of the numbers in the names: position 3 is
    // TabSheet10. Tests that choose a page by position, such as setCurrentIndex(1) in closing(),
    // depend on this order.
    const QStringList names{"TabSheet1", "TabSheet3",  "TabSheet4",  "TabSheet10", "TabSheet14", "TabSheet7",
                            "TabSheet6", "TabSheet11", "TabSheet15", "TabSheet9",  "TabSheet8"};
    const QStringList captions{"&Firma",   "&Avdeling", "Arbei&d",   "&Regnskap", "Faktura", "&Utskrift",
                               "&Tekster", "&Diverse",  "Databaser", "&Mapper",   "&System"};
    QCOMPARE(d.PageControl1->count(), 11);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(d.PageControl1->widget(i)->objectName(), names[i]);
        QCOMPARE(d.PageControl1->tabText(i), captions[i]);
    }
    QCOMPARE(d.PageControl1->currentIndex(), 0);
    // Every tab stays reachable: they fit in one row, and the row scrolls where they would not.
    QVERIFY(d.PageControl1->usesScrollButtons());

    // The panel begins where the pages end, at 293, and 293 + 53 gives the full height of 346
    // checked above. A change of one of these heights calls for a change of the others.
    QCOMPARE(d.Panel1->geometry(), QRect(0, 293, 619, 53));
    // The left edges are 88 apart, which with a width of 75 leaves 13 pixels between two buttons.
    // The positions are relative to Panel1, which is why the parent is checked first.
    const struct {
        QPushButton* button;
        const char* caption;
        int left;
    } buttons[] = {
        {d.OKBtn, "O&k", 152}, {d.CancelBtn, "&Avbryt", 240}, {d.BitBtn1, "Bruk", 328}, {d.BitBtn3, "Hent", 416}};
    for (const auto& b : buttons) {
        QCOMPARE(b.button->parentWidget(), static_cast<QWidget*>(d.Panel1));
        QCOMPARE(b.button->text(), QString::fromUtf8(b.caption));
        QCOMPARE(b.button->geometry(), QRect(b.left, 16, 75, 25));
    }
    QVERIFY(d.OKBtn->isDefault());
    // The buttons' glyphs: a green tick and a red cross, drawn at the size asked for.
    const auto inked = [](const QIcon& icon, QSize size, auto colourTest) {
        // An icon that holds only a small bitmap gives back a pixmap smaller than asked for, so
        // the size comparison below fails unless the glyph can be drawn at 48 pixels as well as at
        // 16. At least as many pixels as the image is wide must be more than half opaque and of
        // the right colour, 16 of the 256 at the small size, so an empty or wrongly coloured glyph
        // fails.
        const QImage image = icon.pixmap(size).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 128 && colourTest(QColor(image.pixel(x, y)));
        return image.size() == size && count >= size.width();
    };
    const auto green = [](const QColor& c) { return c.green() > c.red() + 40; };
    const auto red = [](const QColor& c) { return c.red() > c.green() + 40; };
    QVERIFY(inked(d.OKBtn->icon(), QSize(16, 16), green));
    QVERIFY(inked(d.OKBtn->icon(), QSize(48, 48), green));
    QVERIFY(inked(d.CancelBtn->icon(), QSize(16, 16), red));
    QCOMPARE(d.OKBtn->nextInFocusChain(), static_cast<QWidget*>(d.CancelBtn));
    QCOMPARE(d.CancelBtn->nextInFocusChain(), static_cast<QWidget*>(d.BitBtn1));
    QCOMPARE(d.BitBtn1->nextInFocusChain(), static_cast<QWidget*>(d.BitBtn3));

    // Shown: the version caption, centred, the focus on "O&k".
    d.PageControl1->setCurrentIndex(3);
    d.show();
    d.activateWindow();
    // QApplication::focusWidget() is null while none of the program's windows is active, so the
    // focus check below means something only after the window has become active.
    QVERIFY(becomesActive(&d));
    QCOMPARE(d.windowTitle(), kCaption);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.OKBtn));
    QCOMPARE(d.PageControl1->currentIndex(), 3); // showing does not switch the tab
    // The distance is the sum of the horizontal and the vertical offset. The frame is measured
    // with its title bar, against the part of the screen that panels leave free, and the 4 pixels
    // of slack take up the rounding of halves.
    const QPoint offCentre = d.frameGeometry().center() - d.screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 4, "not centred on the screen");
    // Creating the dialog reads nothing from the settings: it needs no store.
    hs_reg::FreeIniFile();
    // Constructed while no store is loaded, and not shown. It has to come up on its first page
    // without a message, which keeps the reading of settings out of the constructor.
    TOppsettDialog second;
    QCOMPARE(second.PageControl1->currentIndex(), 0);
    QVERIFY(w.fx.messages.isEmpty());
    hs_reg::LoadIniFile();

    // The header-font picker starts with its own font and the picker's options.
    QCOMPARE(d.FontDialog1.font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(d.FontDialog1.font.pixelSize(), 11);
    QVERIFY(d.FontDialog1.options.effects);
    QVERIFY(!d.FontDialog1.options.sizeChoice);
    QVERIFY(!d.FontDialog1.options.styleChoice);
    QVERIFY(d.FontDialog1.options.scalableOnly);
}

void TestTimesetu::captionsAndItems()
{
    World w;
    TOppsettDialog d;
    // The base class of the buttons is enough here, since only the text is compared. The captions
    // are written in UTF-8 and decoded in the loop, because several hold Norwegian letters.
    const struct {
        QAbstractButton* box;
        const char* caption;
    } boxes[] = {
        {d.faktura()->ui->BrukListePrn, "Bruk listeskriver"},
        {d.faktura()->ui->SporGebyr, "Spør etter gebyr"},
        {d.faktura()->ui->Kravrunding, "Krone avrunding (opp)"},
        {d.utskrift()->ui->StandardSkriver, "Bruk standardskriver"},
        {d.utskrift()->ui->Orientering, "Liggende ark"},
        {d.utskrift()->ui->Fortrykt, "Bruk fortrykte brevark"},
        {d.utskrift()->ui->Sidenummer, "Sidenummer på ark"},
        {d.utskrift()->ui->StandardBrev, "Bruk standardskriver"},
        {d.utskrift()->ui->OrienteringBrev, "Liggende ark"},
        {d.utskrift()->ui->FortryktBrev, "Bruk fortrykte brevark"},
        {d.utskrift()->ui->BrevSidenummer, "Sidenummer på ark"},
        {d.utskrift()->ui->VisSkriver, "Direkte utskrift"},
        {d.utskrift()->ui->LHJH, "Høyrejuster header"},
        {d.utskrift()->ui->konvolutt, "Mat inn konvolutt på langs"},
    };
    for (const auto& b : boxes)
        QCOMPARE(b.box->text(), QString::fromUtf8(b.caption));
    // The box for direct printing is bound to Skriver_VisDialog, and storedValues() shows that a
    // stored 1 checks it. A checked box thus means that the printer dialog is not used, the
    // opposite of what the name of the key suggests.
    QCOMPARE(d.utskrift()->ui->VisSkriver->toolTip(), QStringLiteral("Bruker ikke skriver-dialogboks"));
    // The hint, and the keys that do the same.
    QCOMPARE(d.utskrift()->ui->FontHeader->toolTip(),
             QStringLiteral("Dobbelklikk for å hent ny font, eller trykk Alt+Pil ned eller F4"));

    const auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    QCOMPARE(items(d.faktura()->ui->FakturaDager),
             QStringList({"Omgående", "7 dager", "10 dager", "14 dager", "30 dager", "60 dager", "90 dager"}));
    QCOMPARE(
        items(d.utskrift()->ui->FontHeader),
        QStringList({"Arial", "Arial Black", "Comic Sans MS", "Courier", "Courier New", "Times New Roman", "Verdana"}));
    // These two boxes take free text besides their items, such as "45 dager" or a font not in the
    // list. NoInsert keeps a typed text from being added as an item on Enter, and without a
    // completer a typed "Courier" is not filled out to "Courier New".
    for (QComboBox* box : {d.faktura()->ui->FakturaDager, d.utskrift()->ui->FontHeader}) {
        QVERIFY(box->isEditable());
        QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
        QVERIFY(box->completer() == nullptr);
    }
    // The printer boxes are saved as a position in the list, so a typed name would have nothing to
    // be stored as.
    QVERIFY(!d.utskrift()->ui->Skriver->isEditable());
    QVERIFY(!d.utskrift()->ui->BrevSkriver->isEditable());

    QCOMPARE(d.arbeid()->ui->RadioGroupBorte->title(), QStringLiteral("Bortetillegg"));
    // The order of the radio buttons carries meaning: the stored word "JA" selects the second,
    // Prosent, and other values select the first, Kroner, as the unit rows of storedValues() show.
    const auto radio = binding::radioItems(d.arbeid()->ui->RadioGroupBorte);
    QCOMPARE(int(radio.size()), 2);
    QCOMPARE(radio[0]->text(), QStringLiteral("Kroner"));
    QCOMPARE(radio[1]->text(), QStringLiteral("Prosent"));
    QCOMPARE(d.arbeid()->ui->SpinEditBorte->parentWidget(), static_cast<QWidget*>(d.arbeid()->ui->RadioGroupBorte));

    // The range is what the integer binding brings a stored value into, so a stored 75 loads as
    // 60. The step of 5 applies to the arrows only; a stored 17 is kept as it is.
    for (QSpinBox* spin : {d.arbeid()->ui->PauseLengd1, d.arbeid()->ui->PauseLengd2, d.arbeid()->ui->PauseLengd3,
                           d.arbeid()->ui->PauseLengd4}) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 60);
        QCOMPARE(spin->singleStep(), 5);
    }
    QCOMPARE(d.arbeid()->ui->SpinEditBorte->minimum(), 0);
    QCOMPARE(d.arbeid()->ui->SpinEditBorte->maximum(), 100);
    QCOMPARE(d.arbeid()->ui->SpinEditBorte->singleStep(), 1);
    for (QLineEdit* time : {d.arbeid()->ui->ArbeidStart, d.arbeid()->ui->ArbeidSlutt, d.arbeid()->ui->Pausetid1,
                            d.arbeid()->ui->Pausetid2, d.arbeid()->ui->PauseTid3, d.arbeid()->ui->Pausetid4}) {
        // In a Qt input mask "0" is a digit that may be left out and "9" a digit that is required,
        // and the part after the semicolon is the character shown for an empty place. The tens of
        // the hour may therefore stay empty, as in "_7:30". With a mask set, the maximum length is
        // that of the mask, five places with the colon.
        QCOMPARE(time->inputMask(), QStringLiteral("09:99;_"));
        QCOMPARE(time->maxLength(), 5);
    }
    QCOMPARE(d.firma()->ui->bPostNr->width(), 48);
    QCOMPARE(d.firma()->ui->bPostSted->width(), 209);
    QCOMPARE(d.firma()->ui->eBruker->width(), 41);
    QCOMPARE(d.avdeling()->ui->timekonto1->width(), 65);
    QCOMPARE(d.avdeling()->ui->avdeling1->width(), 273);

    // Labels whose accelerator moves the focus, and the two tied to no control.
    QHash<QString, QLabel*> labels;
    // The labels are looked up by their whole text, the ampersand included. Of two labels with the
    // same text only the last one found is kept, so a caption whose buddy is checked below has to
    // be used once only in the dialog.
    for (QLabel* label : d.findChildren<QLabel*>())
        labels.insert(label->text(), label);
    QCOMPARE(labels.value("Time&konto")->buddy(), static_cast<QWidget*>(d.avdeling()->ui->timekonto1));
    QCOMPARE(labels.value("&Avdeling")->buddy(), static_cast<QWidget*>(d.avdeling()->ui->avdeling1));
    QCOMPARE(labels.value("&Brev-skriver:")->buddy(), static_cast<QWidget*>(d.utskrift()->ui->BrevSkriver));
    QVERIFY(labels.value("&Brev-skriver:")->font().bold());
    for (const char* text : {"Firmanavn",
                             "Postadresse",
                             "Gateadresse",
                             "Poststed",
                             "E-post",
                             "Org.nr.",
                             "Kontonr.",
                             "Telefon",
                             "Telefax",
                             "Mobil",
                             "initialer:",
                             "navn:",
                             "Sykelønn",
                             "Normalarbeidstid  start",
                             "Normalarbeidstid slutt",
                             "kl.",
                             "minutt",
                             "personbil",
                             "passasjer",
                             "henger",
                             "utstyr",
                             "Diettpenger",
                             "Kostpris",
                             "Ordinær",
                             "50%",
                             "100%",
                             "Reise",
                             "Kmpris ut",
                             "Faktura ut:",
                             "Kundefordringer:",
                             "Bankkonto:",
                             "Oppgjørskonto MVA:",
                             "Merverdi avgift 1 %",
                             "Merverdi avgift 2 %",
                             "Inv .avgift %",
                             "Antall dager til forfall",
                             "Fakturagebyr",
                             "Fakturagebyr under...",
                             "Purregebyr",
                             "Tekst på faktura",
                             "Tekst på purring",
                             "Rentenota prosent",
                             "Headerfont:",
                             "topp:",
                             "bunn:",
                             "venstre:",
                             "høyre:",
                             "giro:",
                             "logojustering:"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // Looked up by object name, since what matters is that these two headings have no buddy and so
    // lead the focus nowhere.
    for (const char* name : {"LabelListeskriver", "LabelMarger"}) {
        auto* label = d.findChild<QLabel*>(name);
        QVERIFY(label);
        QVERIFY(label->buddy() == nullptr);
    }
    // Titles are compared to the last blank: " Biltakster ut: " has one before and one after,
    // which belong to the caption as the form has it.
    QHash<QString, QGroupBox*> groups;
    for (QGroupBox* group : d.findChildren<QGroupBox*>())
        groups.insert(group->title(), group);
    for (const char* title : {"Bruker:", "&Pauser", "Godtgjersle:", "Timepriser ut:", " Biltakster ut: ",
                              " Standard kontoer: ", " Avgifter: ", " Marger: "})
        QVERIFY2(groups.contains(QString::fromUtf8(title)), title);
}

void TestTimesetu::tablesMatchTheForm()
{
    World w;
    TOppsettDialog d;
    // The load walk is gone through first, then the save walk. The sets below are made anew for
    // each, because most keys rightly stand in both; only a repeat within one walk is an error.
    for (bool les : {true, false}) {
        std::set<QString> keys;
        std::vector<QWidget*> memos;
        QStringList walked;
        for (const binding::Binding* b : allBindings(d, les)) {
            QVERIFY(b->control);
            // findChild() returns the first widget with that name. By requiring it to be the bound
            // control itself, this also covers the tests that find controls by the names in the
            // tables: they get the very widget the binding works on.
            const QString name = b->control->objectName();
            // The control is the form's own, found under its name.
            QCOMPARE(d.findChild<QWidget*>(name), b->control);
            const QString kind = b->kind;
            bool rightType = false;
            // Null for a combo box, even an editable one, because the line edit sits inside it.
            // That is why the text kind needs a second cast while the kinds below accept a plain
            // edit only.
            auto* plainEdit = qobject_cast<QLineEdit*>(b->control);
            if (kind == u"text") {
                auto* combo = qobject_cast<QComboBox*>(b->control);
                rightType = plainEdit || (combo && combo->isEditable());
            } else if (kind == u"number-text" || kind == u"folder" || kind == u"page-split") {
                // An input mask would put its blanks and separators into the text, which these
                // three kinds read as a number or a path.
                rightType = plainEdit && plainEdit->inputMask().isEmpty();
            } else if (kind == u"integer") {
                rightType = qobject_cast<QSpinBox*>(b->control);
            } else if (kind == u"boolean" || kind == u"flag" || kind == u"derived") {
                rightType = qobject_cast<QCheckBox*>(b->control);
            } else if (kind == u"word") {
                auto* group = qobject_cast<QGroupBox*>(b->control);
                // A word binding has two states, so it fits a check box or a group with exactly
                // two radio buttons.
                rightType = qobject_cast<QCheckBox*>(b->control) || (group && binding::radioItems(group).size() == 2);
            } else if (kind == u"list-index") {
                auto* combo = qobject_cast<QComboBox*>(b->control);
                rightType = combo && !combo->isEditable();
            } else if (kind == u"grid-cell") {
                rightType = qobject_cast<QTableWidget*>(b->control);
            } else if (kind == u"text-file") {
                rightType = qobject_cast<QPlainTextEdit*>(b->control);
            }
            // A kind that none of the branches knows leaves rightType false and fails here, so a
            // new kind has to be given its branch above before its bindings pass.
            QVERIFY2(rightType, qPrintable(name + u' ' + kind));
            // A binding in the load walk must have a load function and one in the save walk a save
            // function. The other may be missing: Standard, for one, has different keys in the two
            // walks.
            QVERIFY2(les ? bool(b->load) : bool(b->save), qPrintable(name));
            // Written in the form of the tables. An empty key leaves two blanks side by side, just
            // as in the rows "StandardSkriver  derived" and "Memo  text-file".
            walked << name + u' ' + b->key + u' ' + kind;
            if (b->key.isEmpty()) {
                QVERIFY2(kind == u"derived" || kind == u"text-file", qPrintable(name));
                if (kind == u"text-file")
                    memos.push_back(b->control);
                // Bindings without a key are left out of the check for repeated keys, since the
                // empty key would otherwise count as repeated at the second one.
                continue;
            }
            // No key bound twice by mistake.
            QVERIFY2(keys.insert(b->key).second, qPrintable(b->key));
        }
        // Each walk binds the controls, keys and kinds it always has, in its order.
        QCOMPARE(walked, les ? kLoadWalk : kSaveWalk);
        // The text files: all in the Tekster group, FIRMA.TXP saved before FIRMA.TXV.
        const std::vector<QWidget*> files = les
            ? std::vector<QWidget*>{d.tekster()->ui->Memo, d.tekster()->ui->SdtTekst, d.tekster()->ui->StdTekst2,
                                    d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst}
            : std::vector<QWidget*>{d.tekster()->ui->Memo, d.tekster()->ui->StdTekst2, d.tekster()->ui->SdtTekst,
                                    d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst};
        QCOMPARE(memos, files);
    }
    // The standard-printer boxes are loaded after their list's index.
    const binding::Group& utskrift = d.loadWalk();
    // Gives the position of a control's first binding in the load walk, or -1 when it has none.
    // The checks below therefore also ask for a position of at least 0; without that, a list
    // missing from the walk would count as coming before its box.
    auto at = [&](QWidget* control) {
        for (size_t i = 0; i < utskrift.size(); ++i)
            if (utskrift[i].control == control)
                return int(i);
        return -1;
    };
    QVERIFY(at(d.utskrift()->ui->Skriver) >= 0
            && at(d.utskrift()->ui->Skriver) < at(d.utskrift()->ui->StandardSkriver));
    QVERIFY(at(d.utskrift()->ui->BrevSkriver) >= 0
            && at(d.utskrift()->ui->BrevSkriver) < at(d.utskrift()->ui->StandardBrev));
}

void TestTimesetu::emptyFileLoads()
{
    World w;
    TOppsettDialog d;
    d.show();
    // Works through the keyed load bindings with no value stored for them and compares each
    // control with the default of its kind. A grid cell falls through all the branches and keeps
    // the null text, which compares equal to an empty one.
    for (const Walked& e : keyed(kLoadWalk)) {
        QWidget* control = d.findChild<QWidget*>(e.control);
        QString expected;
        if (e.kind == u"text")
            expected = qobject_cast<QLineEdit*>(control) && !qobject_cast<QLineEdit*>(control)->inputMask().isEmpty()
                ? QStringLiteral("__:__")
                : QString();
        else if (e.kind == u"integer" || e.kind == u"number-text" || e.kind == u"list-index" || e.kind == u"boolean"
                 || e.kind == u"flag")
            expected = QStringLiteral("0");
        else if (e.kind == u"word")
            // Only LagreNyPost tests its off-word, so a missing key checks it.
            expected = qobject_cast<QGroupBox*>(control) ? QStringLiteral("Kroner")
                : e.key == u"LagreNyPost"                ? QStringLiteral("1")
                                                         : QStringLiteral("0");
        else if (e.kind == u"folder")
            expected = w.fx.maker() + QString(e.key).remove(QStringLiteral("_folder")).replace(u'\\', u'/') + u'/';
        else if (e.kind == u"page-split")
            expected = w.fx.maker() + QStringLiteral("intranett/");
        // shown() gives one text for whatever the control is: "0" or "1" for a check box, the
        // position for a printer list, the caption of the chosen button for the radio group. The
        // expected values above are written in that form.
        QString actual = shown(control);
        // All 25 grid rows share one widget, so the cell is read by its row number, taken from the
        // key: Varer_databaseTekst_12 gives row 12.
        if (e.kind == u"grid-cell")
            actual = cellText(d.databaser()->ui->Grid,
                              e.key.mid(QStringLiteral("Varer_databaseTekst_").size()).toInt());
        QVERIFY2(actual == expected, qPrintable(e.control + QStringLiteral(": ") + actual));
    }
    // A missing printer key loads as position 0, the first printer, and not as -1, so the boxes
    // for the standard printer stay unchecked.
    QVERIFY(!d.utskrift()->ui->StandardSkriver->isChecked());
    QVERIFY(!d.utskrift()->ui->StandardBrev->isChecked());
    QCOMPARE(d.utskrift()->ui->Skriver->count(), 3);
    QVERIFY(!d.system()->ui->cHosts->isChecked());
    for (QPlainTextEdit* memo :
         {static_cast<QPlainTextEdit*>(d.tekster()->ui->Memo), static_cast<QPlainTextEdit*>(d.tekster()->ui->SdtTekst),
          static_cast<QPlainTextEdit*>(d.tekster()->ui->StdTekst2),
          static_cast<QPlainTextEdit*>(d.tekster()->ui->Bransjetekst),
          static_cast<QPlainTextEdit*>(d.tekster()->ui->Leveringstekst)})
        QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(cellText(d.databaser()->ui->Grid, 25), QString());
    QVERIFY(w.fx.messages.isEmpty());

    // The folders of the folder fields now exist, and their keys are on disk,
    // in the order the load resolved them.
    const QStringList folderKeys{
        "intranett_folder",  "export\\html_folder", "export\\html\\varer_folder", "backup_folder",
        "data\\docs_folder", "data\\kunder_folder", "data\\leverandorer_folder",  "sync_folder",
        "data_folder"};
    // The key of the intranet page's folder stands first although its control is no folder
    // binding: the page-split binding resolves a folder too, and it comes before the folder fields
    // in the load walk. The order is thus a result of the walk, and moving a binding there changes
    // it here.
    QCOMPARE(w.keysOnDisk(QStringLiteral("FOLDERS")), folderKeys);
    for (const QString& key : folderKeys) {
        const QString folder = w.readOnDisk(QStringLiteral("FOLDERS"), key);
        // The default folder follows from the key: "export\html\varer_folder" loses "_folder", its
        // backslashes become slashes, and with a slash at the end it is export/html/varer/ under
        // the maker folder.
        QCOMPARE(folder, w.fx.maker() + QString(key).remove(QStringLiteral("_folder")).replace(u'\\', u'/') + u'/');
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    }
}

void TestTimesetu::firstSaveWritesEveryKey()
{
    // The braces matter: with round brackets this line would declare a function named w. The empty
    // byte array gives a settings file without any content, so the order of the keys on disk comes
    // from the save alone.
    World w{QByteArray()};
    TOppsettDialog d;
    d.show();
    // "Bruk" saves and leaves the dialog open. "O&k" would also bring up the closing question
    // here, as no start time is entered.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QVERIFY(w.fx.messages.isEmpty());
    // Folder keys are left out because they stand in section FOLDERS and are written when the
    // folders are resolved at load. eDokument still counts once, through its second binding to
    // MineDokumenter.
    QStringList expected;
    for (const Walked& e : keyed(kSaveWalk))
        if (e.kind != u"folder")
            expected << e.key;
    // Every key, in section STANDARD, in the order of the save.
    QCOMPARE(w.keysOnDisk(), expected);
    QCOMPARE(w.onDisk("Firma_Navn"), QString(""));
    // An empty time field is not saved as an empty value: each empty place of the mask is written
    // as a blank, which leaves "  :  ". The closing question treats that form as no start time, as
    // the row "blank time asks" shows.
    QCOMPARE(w.onDisk("Arbeid_ArbeidstidStart"), QStringLiteral("  :  "));
    QVERIFY(Fixture::readFile(w.ini).contains("\r\n[STANDARD]\r\nConfigServer=\r\n"));
    // The file is in code page 1252, where ø is the single byte f8; in UTF-8 it would be two bytes
    // and the search would fail. The hexadecimal escape ends before the n, which is no hexadecimal
    // digit.
    QVERIFY(Fixture::readFile(w.ini).contains("\r\nArbeid_Sykel\xf8nnskonto=\r\n"));
    // Each word binding writes its word: LagreNyPost was checked, the others not.
    QCOMPARE(w.onDisk("LagreNyPost"), QStringLiteral("Ja"));
    QCOMPARE(w.onDisk("Bekreft_Slett"), QStringLiteral("Nei"));
    QCOMPARE(w.onDisk("MailAtFax"), QStringLiteral("Nei"));
    // The five text files exist, empty.
    for (const QString& file : {hs_reg::ProgramTextPath(), w.fx.path("work/FIRMA.TXV"), w.fx.path("work/FIRMA.TXP"),
                                w.fx.path("work/FIRMA.TXB"), w.fx.path("work/FIRMA.TXL")}) {
        // The save writes the text files even when there is nothing in them, so they exist
        // afterwards with a size of 0. The first path is the program text, the other four lie
        // beside the settings file in the work folder.
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QCOMPARE(QFileInfo(file).size(), 0);
    }
}

// clang-format off
void TestTimesetu::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");     // null: the key is missing
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");      // null: nothing typed before the save
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("saved");
    // Both names stand for the null text, one for the stored column and one for the typed one. A
    // literal "" is empty but not null, so a row with "" types an empty text and one with none
    // types nothing.
    const QString missing;
    const QString none;
    // The printers come last because nearly all rows use the three names of kPrinters; the rows
    // about a machine without printers pass an empty list instead.
    auto row = [&](const char* name, const char* key, const QString& stored, const char* control, const QString& typed,
                   const QString& shownAs, const QString& saved, const QStringList& printers = kPrinters) {
        QTest::newRow(name) << QString::fromUtf8(key) << stored << printers << QString::fromUtf8(control) << typed
                            << shownAs << saved;
    };
    const QString long300(300, u'x');
    const QString long255(255, u'x');

    // Text bindings: stored as typed, cut to 255 characters both ways.
    row("text", "Firma_Navn", "Dravelund AS", "bNavn", none, "Dravelund AS", "Dravelund AS");
    // The save walk writes its keys whether or not they were in the file, so a missing text key
    // comes back as an empty one.
    row("text missing saves an empty key", "Firma_Navn", missing, "bNavn", none, "", "");
    row("text in code page 1252", "Firma_PostSted", "Førde", "bPostSted", none, "Førde", "Førde");
    // The cut happens at load already: the field shows 255 characters and the next save shortens
    // the value in the file, even if the user changes nothing.
    row("text of 300 loads 255", "Firma_Navn", long300, "bNavn", none, long255, long255);
    row("typed text of 300 saves 255", "Firma_Navn", missing, "bNavn", long300, "", long255);
    row("user name into initialer", "Brukernavn", "KH", "eBruker", none, "KH", "KH");
    row("full name into navn", "FulltNavn", "Kari Haugland", "eInitialer", none, "Kari Haugland", "Kari Haugland");
    row("sick-pay account in the ninth hour account", "Arbeid_Sykelønnskonto", "5090", "Timekonto9", none, "5090", "5090");
    row("rate as typed", "Arbeid_Timepris", "450,50", "ato", none, "450,50", "450,50");
    row("second tax rate", "Satser_MVA12", "15", "mva2", none, "15", "15");
    row("terms of payment item", "FakturaDager", "14 dager", "FakturaDager", none, "14 dager", "14 dager");
    row("terms of payment not an item", "FakturaDager", "21 dager netto", "FakturaDager", none, "21 dager netto", "21 dager netto");
    row("terms of payment typed", "FakturaDager", "14 dager", "FakturaDager", "45 dager", "14 dager", "45 dager");
    row("header font not an item", "Skriver_HeaderFont", "Tahoma", "FontHeader", none, "Tahoma", "Tahoma");
    row("logo adjustment keeps letters", "Skriver_Logojustering", "3", "LogoJust", "abc", "3", "abc");

    // Time fields.
    row("time missing", "Arbeid_ArbeidstidStart", missing, "ArbeidStart", none, "__:__", "  :  ");
    row("time blank", "Arbeid_ArbeidstidStart", "  :  ", "ArbeidStart", none, "__:__", "  :  ");
    row("time", "Arbeid_ArbeidstidSlutt", "15:30", "ArbeidSlutt", none, "15:30", "15:30");
    // Loading and saving alone change this value: "7:30" is shown as "_7:30", and the empty place
    // goes back as a blank, giving " 7:30". Code that reads the key has to accept both forms.
    row("time with one-digit hour", "Arbeid_PauseTid1", "7:30", "Pausetid1", none, "_7:30", " 7:30");
    // Only the digits are typed. The colon belongs to the mask, and the cursor steps over it after
    // "11".
    row("time typed", "Arbeid_PauseTid3", missing, "PauseTid3", "1145", "__:__", "11:45");

    // Integer bindings: brought into the spin edit's range.
    row("break length letters", "Arbeid_PauseLengd1", "abc", "PauseLengd1", none, "0", "0");
    row("break length missing", "Arbeid_PauseLengd1", missing, "PauseLengd1", none, "0", "0");
    // The value is brought into range at load, so the save writes 60 over the stored 75.
    row("break length 75", "Arbeid_PauseLengd1", "75", "PauseLengd1", none, "60", "60");
    row("break length 17", "Arbeid_PauseLengd2", "17", "PauseLengd2", none, "17", "17");
    row("break length negative", "Arbeid_PauseLengd4", "-5", "PauseLengd4", none, "0", "0");
    row("supplement 150", "Arbeid_Bortetillegg", "150", "SpinEditBorte", none, "100", "100");
    row("supplement 40", "Arbeid_Bortetillegg", "40", "SpinEditBorte", none, "40", "40");

    // The supplement's unit: a word binding testing "JA".
    row("unit JA", "Arbeid_BorteProsent", "JA", "RadioGroupBorte", none, "Prosent", "JA");
    row("unit ja", "Arbeid_BorteProsent", "ja", "RadioGroupBorte", none, "Kroner", "NEI");
    row("unit Ja", "Arbeid_BorteProsent", "Ja", "RadioGroupBorte", none, "Kroner", "NEI");
    row("unit NEI", "Arbeid_BorteProsent", "NEI", "RadioGroupBorte", none, "Kroner", "NEI");
    row("unit quoted", "Arbeid_BorteProsent", "\"JA\"", "RadioGroupBorte", none, "Kroner", "NEI");
    row("unit missing", "Arbeid_BorteProsent", missing, "RadioGroupBorte", none, "Kroner", "NEI");

    // Flag bindings: only 1 checks; saved 1 or 0.
    row("flag 2", "Skriver_Fortrykt", "2", "Fortrykt", none, "0", "0");
    row("flag 1", "Skriver_Fortrykt", "1", "Fortrykt", none, "1", "1");
    row("flag letters", "Skriver_Fortrykt", "ja", "Fortrykt", none, "0", "0");
    row("flag missing", "Skriver_Fortrykt", missing, "Fortrykt", none, "0", "0");
    row("direct printing", "Skriver_VisDialog", "1", "VisSkriver", none, "1", "1");
    row("letter landscape 2", "Skriver_OrienteringBrev", "2", "OrienteringBrev", none, "0", "0");
    row("letter pre-printed", "Skriver_FortryktHeader", "1", "FortryktBrev", none, "1", "1");
    row("ask for fee", "SpørEtterGebyr", "1", "SporGebyr", none, "1", "1");
    row("rounding", "KroneAvrunding", "1", "Kravrunding", none, "1", "1");

    // The boolean binding: any number but 0 checks; saved 1 or 0.
    row("landscape 2", "RotatedView", "2", "Orientering", none, "1", "1");
    row("landscape -1", "RotatedView", "-1", "Orientering", none, "1", "1");
    row("landscape 0", "RotatedView", "0", "Orientering", none, "0", "0");
    row("landscape letters", "RotatedView", "abc", "Orientering", none, "0", "0");
    row("landscape missing", "RotatedView", missing, "Orientering", none, "0", "0");

    // Number-text bindings: "0" for a missing key, the fallback for a text that is no number.
    row("margin missing", "Skriver_ToppMarg", missing, "topp", none, "0", "0");
    row("margin", "Skriver_BunnMarg", "15", "bunn", none, "15", "15");
    // The two fallbacks are not the same. Stored letters load as 0, while letters typed into a
    // margin are saved as 25, as the next row shows. The fallback when saving belongs to the
    // binding: 25 for the margins, -4 for Girojustering and 0 for the seconds of AutoSec.
    row("margin stored letters", "Skriver_VenstreMarg", "abc", "venstre", none, "0", "0");
    row("margin typed letters", "Skriver_VenstreMarg", "10", "venstre", "abc", "10", "25");
    row("margin typed empty", "Skriver_HoyreMarg", "10", "hoyre", "", "10", "25");
    row("margin typed", "Skriver_HoyreMarg", "10", "hoyre", "12", "10", "12");
    row("giro missing", "Girojustering", missing, "Giro", none, "0", "0");
    row("giro", "Girojustering", "-6", "Giro", none, "-6", "-6");
    row("giro typed letters", "Girojustering", "-6", "Giro", "abc", "-6", "-4");

    // Printer lists: positions in the installed-printer list.
    row("printer missing", "Skriver_Index", missing, "Skriver", none, "0", "0");
    row("printer missing, standard box", "Skriver_Index", missing, "StandardSkriver", none, "0", "0");
    row("printer 2", "Skriver_Index", "2", "Skriver", none, "2", "2");
    // With three printers the valid positions are 0 to 2. Position 3 leaves the list without a
    // selection, the box for the standard printer is checked from that, and the save writes -1
    // over the 3.
    row("printer past the end", "Skriver_Index", "3", "Skriver", none, "-1", "-1");
    row("printer past the end, standard box", "Skriver_Index", "3", "StandardSkriver", none, "1", "-1");
    row("printer -1, standard box", "Skriver_Index", "-1", "StandardSkriver", none, "1", "-1");
    // Letters are read as the number 0, so this selects the first printer; it does not leave the
    // list empty as a position out of range does.
    row("printer letters", "Skriver_Index", "abc", "Skriver", none, "0", "0");
    row("letter printer 1", "Skriver_IndexBrev", "1", "BrevSkriver", none, "1", "1");
    row("letter printer 5, standard box", "Skriver_IndexBrev", "5", "StandardBrev", none, "1", "-1");
    // With no printers even position 0 is out of range. The save writes -1, so the earlier choice
    // is not kept for a time when printers are there again.
    row("no printers", "Skriver_Index", "0", "Skriver", none, "-1", "-1", {});
    row("no printers, standard box", "Skriver_Index", "0", "StandardSkriver", none, "1", "-1", {});
    row("no printers, letter printer", "Skriver_IndexBrev", missing, "StandardBrev", none, "1", "-1", {});

    // Databaser, Diverse and System.
    row("config server", "ConfigServer", "ftp.firma.no", "eConfigServer", none, "ftp.firma.no", "ftp.firma.no");
    row("config password stored as typed", "ConfigPassord", "hemmelig", "eConfigPassord", "nytt ord", "hemmelig", "nytt ord");
    row("user settings 2", "ConfigBruker", "2", "eConfigBruker", none, "1", "1");
    row("user settings letters", "ConfigBruker", "ja", "eConfigBruker", none, "0", "0");
    row("internet page", "HTML_HomePage", "http://www.firma.no/", "internett", none, "http://www.firma.no/", "http://www.firma.no/");
    row("confirm delete Ja", "Bekreft_Slett", "Ja", "SlettPost", none, "1", "Ja");
    row("confirm delete ja", "Bekreft_Slett", "ja", "SlettPost", none, "0", "Nei");
    row("confirm delete JA", "Bekreft_Slett", "JA", "SlettPost", none, "0", "Nei");
    row("confirm delete missing", "Bekreft_Slett", missing, "SlettPost", none, "0", "Nei");
    row("mail to fax Ja", "MailAtFax", "Ja", "MtoF", none, "1", "Ja");
    row("mail to fax ja", "MailAtFax", "ja", "MtoF", none, "0", "Nei");
    // LagreNyPost tests its off-word, so only the exact "Nei" unchecks it. The rows after this one
    // show "nei", "NEI", "0" and a missing key all checked and saved as "Ja", the reverse of
    // SlettPost and MtoF, where such values are off.
    row("reserve Nei", "LagreNyPost", "Nei", "LagreNyPost", none, "0", "Nei");
    row("reserve nei", "LagreNyPost", "nei", "LagreNyPost", none, "1", "Ja");
    row("reserve NEI", "LagreNyPost", "NEI", "LagreNyPost", none, "1", "Ja");
    row("reserve 0", "LagreNyPost", "0", "LagreNyPost", none, "1", "Ja");
    row("reserve missing", "LagreNyPost", missing, "LagreNyPost", none, "1", "Ja");
    row("database folder", "Database_Dokument_Mappe", "/srv/data/dok", "Dedit", none, "/srv/data/dok", "/srv/data/dok");
    row("database open 2", "Database_Varer_Åpnes", "2", "vop", none, "0", "0");
    row("database open 1", "Database_Regnskap_Åpnes", "1", "rop", none, "1", "1");
    row("database exclusive", "Database_Personal_Eksklusiv", "1", "ae", none, "1", "1");
    row("database read-only", "Database_Utstyr_Skrivebeskyttet", "1", "usk", none, "1", "1");
    row("auto close", "DataBase_AutoLukk", "1", "AutoClose", none, "1", "1");
    row("auto close 2", "DataBase_AutoLukk", "2", "AutoClose", none, "0", "0");
    row("auto seconds", "DataBase_AutoTimerSekund", "30", "AutoSec", none, "30", "30");
    row("auto seconds stored letters", "DataBase_AutoTimerSekund", "abc", "AutoSec", none, "0", "0");
    row("auto seconds typed letters", "DataBase_AutoTimerSekund", "30", "AutoSec", "ti", "30", "0");
    row("field caption", "FirmaDef2", "Leverandør", "Edit2", none, "Leverandør", "Leverandør");
    row("word processor", "Tekstbehandling", "/usr/bin/lowriter", "Tekstbehandler", none, "/usr/bin/lowriter", "/usr/bin/lowriter");
    row("spreadsheet typed", "Regneark", missing, "RegneArk", "/usr/bin/localc", "", "/usr/bin/localc");
    row("PDF folder as typed", "PDF-mappe", missing, "PDFmappe", "/srv/pdf", "", "/srv/pdf");
    // This path is bound as plain text, so it is kept without a separator at the end; the paths of
    // the folder bindings end in one.
    row("PDF folder kept without separator", "PDF-mappe", "/srv/pdf", "PDFmappe", none, "/srv/pdf", "/srv/pdf");
    row("article switch 2", "BrukVaretillegg", "2", "VareTillegg", none, "0", "0");
    row("article switch 1", "BrukVaretillegg", "1", "VareTillegg", none, "1", "1");
    row("stretch pictures", "StrekkVareBilde", "1", "StrekkVareBilde", none, "1", "1");
    // For the grid the control column names the whole table, and the test finds the row from the
    // digits at the end of the key.
    row("article text first row", "Varer_databaseTekst_0", "Varer", "Grid", none, "Varer", "Varer");
    row("article text last bound row", "Varer_databaseTekst_24", "Lager 24", "Grid", none, "Lager 24", "Lager 24");
    row("article text typed", "Varer_databaseTekst_7", "Gammel", "Grid", "Ny tekst", "Gammel", "Ny tekst");
    row("article text of 300 loads 255", "Varer_databaseTekst_3", long300, "Grid", none, long255, long255);
    row("article text typed 300 saves 255", "Varer_databaseTekst_3", missing, "Grid", long300, "", long255);
}
// clang-format on

void TestTimesetu::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QStringList, printers);
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shownAs);
    QFETCH(QString, saved);
    // A null stored value leaves the key out of the file altogether, which is not the same as
    // storing an empty text after the equals sign.
    World w(settings(stored.isNull() ? QStringList() : QStringList{key + u'=' + stored}));
    // Replaces the list from init() before the dialog is shown, because the printer boxes are
    // filled when the settings are loaded. The list is captured by value, so the hook does not
    // depend on this function's variables.
    platform::SetPrinterListHook([printers] { return printers; });
    TOppsettDialog d;
    d.show();
    QWidget* widget = d.findChild<QWidget*>(control);
    QVERIFY(widget);
    if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
        // "Varer_databaseTekst_24" gives row 24: the prefix is cut off by its length and the rest
        // read as a number.
        const int row = key.mid(QStringLiteral("Varer_databaseTekst_").size()).toInt();
        QCOMPARE(cellText(grid, row), shownAs);
        if (!typed.isNull())
            typeIntoCell(grid, row, typed);
    } else {
        QCOMPARE(shown(widget), shownAs);
        if (!typed.isNull())
            typeInto(widget, typed);
    }
    // "Bruk" is used and not "O&k" because most rows store no start time, and closing would then
    // wait for an answer to the question. The value is read from disk afterwards, not from the
    // store in memory.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QVERIFY(w.fx.messages.isEmpty());
    QCOMPARE(w.onDisk(key), saved);
}

// clang-format off
void TestTimesetu::untouchedControlsGiveWay_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");     // at load; null: the key is missing
    QTest::addColumn<QString>("other");      // what another program writes after the load
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");      // null: the user leaves the control as it is
    QTest::addColumn<QString>("saved");      // on disk after "Bruk"
    QTest::addColumn<QString>("shownAs");    // what the control shows then
    const QString missing;
    const QString none;
    // The other program's value and the results are plain literals because every row has them;
    // only the stored and the typed value may be null.
    auto row = [](const char* name, const char* key, const QString& stored, const char* other, const char* control,
                  const QString& typed, const char* saved, const char* shownAs) {
        QTest::newRow(name) << QString::fromUtf8(key) << stored << QString::fromUtf8(other) << QString::fromUtf8(control)
                            << typed << QString::fromUtf8(saved) << QString::fromUtf8(shownAs);
    };
    // Each kind, untouched: what it would write differs from what it loaded
    // (a missing key, a stored form the kind does not keep), and the other
    // program's value stays, and shows.
    row("text, a key missing at load", "Avdeling1", missing, "Salg", "avdeling1", none, "Salg", "Salg");
    row("text, a value the save would keep", "Firma_PostAdresse", "Postboks 1", "Postboks 2", "bPostAdr", none,
        "Postboks 2", "Postboks 2");
    // Untouched, this field would write " 7:30", which differs from the "7:30" it was loaded from.
    // A difference between the stored form and the saved form must not be taken for an edit by the
    // user.
    row("time field", "Arbeid_PauseTid1", "7:30", "08:00", "Pausetid1", none, "08:00", "08:00");
    // The field shows 0 for "abc" and would write "0"; since nobody touched it, the 15 from the
    // other program stays.
    row("integer", "Arbeid_PauseLengd1", "abc", "15", "PauseLengd1", none, "15", "15");
    row("number-text", "Skriver_ToppMarg", missing, "30", "topp", none, "30", "30");
    // The box is checked from the 2 and would write 1 over the other program's 0. Untouched, it
    // ends up unchecked instead.
    row("boolean", "RotatedView", "2", "0", "Orientering", none, "0", "0");
    row("flag", "Skriver_Fortrykt", "2", "1", "Fortrykt", none, "1", "1");
    row("word, check box", "MailAtFax", "ja", "Ja", "MtoF", none, "Ja", "1");
    row("word, radio group", "Arbeid_BorteProsent", missing, "JA", "RadioGroupBorte", none, "JA", "Prosent");
    // Position 9 is past the three printers, so the list is empty after the load and would write
    // -1. The other program's 1 stays, and the second printer is then selected.
    row("list-index", "Skriver_Index", "9", "1", "Skriver", none, "1", "1");
    row("grid cell", "Varer_databaseTekst_3", missing, "Varer", "Grid", none, "Varer", "Varer");
    // Standard shows Net_Alias but saves to Database_SistBrukt. The other program's value in the
    // second key is kept by the first save, yet the field stays empty, because it shows only what
    // the first key holds.
    row("loaded from one key, saved to another", "Database_SistBrukt", missing, "Annen", "Standard", none, "Annen", "");
    // Touched: the user's value wins.
    row("text, typed", "Firma_Navn", "Gammel", "Annen", "bNavn", "Min", "Min", "Min");
    row("grid cell, typed", "Varer_databaseTekst_3", missing, "Varer", "Grid", "Mine", "Mine", "Mine");
}
// clang-format on

// The dialog writes every key, but an untouched control's write gives way to
// what another program wrote after the load, and shows it after the save.
void TestTimesetu::untouchedControlsGiveWay()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, other);
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, shownAs);
    // The start time is there so that the "O&k" at the end closes without the question, which
    // would wait for an answer.
    QStringList lines{QStringLiteral("Arbeid_ArbeidstidStart=07:30")};
    if (!stored.isNull())
        lines << key + u'=' + stored;
    World w(settings(lines));
    TOppsettDialog d;
    d.show();
    QWidget* widget = d.findChild<QWidget*>(control);
    QVERIFY(widget);
    auto* grid = qobject_cast<QTableWidget*>(widget);
    const int row = grid ? key.mid(QStringLiteral("Varer_databaseTekst_").size()).toInt() : -1;
    if (!typed.isNull()) {
        if (grid)
            typeIntoCell(grid, row, typed);
        else
            typeInto(widget, typed);
    }
    // Another program writes the file as it stands after the load.
    platform::MemIniFile disk;
    // The file is read again from disk instead of being built from the lines above, since loading
    // the dialog has added the folder keys to it. Only the one key is changed, as another program
    // would do.
    QCOMPARE(disk.load(w.ini), platform::MemIniFile::LoadResult::Loaded);
    disk.write(u"STANDARD", key, other);
    w.fx.writeFile(w.ini + QStringLiteral(".annen"), disk.content());
    // The new content is written to a file beside the old one and moved over it, so the settings
    // file is replaced in one step. The system's rename() is called because QFile::rename()
    // refuses a target that exists.
    QVERIFY(
        ::rename(QFile::encodeName(w.ini + QStringLiteral(".annen")).constData(), QFile::encodeName(w.ini).constData())
        == 0);

    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QVERIFY(w.fx.messages.isEmpty());
    QCOMPARE(w.onDisk(key), saved);
    QCOMPARE(grid ? cellText(grid, row) : shown(widget), shownAs);
    // The notice says when untouched fields took the file's values.
    QCOMPARE(d.LabelOppdatert->isVisible(), typed.isNull() && control != u"Standard");
    // The next save keeps it too; but a field loaded from one key writes what
    // it shows to the other (Standard shows Net_Alias), as every save does.
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    if (control != u"Standard")
        QCOMPARE(w.onDisk(key), saved);
}

// clang-format off
void TestTimesetu::changesOnDiskShowWhileOpen_data()
{
    QTest::addColumn<QString>("file");      // the file another program writes
    QTest::addColumn<QString>("how");       // "rename", "in place"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("control");   // an untouched control that shows it
    QTest::addColumn<QString>("shownAs");
    // These are the settings that changesOnDiskShowWhileOpen() starts with. Keep the two lists
    // alike: the rows change one value in this text, and any other difference would also count as
    // a change made by the other program.
    const QByteArray base = settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Gammel", "Firma_PostAdresse=Postboks 1",
                                      "Firma_PostSted=Bergen"});
    QTest::newRow("the settings file, by rename")
        << "TOVALDIR.INI" << "rename" << QByteArray(base).replace("Postboks 1", "Storgata 12") << "bPostAdr" << "Storgata 12";
    // "Postboks 2" is exactly as long as "Postboks 1", so the size of the file does not give the
    // change away.
    QTest::newRow("the settings file, in place, the same size")
        << "TOVALDIR.INI" << "in place" << QByteArray(base).replace("Postboks 1", "Postboks 2") << "bPostAdr" << "Postboks 2";
    QTest::newRow("the settings file, in place, another size")
        << "TOVALDIR.INI" << "in place" << QByteArray(base).replace("Postboks 1", "Pb 3") << "bPostAdr" << "Pb 3";
    QTest::newRow("a standard text file, by rename")
        << "FIRMA.TXB" << "rename" << QByteArray("Bygg\r\nElektro") << "Bransjetekst" << "Bygg\nElektro";
    // The path of the program text is known to hs_reg, not to this table, so the test puts the
    // real path in place of this marker.
    QTest::newRow("the program text file, in place")
        << "(program)" << "in place" << QByteArray("Hilsen") << "Memo" << "Hilsen";
    QTest::newRow("the last standard text file, in place")
        << "FIRMA.TXL" << "in place" << QByteArray("Post\r\nBud") << "Leveringstekst" << "Post\nBud";
}
// clang-format on

// While the dialog is open, what another program writes shows in the untouched
// controls within two seconds; what the user typed stays, and the notice says when.
void TestTimesetu::changesOnDiskShowWhileOpen()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QByteArray, content);
    QFETCH(QString, control);
    QFETCH(QString, shownAs);
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Gammel", "Firma_PostAdresse=Postboks 1",
                      "Firma_PostSted=Bergen"}));
    const QString folder = w.fx.path("work/");
    w.fx.writeFile(folder + QStringLiteral("FIRMA.TXB"), "Bygg");
    w.fx.writeFile(hs_reg::ProgramTextPath(), "Med vennlig hilsen");
    TOppsettDialog d;
    d.show();
    QVERIFY(!d.LabelOppdatert->isVisible());
    // An unsaved edit in another field than the one that changes on disk. It has to survive the
    // reload and be part of the save further down.
    typeInto(d.firma()->ui->bNavn, "Mitt navn");
    // A memo the user changes, other than the one the other program writes.
    QPlainTextEdit* mine = control == u"Leveringstekst" ? d.tekster()->ui->Bransjetekst
                                                        : d.tekster()->ui->Leveringstekst;
    const QString mineFile = folder
        + (mine == d.tekster()->ui->Leveringstekst ? QStringLiteral("FIRMA.TXL") : QStringLiteral("FIRMA.TXB"));
    // The row for FIRMA.TXL changes Leveringstekst on disk, so there the user's text goes into
    // Bransjetekst; in the other rows it is the other way round. The edited memo and the changed
    // file are thus not the same one.
    mine->setPlainText(QStringLiteral("min tekst"));
    // An untouched field whose value stays: its cursor stays where it was.
    d.firma()->ui->bPostSted->setCursorPosition(3);
    QWidget* widget = d.findChild<QWidget*>(control);
    QVERIFY(widget);

    const QString path = file == u"(program)" ? hs_reg::ProgramTextPath() : folder + file;
    if (how == u"rename") {
        w.fx.writeFile(path + QStringLiteral(".ny"), content);
        QVERIFY(
            ::rename(QFile::encodeName(path + QStringLiteral(".ny")).constData(), QFile::encodeName(path).constData())
            == 0);
    } else {
        // Opened for reading and writing, the file keeps its content until it is written over, and
        // resize() then cuts off what is left of a longer old text. Opened for writing only, it
        // would first be emptied, and the watch could see it in that state.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(content), content.size());
        QVERIFY(f.resize(content.size()));
    }
    // The check is repeated while events are handled, for up to 2000 ms, because the change
    // arrives through the file watch and not through a call.
    QTRY_COMPARE_WITH_TIMEOUT(shown(widget), shownAs, 2000);
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Mitt navn"));
    QCOMPARE(mine->toPlainText(), QStringLiteral("min tekst"));
    // Setting the text of a line edit moves its cursor to the end, which would be 6 for "Bergen".
    // A cursor still at 3 shows that the reload left alone a field whose value had not changed.
    QCOMPARE(d.firma()->ui->bPostSted->cursorPosition(), 3);
    QVERIFY(d.LabelOppdatert->isVisible());
    QVERIFY2(QRegularExpression(QStringLiteral("^Oppdatert fra filen kl\\. \\d\\d:\\d\\d$"))
                 .match(d.LabelOppdatert->text())
                 .hasMatch(),
             qPrintable(d.LabelOppdatert->text()));
    // The accessible name follows the text, so that a screen reader gives the same time as the one
    // on the screen.
    QCOMPARE(d.LabelOppdatert->accessibleName(), d.LabelOppdatert->text());
    QVERIFY(w.fx.messages.isEmpty());

    // The save keeps what the other program wrote and what the user typed.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Firma_Navn"), QStringLiteral("Mitt navn"));
    // The settings file is checked by its key, since the save also writes many others. A text file
    // has to come back byte for byte, with its line ends as the other program wrote them.
    if (file == u"TOVALDIR.INI")
        QCOMPARE(w.onDisk("Firma_PostAdresse"), shownAs);
    else
        QCOMPARE(Fixture::readFile(path), content);
    QCOMPARE(Fixture::readFile(mineFile), QByteArray("min tekst"));

    // A reload never asks anything: not even for a program text file that
    // can no longer be read.
    QVERIFY(QFile::remove(hs_reg::ProgramTextPath()));
    // A folder with the file's name exists but cannot be read as a file, so loading the program
    // text fails while the rest of the reload has to go on.
    QVERIFY(QDir().mkdir(hs_reg::ProgramTextPath()));
    w.fx.writeFile(w.ini, Fixture::readFile(w.ini).replace("Mitt navn", "Nytt navn"));
    // Called directly, without waiting for the watch. The name field was saved just before, so it
    // no longer counts as edited by the user and takes "Nytt navn" from the file.
    d.filesChangedOnDisk();
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Nytt navn"));
    QVERIFY(w.fx.messages.isEmpty());
}

// A change on disk while a question is open waits for the answer, then shows.
void TestTimesetu::aChangeUnderAQuestionShowsOnceItIsAnswered()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_PostAdresse=Postboks 1"}));
    TOppsettDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    int signalled = 0;
    int answered = 0;
    // Connected after the dialog's own handler: the question is answered once
    // the dialog has been told of the change while it was open.
    connect(&d.fileWatch(), &platform::FileWatch::changed, &d, [&] {
        ++signalled;
        // Only the first question is answered. A later signal, after the question is gone, is
        // still counted but finds no question to answer.
        if (auto* q = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget()); q && answered == 0) {
            ++answered;
            q->NeiKnapp->click();
        }
    });
    bool asked = false;
    // The order is made by two timers. The first queues the second and then opens the question,
    // which runs an event loop of its own; the second fires inside that loop, so the file is
    // replaced while the question is up.
    QTimer::singleShot(0, &d, [&] {
        QTimer::singleShot(0, &d, [&] {
            w.fx.writeFile(w.ini + QStringLiteral(".ny"),
                           Fixture::readFile(w.ini).replace("Postboks 1", "Storgata 12"));
            QVERIFY(::rename(QFile::encodeName(w.ini + QStringLiteral(".ny")).constData(),
                             QFile::encodeName(w.ini).constData())
                    == 0);
        });
        asked = true;
        JaNei::SporJaNei(QStringLiteral("Et spørsmål ?"), true);
    });
    // The loop of the question runs inside the call made from the first timer, so these waits come
    // back only after the question is closed.
    QTRY_VERIFY(asked);
    QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 5000);
    // Checked straight after the answer: the change has been signalled but not shown, since the
    // dialog puts the reload off while a question is open.
    QCOMPARE(d.firma()->ui->bPostAdr->text(), QStringLiteral("Postboks 1"));
    QTRY_COMPARE_WITH_TIMEOUT(d.firma()->ui->bPostAdr->text(), QStringLiteral("Storgata 12"), 5000);
    // One signal came while the question was open and went without effect. The reload needs at
    // least one more after the answer, so a watch that told of a change only once would leave the
    // old value on the screen.
    QVERIFY(signalled >= 2);
}

// A save of the store outside the dialog ("Send til server" saves before it
// sends) may take in another program's values: the dialog's next save first
// brings its untouched controls up to them, so it does not write them back.
void TestTimesetu::aSaveElsewhereIsCaughtUpWith()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_PostAdresse=Postboks 1"}));
    TOppsettDialog d;
    d.show();
    w.fx.writeFile(w.ini + QStringLiteral(".annen"), Fixture::readFile(w.ini).replace("Postboks 1", "Storgata 12"));
    QVERIFY(
        ::rename(QFile::encodeName(w.ini + QStringLiteral(".annen")).constData(), QFile::encodeName(w.ini).constData())
        == 0);
    // The store is saved behind the dialog's back and takes in "Storgata 12" from the file, as the
    // next line shows. The dialog has not loaded it and still holds "Postboks 1", which a plain
    // save would write back.
    hs_reg::SaveIniFile();
    QCOMPARE(hs_reg::ReadIniString("Firma_PostAdresse"), QStringLiteral("Storgata 12"));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Firma_PostAdresse"), QStringLiteral("Storgata 12"));
    QCOMPARE(d.firma()->ui->bPostAdr->text(), QStringLiteral("Storgata 12"));
    QVERIFY(w.fx.messages.isEmpty());
}

void TestTimesetu::textFieldsTakeOnlyCodePage1252()
{
    World w;
    TOppsettDialog d;
    d.show();
    int fields = 0;
    for (const binding::Binding* b : allBindings(d, true)) {
        QLineEdit* edit = lineEditOf(b->control);
        // Check boxes, lists and the like have no line edit, and the time fields with their mask
        // accept digits only, so both are passed over and not counted.
        if (!edit || !edit->inputMask().isEmpty())
            continue;
        ++fields;
        // Ø, € and æ have a place in code page 1252 and the check mark has none. Only that one
        // character is dropped; the rest of the typed text is kept and not refused as a whole.
        typeInto(b->control, QStringLiteral("Ø€✓æ"));
        QVERIFY2(edit->text() == QStringLiteral("Ø€æ"),
                 qPrintable(b->control->objectName() + QStringLiteral(": ") + edit->text()));
    }
    // Guards against a loop that passes by skipping fields. A new binding with an unmasked line
    // edit, an editable combo box among them, has to raise this number.
    QCOMPARE(fields, 97); // every text, number-text and folder field of the eleven tabs
}

void TestTimesetu::hentReloadsFromMemory()
{
    World w(settings({"Firma_Navn=Dravelund AS", "Arbeid_PauseLengd1=15"}));
    TOppsettDialog d;
    d.show();
    typeInto(d.firma()->ui->bNavn, "Endret");
    d.arbeid()->ui->PauseLengd1->setValue(30);
    // The file changes on disk behind the program's back: Hent does not read it.
    w.fx.writeFile(w.ini, settings({"Firma_Navn=Fra disk"}));
    // "Hent" fills the controls from the store in memory, so the typed name and the changed break
    // length are both dropped, and "Fra disk" does not show.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Dravelund AS"));
    QCOMPARE(d.arbeid()->ui->PauseLengd1->value(), 15);
    // After a save the store holds what was saved.
    typeInto(d.firma()->ui->bNavn, "Lagret");
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    typeInto(d.firma()->ui->bNavn, "Ulagret");
    // The second "Hent" gives "Lagret" and not the name loaded at first, because "Bruk" has put
    // the new value in the store as well as in the file.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Lagret"));
    QVERIFY(w.fx.messages.isEmpty());
}

void TestTimesetu::brukThenAvbrytKeepsTheSavedValues()
{
    // With a start time stored, "Avbryt" closes without a question. Without one, the click would
    // wait for an answer that nobody gives.
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Gammel"}));
    TOppsettDialog d;
    // The timer is tied to this object, so the call is dropped if the test ends before it fires;
    // the lambda uses local variables of the test.
    QObject guard;
    // exec() returns only when the dialog closes, so the clicks are queued beforehand and run in
    // its event loop.
    QTimer::singleShot(0, &guard, [&] {
        typeInto(d.firma()->ui->bNavn, "Bruk");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        typeInto(d.firma()->ui->bNavn, "Avbryt");
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        // Makes sure that exec() returns even when "Avbryt" did not close the dialog; the test
        // then fails on its checks and does not hang.
        if (d.isVisible())
            d.done(QDialog::Rejected);
    });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QCOMPARE(w.onDisk("Firma_Navn"), QStringLiteral("Bruk"));
    QCOMPARE(hs_reg::ReadIniString("Firma_Navn"), QStringLiteral("Bruk"));
}

// clang-format off
void TestTimesetu::failedSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder removed") << "folder removed";
    QTest::newRow("a folder where the file should be") << "folder in place";
}
// clang-format on

void TestTimesetu::failedSave()
{
    QFETCH(QString, fault);
    // The settings file gets a folder of its own, so that removing that folder takes away nothing
    // else the test needs.
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Gammel"}), QStringLiteral("etc/TOVALDIR.INI"));
    const QString folder = w.fx.path("etc");
    // Both faults stop the writing even for root, whom file permissions would not hold back:
    // either the folder to write into is gone, or a folder stands under the name of the file.
    auto breakIt = [&] {
        if (fault == u"folder removed") {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QVERIFY(QFile::remove(w.ini));
            QVERIFY(QDir().mkdir(w.ini));
        }
    };
    // Undoes only the obstacle. The settings file itself is not brought back, so what is on disk
    // in the end was written by the last "O&k" from memory.
    auto mendIt = [&] {
        if (fault == u"folder removed")
            QVERIFY(QDir().mkpath(folder));
        else
            QVERIFY(QDir().rmdir(w.ini));
    };

    TOppsettDialog d;
    QObject guard;
    bool openAfterBruk = false;
    bool openAfterOk = false;
    QStringList messagesAfterOk;
    QString inMemory;
    // The steps are: type, break, "Bruk", "O&k", mend, "O&k". The results of the failed saves are
    // copied into local variables before the mending, because the last save changes the state they
    // describe.
    QTimer::singleShot(0, &guard, [&] {
        typeInto(d.firma()->ui->bNavn, "Ny");
        breakIt();
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        openAfterBruk = d.isVisible();
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        openAfterOk = d.isVisible();
        messagesAfterOk = w.fx.messages;
        // The store already has the new value although nothing reached the disk. That is what lets
        // the later save succeed without anything being typed again.
        inMemory = hs_reg::ReadIniString("Firma_Navn");
        // Mended, the next "O&k" saves what stayed in memory and closes.
        mendIt();
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        if (d.isVisible())
            d.done(QDialog::Rejected);
    });
    // The last "O&k" ended the dialog. The fallback above would have given Rejected, so this also
    // proves that the mended save went through.
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterBruk);
    QVERIFY(openAfterOk);
    QCOMPARE(messagesAfterOk.size(), 2); // one box per failed save
    // Without its folder, the first file the save writes is the program text
    // file; with a folder in its place, the settings file.
    const QString failing = fault == u"folder removed" ? hs_reg::ProgramTextPath() : w.ini;
    for (const QString& message : messagesAfterOk) {
        QVERIFY2(message.startsWith(QStringLiteral("FEIL|Kan ikke lagre filen ") + failing + QStringLiteral(": ")),
                 qPrintable(message));
        // A message with no reason would be exactly as long as the fixed text plus the path. One
        // that is longer has something after the last colon, whatever the system's wording is.
        QVERIFY2(message.size() > QStringLiteral("FEIL|Kan ikke lagre filen : ").size() + failing.size(),
                 "no reason given");
    }
    QCOMPARE(inMemory, QStringLiteral("Ny"));
    // Still two messages, so the successful save after the mending added none.
    QCOMPARE(w.fx.messages.size(), 2);
    QCOMPARE(w.onDisk("Firma_Navn"), QStringLiteral("Ny"));
}

// clang-format off
void TestTimesetu::closing_data()
{
    QTest::addColumn<QString>("start");    // Arbeid_ArbeidstidStart as stored; null: missing
    QTest::addColumn<QString>("how");      // escape, avbryt, closebox, ok
    QTest::addColumn<QString>("answer");   // ja, nei, escape, closebox; empty when no question is expected
    QTest::addColumn<bool>("closes");
    const QString missing;
    // "Ja" means that the user wants to enter the working hours now, so the dialog stays open;
    // "Nei" lets it close. This holds for all the ways of closing it.
    QTest::newRow("Avbryt, Ja stays") << missing << "avbryt" << "ja" << false;
    QTest::newRow("Avbryt, Nei closes") << missing << "avbryt" << "nei" << true;
    QTest::newRow("Esc, Ja stays") << missing << "escape" << "ja" << false;
    QTest::newRow("Esc, Nei closes") << missing << "escape" << "nei" << true;
    QTest::newRow("close box, Ja stays") << missing << "closebox" << "ja" << false;
    QTest::newRow("close box, Nei closes") << missing << "closebox" << "nei" << true;
    // Esc in the question counts as "Nei" and lets the dialog close, while the question's own
    // close box, in the next row, leaves the dialog open.
    QTest::newRow("Avbryt, Esc in the question closes") << missing << "avbryt" << "escape" << true;
    QTest::newRow("Avbryt, the question's close box stays") << missing << "avbryt" << "closebox" << false;
    // The save comes before the question, so "O&k" has stored the values even when the answer
    // keeps the dialog open.
    QTest::newRow("Ok, Ja saves and stays") << missing << "ok" << "ja" << false;
    QTest::newRow("Ok, Nei saves and closes") << missing << "ok" << "nei" << true;
    QTest::newRow("blank time asks") << "  :  " << "avbryt" << "nei" << true;
    QTest::newRow("start time, Avbryt closes") << "07:30" << "avbryt" << "" << true;
    QTest::newRow("start time, Esc closes") << "07:30" << "escape" << "" << true;
    QTest::newRow("start time, close box closes") << "07:30" << "closebox" << "" << true;
    QTest::newRow("start time, Ok saves and closes") << "07:30" << "ok" << "" << true;
    // An hour without minutes is enough to count as a start time. Only a field with no digits,
    // missing or blank, brings up the question.
    QTest::newRow("hour only is a start time") << "7" << "avbryt" << "" << true;
}
// clang-format on

void TestTimesetu::closing()
{
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    World w(settings(start.isNull() ? QStringList{"Firma_Navn=Gammel"}
                                    : QStringList{"Firma_Navn=Gammel", "Arbeid_ArbeidstidStart=" + start}));
    TOppsettDialog d;
    QObject guard;
    int asked = 0;
    QString questionText;
    bool jaPreselected = false;
    bool closedAtOnce = false;
    int tabAfter = -1;
    QWidget* focusBefore = nullptr;
    QWidget* focusAfter = nullptr;
    bool closedAfterSecondOk = false;

    // Has to be called before the step that closes the dialog, since that step does not return
    // while the question is open. If no question comes, the timer finds none and asked stays 0,
    // which is what the rows with an empty answer expect.
    auto answerQuestion = [&] {
        QTimer::singleShot(0, &guard, [&] {
            auto* q = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget());
            if (!q)
                return;
            ++asked;
            questionText = q->Label1->text();
            // Read while the question is up, because a click on a button may itself have moved the
            // focus. The dialog remembers its own focus widget even when another window is active.
            focusBefore = d.focusWidget();
            // Without an active window the focus cannot be checked. The question is then closed,
            // so that the test fails on its checks and does not hang.
            if (!becomesActive(q)) {
                q->done(QDialog::Rejected);
                return;
            }
            jaPreselected = QApplication::focusWidget() == q->JaKnapp;
            if (answer == u"ja")
                QTest::mouseClick(q->JaKnapp, Qt::LeftButton);
            else if (answer == u"nei")
                QTest::mouseClick(q->NeiKnapp, Qt::LeftButton);
            else if (answer == u"escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                q->close();
            // Closes a question that the answer left open, so that control gets back to the dialog
            // in any case.
            if (q->isVisible())
                q->done(QDialog::Rejected);
        });
    };

    QTimer::singleShot(0, &guard, [&] {
        if (!becomesActive(&d)) {
            d.done(QDialog::Rejected);
            return;
        }
        // This edit tells later whether anything was saved: "Endret" on disk means a save took
        // place, "Gammel" that none did.
        typeInto(d.firma()->ui->bNavn, "Endret");
        // A tab other than the first and a field on it, so that a dialog that goes back to its
        // first page or loses the focus is noticed.
        d.PageControl1->setCurrentIndex(1);
        d.avdeling()->ui->avdeling3->setFocus();
        answerQuestion();
        if (how == u"escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == u"avbryt")
            QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        else if (how == u"closebox")
            d.close();
        else
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        // The step above has returned, so the question, if there was one, is answered. Whether the
        // dialog is still visible now is the result the closes column describes.
        closedAtOnce = !d.isVisible();
        if (closedAtOnce)
            return;
        // Kept open as it was: the same tab, the same focus as when the question came.
        tabAfter = d.PageControl1->currentIndex();
        focusAfter = d.focusWidget();
        // A start time entered, the next "O&k" closes without a question.
        typeInto(d.arbeid()->ui->ArbeidStart, "0800");
        // With 08:00 entered, closing asks nothing. No new answer is queued, so an unexpected
        // question here would wait for one.
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        closedAfterSecondOk = !d.isVisible();
        if (d.isVisible())
            d.done(QDialog::Rejected);
    });
    d.exec();

    const bool expectQuestion = !answer.isEmpty();
    // asked counts the questions found, and the rows allow one or none.
    QCOMPARE(asked, expectQuestion ? 1 : 0);
    if (expectQuestion) {
        QCOMPARE(questionText, kQuestion);
        QVERIFY(jaPreselected);
    }
    QCOMPARE(closedAtOnce, closes);
    if (!closes) {
        QCOMPARE(tabAfter, 1);
        QVERIFY(focusBefore != nullptr);
        QCOMPARE(focusAfter, focusBefore);
        QVERIFY(closedAfterSecondOk);
        QCOMPARE(w.onDisk("Arbeid_ArbeidstidStart"), QStringLiteral("08:00"));
    }
    // Only "O&k" saves.
    QCOMPARE(w.onDisk("Firma_Navn"), how == u"ok" || !closes ? QStringLiteral("Endret") : QStringLiteral("Gammel"));
    QVERIFY(w.fx.messages.isEmpty());
}

// clang-format off
void TestTimesetu::standardPrinterBox_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("list printer") << "Skriver" << "StandardSkriver" << "Skriver_Index";
    QTest::newRow("letter printer") << "BrevSkriver" << "StandardBrev" << "Skriver_IndexBrev";
}
// clang-format on

void TestTimesetu::standardPrinterBox()
{
    QFETCH(QString, list);
    QFETCH(QString, box);
    QFETCH(QString, key);
    // The stored position is 1, so at first the second printer is selected and the box unchecked.
    // Each change below starts from there.
    World w(settings({key + "=1"}));
    TOppsettDialog d;
    d.show();
    auto* printers = d.findChild<QComboBox*>(list);
    auto* standard = d.findChild<QCheckBox*>(box);
    QCOMPARE(printers->currentIndex(), 1);
    QVERIFY(!standard->isChecked());
    // Checking the box clears the list's selection.
    QTest::mouseClick(standard, Qt::LeftButton);
    QVERIFY(standard->isChecked());
    // No selection in the list is how "use the standard printer" is stored. The box has no key of
    // its own, so clearing the list is what makes the choice last.
    QCOMPARE(printers->currentIndex(), -1);
    // Choosing a printer leaves the box checked; the save takes the list.
    printers->setCurrentIndex(2);
    // For a moment the two disagree: the box is checked while a printer is selected. The save goes
    // by the list and writes 2; the box is put right at the next load.
    QVERIFY(standard->isChecked());
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk(key), QStringLiteral("2"));
    // Unchecking changes nothing.
    QTest::mouseClick(standard, Qt::LeftButton);
    QVERIFY(!standard->isChecked());
    QCOMPARE(printers->currentIndex(), 2);
    QTest::mouseClick(standard, Qt::LeftButton);
    // Checking the box once more clears the list again, and so -1 is saved.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk(key), QStringLiteral("-1"));
    // The next load shows the box from the list.
    printers->setCurrentIndex(0);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // The box was still checked from before. "Hent" works it out from the list, and position 0 is
    // a printer, so the box is unchecked.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(printers->currentIndex(), 0);
    QVERIFY(!standard->isChecked());
}

void TestTimesetu::headerFontPicker()
{
    World w(settings({"Skriver_HeaderFont=Arial"}));
    TOppsettDialog d;
    d.show();
    // What one call of the picker was given, kept so that it can be compared after the
    // double-click has returned.
    struct Opened {
        QString family;
        int pixels;
        platform::FontPickerOptions options;
    };
    QList<Opened> opened;
    // A family name chooses that font and an empty optional cancels. With no answers left the hook
    // cancels as well, so an unexpected opening changes nothing but still counts in opened.
    QList<std::optional<QString>> answers; // the next answers: a family, or cancel
    // Stands in for the font dialog. It returns false for a cancelled picker and then leaves the
    // font alone; otherwise it puts the chosen font in place and returns true, which is what the
    // dialog acts on. The references are good for this test only, and cleanup() removes the hook.
    platform::SetFontPickerHook([&](QFont& font, const platform::FontPickerOptions& options) {
        opened.append({font.family(), font.pixelSize(), options});
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return false;
        font = QFont(*answer);
        return true;
    });
    QLineEdit* field = d.utskrift()->ui->FontHeader->lineEdit();

    answers = {std::nullopt};
    // The double-click goes to the line edit inside the combo box, since that is the widget under
    // the mouse in an editable box.
    QTest::mouseDClick(field, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].family, QStringLiteral("MS Sans Serif"));
    QCOMPARE(opened[0].pixels, 11);
    QVERIFY(opened[0].options.effects && !opened[0].options.sizeChoice && !opened[0].options.styleChoice
            && opened[0].options.scalableOnly);
    // Cancelled, so the field keeps what it showed. The picker had started from its own font, "MS
    // Sans Serif", and not from the "Arial" of the field.
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Arial"));

    answers = {QStringLiteral("Fjordlys Grotesk")};
    QTest::mouseDClick(field, Qt::LeftButton);
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Fjordlys Grotesk"));
    // The picker opens with the font chosen last, not with the field's text.
    typeInto(d.utskrift()->ui->FontHeader, "Verdana");
    answers = {std::nullopt};
    QTest::mouseDClick(field, Qt::LeftButton);
    QCOMPARE(opened.size(), 3);
    // The earlier choice is remembered in the dialog's FontDialog1 and comes back at the next
    // opening, although the field says "Verdana" by then.
    QCOMPARE(opened[2].family, QStringLiteral("Fjordlys Grotesk"));
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Verdana"));

    // A name code page 1252 cannot hold is not put in the field.
    answers = {QStringLiteral("Шрифт")};
    QTest::mouseDClick(field, Qt::LeftButton);
    // The Cyrillic name is refused as a whole, with one error message naming it, where typed text
    // only loses the single characters that do not fit. The field keeps its earlier value, which
    // the save below then stores.
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Verdana"));
    QCOMPARE(w.fx.messages.size(), 1);
    QVERIFY(w.fx.messages[0].startsWith(QStringLiteral("FEIL|")));
    QVERIFY(w.fx.messages[0].contains(QStringLiteral("Шрифт")));

    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Skriver_HeaderFont"), QStringLiteral("Verdana"));
}

void TestTimesetu::realFontPickerOffersOnlyTheName()
{
    World w(settings({"Skriver_HeaderFont=Arial"}));
    TOppsettDialog d;
    d.show();
    QObject guard;
    bool seen = false;
    bool scalable = false;
    QList<bool> listsVisible;
    bool effectsVisible = false;
    // No hook is set here, so the double-click opens Qt's own font dialog and does not return
    // until it closes. The timer fires inside its event loop, looks at it and dismisses it.
    QTimer::singleShot(0, &guard, [&] {
        auto* picker = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        seen = true;
        scalable = picker->testOption(QFontDialog::ScalableFonts);
        // Only direct children are looked at, in the order in which the dialog created them:
        // family, style, size. Lists deeper down, such as the popup of a combo box, would
        // otherwise mix in and spoil the count of three.
        for (QListView* list : picker->findChildren<QListView*>(Qt::FindDirectChildrenOnly))
            listsVisible << list->isVisible();
        const auto groups = picker->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
        // The first group box is taken for the effects; the dialog has another one for the sample
        // text.
        effectsVisible = !groups.isEmpty() && groups[0]->isVisible();
        picker->reject();
    });
    QTest::mouseDClick(d.utskrift()->ui->FontHeader->lineEdit(), Qt::LeftButton);
    // Without this check a picker that did not open would be noticed only through the values left
    // at their start.
    QVERIFY(seen);
    QVERIFY(scalable);
    QCOMPARE(listsVisible, QList<bool>({true, false, false})); // family only: no style, no size
    QVERIFY(effectsVisible);
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Arial"));
}

void TestTimesetu::printersFromCups()
{
    // Where the private server cannot be run, the test is skipped and not failed. The other tests
    // of printers use the hook and need no print system.
    if (geteuid() != 0)
        QSKIP("a private CUPS server needs root here");
    if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd")) || !QFile::exists(QStringLiteral("/usr/sbin/lpadmin")))
        QSKIP("cups-daemon or cups-client is not installed");
    const QString root = cups_.path();
    // This has to be the path that initTestCase() put in CUPS_SERVER, since Qt's list of printers
    // finds the server through that variable.
    const QString socket = root + QStringLiteral("/cups.sock");
    for (const char* sub : {"spool", "cache", "state", "tmp", "log"})
        QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(sub)));
    // A failed check inside the lambda leaves only the lambda. The test is marked as failed but
    // goes on to the next line.
    auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    write(root + QStringLiteral("/cupsd.conf"),
          QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
              .arg(socket));
    write(root + QStringLiteral("/cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                         "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                         "PageLog %1/log/page_log\nFileDevice Yes\n")
              .arg(root));
    // Option -f keeps the server in the foreground, so that the process started here is the server
    // itself and can be stopped through this object. The two files given keep its data, logs and
    // socket inside the temporary folder.
    QProcess cupsd;
    cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                {"-f", "-c", root + QStringLiteral("/cupsd.conf"), "-s", root + QStringLiteral("/cups-files.conf")});
    if (!cupsd.waitForStarted())
        QSKIP("cupsd does not start");
    // Stops the server on every way out, including a skip or a failed check further down. It is
    // asked to end first and killed if it has not done so within five seconds.
    auto stop = qScopeGuard([&] {
        cupsd.terminate();
        if (!cupsd.waitForFinished(5000))
            cupsd.kill();
        cupsd.waitForFinished();
    });
    // The server needs a moment before its socket is there. The loop looks 100 times at most, 50
    // ms apart, which makes about five seconds.
    for (int i = 0; i < 100 && !QFileInfo(socket).exists(); ++i)
        QTest::qWait(50);
    if (!QFileInfo(socket).exists())
        QSKIP("cupsd did not open its socket");
    // The queues print to /dev/null, so no paper is involved. Such a device address is accepted
    // only because the configuration above says "FileDevice Yes".
    for (const char* queue : {"Regnskap", "Lager"}) {
        QProcess lpadmin;
        lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                      {"-h", socket, "-p", QLatin1String(queue), "-E", "-v", "file:/dev/null", "-m", "raw"});
        QVERIFY(lpadmin.waitForFinished(20000));
        if (lpadmin.exitCode() != 0)
            QSKIP(qPrintable("lpadmin cannot add a queue: " + lpadmin.readAllStandardError()));
    }

    // Takes away the fixed list from init(), so that the real print system is asked.
    platform::SetPrinterListHook({});
    const QStringList installed = platform::InstalledPrinters();
    QCOMPARE(installed, QPrinterInfo::availablePrinterNames());
    // Compared as sets, because the order in which the print system lists its queues is not for
    // this test to decide. The checks below take the order from the installed list itself.
    QCOMPARE(QSet<QString>(installed.begin(), installed.end()), QSet<QString>({"Regnskap", "Lager"}));

    World w(settings({"Skriver_Index=1"}));
    TOppsettDialog d;
    d.show();
    QStringList listed;
    for (int i = 0; i < d.utskrift()->ui->Skriver->count(); ++i)
        listed << d.utskrift()->ui->Skriver->itemText(i);
    QCOMPARE(listed, installed);
    // The stored position 1 selects the second queue, and the letter printer, with no key stored,
    // gets position 0, the first.
    QCOMPARE(d.utskrift()->ui->Skriver->currentText(), installed[1]);
    QCOMPARE(d.utskrift()->ui->BrevSkriver->currentText(), installed[0]);
    QVERIFY(!d.utskrift()->ui->StandardSkriver->isChecked());
}


// Both printer lists show one listing of the print system, asked once per load.
void TestTimesetu::onePrinterListingPerLoad()
{
    World w;
    int listings = 0;
    // The name changes with each call, so a second call within one load would show as "Skriver 2"
    // in one of the lists, besides raising the count.
    platform::SetPrinterListHook([&listings] {
        ++listings;
        return QStringList{QStringLiteral("Skriver %1").arg(listings), QStringLiteral("Lager")};
    });
    TOppsettDialog d;
    d.show();
    const auto items = [](QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    };
    QCOMPARE(listings, 1);
    QCOMPARE(items(d.utskrift()->ui->Skriver), QStringList({"Skriver 1", "Lager"}));
    QCOMPARE(items(d.utskrift()->ui->BrevSkriver), items(d.utskrift()->ui->Skriver));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton); // "Hent" loads again, with a new listing
    // Two loads have given two listings, one each, and the letter list shows the new one. A
    // listing kept from the first load would still say "Skriver 1".
    QCOMPARE(listings, 2);
    QCOMPARE(items(d.utskrift()->ui->BrevSkriver), QStringList({"Skriver 2", "Lager"}));
}

// ------------------------------------------------- the first page first

// clang-format off
void TestTimesetu::firstPageFirst_data()
{
    QTest::addColumn<QString>("before");   // what comes before the first paint completes the pages
    QTest::newRow("nothing") << QString();
    QTest::newRow("O&k") << QStringLiteral("ok");
    QTest::newRow("another tab") << QStringLiteral("tab");
    QTest::newRow("Esc") << QStringLiteral("esc");
}
// clang-format on

// Built with its first page only, the dialog ends up as the dialog built whole:
// every control loaded alike, the same save, the same order of Tab; a save, a
// tab or the closing question before the other pages are there brings them,
// loaded, first.
void TestTimesetu::firstPageFirst()
{
    QFETCH(QString, before);
    // At least one stored value for several of the pages, so that a page that was built but not
    // loaded shows up in the comparison. The start time also lets "O&k" and Esc close without the
    // question.
    const QByteArray stored = settings({QStringLiteral("Firma_Navn=Dravelund AS"), QStringLiteral("Avdeling3=Lager"),
                                        QStringLiteral("Arbeid_ArbeidstidStart=07:30"),
                                        QStringLiteral("Arbeid_PauseLengd2=15"),
                                        QStringLiteral("FakturaDager=14 dager"), QStringLiteral("LagreNyPost=Nei"),
                                        QStringLiteral("Varer_databaseTekst_3=Farge")});
    World w(stored);
    w.fx.writeFile(w.fx.path("work/FIRMA.TXV"), "Takk for handelen\r\nVelkommen igjen");

    // The chain of focus is a ring: it starts after the window and ends when it comes back to it.
    // Only widgets that Tab can reach are kept, and the class name is added because Qt's inner
    // widgets may have no name of their own.
    const auto focusChain = [](QWidget* window) {
        QStringList names;
        for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                names << w->objectName() + u'/' + QString::fromLatin1(w->metaObject()->className());
        return names;
    };
    QStringList eagerShown;
    QByteArray eagerSaved;
    QStringList eagerChain;
    {
        TOppsettDialog d;
        d.show();
        // The displayed values in the order of the load walk. Taken before the save, they are what
        // the dialog built in two steps has to match.
        for (const binding::Binding* b : allBindings(d, true))
            eagerShown << shown(b->control);
        eagerChain = focusChain(&d);
        // Saves and closes, and the bytes of the file are kept as the pattern for the later saves.
        // The block then ends, so the first dialog is gone before the second is built.
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        eagerSaved = Fixture::readFile(w.ini);
    }
    // Tab goes through the pages' controls in the order they stand, the buttons below them last.
    QCOMPARE(eagerChain.mid(0, 5),
             QStringList({"PageControl1/QTabWidget", "qt_tabwidget_tabbar/QTabBar", "ScrollLeftButton/QToolButton",
                          "ScrollRightButton/QToolButton", "bNavn/QLineEdit"}));
    QVERIFY(eagerChain.indexOf("eInitialer/QLineEdit") < eagerChain.indexOf("timekonto1/QLineEdit"));
    QVERIFY(eagerChain.indexOf("LogoJust/QLineEdit") < eagerChain.indexOf("Memo/platform::Cp1252PlainTextEdit"));
    QCOMPARE(eagerChain.mid(eagerChain.size() - 5),
             QStringList({"BitBtn10/QPushButton", "OKBtn/QPushButton", "CancelBtn/QPushButton", "BitBtn1/QPushButton",
                          "BitBtn3/QPushButton"}));
    w.fx.writeFile(w.ini, stored);
    // The save has changed both file and store. With the file put back and the store loaded from
    // it, the second dialog starts from the same point as the first.
    hs_reg::LoadIniFile();

    TOppsettDialog d(nullptr, TOppsettDialog::Pages::FirstPageFirst);
    // A control whose page is not yet built is a null pointer here. Code that reaches into another
    // page has to make sure that pagesComplete() holds, or has to bring the pages first.
    QVERIFY(d.firma()->ui->bNavn && !d.avdeling()->ui->avdeling1 && !d.arbeid()->ui->ArbeidStart
            && !d.databaser()->ui->Grid && !d.tekster()->ui->StdTekst2);
    d.show();
    // Shown: the first page loaded, the others still to come.
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Dravelund AS"));
    // show() has loaded the first page but not brought the others; they follow when the event loop
    // runs, or earlier if something needs them, as the branches below show.
    QVERIFY(!d.pagesComplete());
    if (before == u"ok") {
        // A save with pages missing would lack their values. The click therefore has to complete
        // them first, and the file must come out byte for byte like the one from the dialog built
        // whole.
        d.OKBtn->click();
        QVERIFY(d.pagesComplete());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(Fixture::readFile(w.ini), eagerSaved);
    } else if (before == u"tab") {
        // The page asked for has to be there and loaded when the call returns, with no event loop
        // in between. The dialog then goes back to its first tab, where the one built whole stood
        // when it was examined.
        d.PageControl1->setCurrentWidget(d.TabSheet4);
        QVERIFY(d.pagesComplete());
        QVERIFY(d.arbeid()->ui->ArbeidStart->isVisible());
        QCOMPARE(d.arbeid()->ui->ArbeidStart->text(), QStringLiteral("07:30"));
        d.PageControl1->setCurrentIndex(0);
    } else if (before == u"esc") {
        // No closing question: the working time is there once the pages are.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.pagesComplete());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
    } else {
        // Here nothing needs the other pages early. The wait lets events run until the dialog has
        // completed itself.
        QTRY_VERIFY(d.pagesComplete());
    }
    QVERIFY(w.fx.messages.isEmpty());
    QStringList lazyShown;
    for (const binding::Binding* b : allBindings(d, true))
        lazyShown << shown(b->control);
    QCOMPARE(lazyShown, eagerShown);
    // The order of Tab depends on when widgets are made, and the later pages are made after the
    // buttons. The buttons still have to come last, as in the dialog built whole.
    QCOMPARE(focusChain(&d), eagerChain);
    // After "O&k" and Esc the dialog is closed already. In the other two cases the save is made
    // here, and it has to give the same file.
    if (d.isVisible()) {
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        QCOMPARE(Fixture::readFile(w.ini), eagerSaved);
    }
}

// Makes the QApplication and runs the class above. The file generated by moc is included below it
// because a class with Q_OBJECT that is declared in a source file needs its meta-object code in
// the same place.
QTEST_MAIN(TestTimesetu)
#include "tst_setupdialog.moc"
