// The setup dialog's Databaser, Mapper, Diverse, System and Tekster tabs: the
// folder fields and the intranet page, the keys that are loaded from one name
// and saved to another, the article text grid, the folder and file pickers,
// and the five text files with a save that stops at a file it cannot write.

#include "dialog_world.h"
#include "platform/gui/printers.h"
#include "platform/core/program.h"
#include "platform/gui/ui.h"
#include "support/users.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>

#include <optional>

using namespace setuptest;

namespace {

// Caption and body joined by a bar, the form in which the fixture records a message.
// unreadableTextFiles compares the whole string, so a change in either half breaks it.
const QString kTextError = QStringLiteral("Feil|Feil under åpning av filen med standardtekster.");

// A settings file with lines for section STANDARD and for section FOLDERS.
QByteArray iniFile(const QStringList& standard, const QStringList& folders = {})
{
    // The STANDARD lines come first because settings() opens that section; whatever follows the
    // FOLDERS header belongs to FOLDERS. With an empty folder list the header is left out too,
    // which gives the tests a file where the folder keys are really missing. Lines end in CR LF
    // and are encoded in code page 1252, as the program's own settings are.
    QByteArray out = settings(standard);
    if (!folders.isEmpty()) {
        out += "[FOLDERS]\r\n";
        for (const QString& line : folders)
            out += platform::cp1252::encode(line) + "\r\n";
    }
    return out;
}

// "<maker>" and "<root>" in a table cell stand for the fixture's folders.
QString placed(const QString& cell, const Fixture& fx)
{
    // A null cell means "missing" or "nothing typed" in the tables, while an empty one is a real
    // empty value. Null goes back as null so that the two stay apart.
    if (cell.isNull())
        return cell;
    // maker() brings its own trailing slash and root() does not, so cells are written
    // "<maker>data/" but "<root>/db". A cell without either mark, such as "index.htm", passes
    // through unchanged.
    return QString(cell).replace(QStringLiteral("<maker>"), fx.maker()).replace(QStringLiteral("<root>"), fx.root());
}

// Clicks a button as the user does, with its page in front.
void press(QPushButton* button)
{
    // The button may sit on a tab page that is not the current one, and a simulated click has to
    // land on a widget that is shown. Without this step the click could miss its target.
    showPageOf(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot named before the suffix. The tests build their own fixture and dialog, so none
// depends on what an earlier one left behind; what is shared by the whole process is set in init
// and taken back in cleanup.
class TestTimesetuTabs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionsOfTheTabs();
    void folderFields_data();
    void folderFields();
    void documentsFolderIsSavedTwice();
    void intranetPage_data();
    void intranetPage();
    void loadedFromOneKeySavedToAnother();
    void mainServer_data();
    void mainServer();
    void articleGrid();
    void aCellBeingEditedKeepsWhatIsTyped();
    void standardButtonsAndTheHostsBox();

    void folderPickers();
    void filePickers();
    void realPickers();

    void textFiles_data();
    void textFiles();
    void missingTextFiles();
    void unreadableTextFiles_data();
    void unreadableTextFiles();
    void failedTextFileStopsTheSave_data();
    void failedTextFileStopsTheSave();
    void textFileChangedByAnotherProgram_data();
    void textFileChangedByAnotherProgram();
    void textFilesInAFolderThatTakesNoNewFile();
    void textFileThisUserCannotReadIsNotWrittenOver_data();
    void textFileThisUserCannotReadIsNotWrittenOver();
    void memosAndGridTakeOnlyCodePage1252();
};

// realPickers looks up child widgets inside Qt's own file dialog by object name. A native dialog
// has no such children, so the attribute is set once, before a test can open a picker.
void TestTimesetuTabs::initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

void TestTimesetuTabs::init()
{
    // Runs before each test and before each data row. The base name of this path, oppsett, is also
    // that of the program text file: missingTextFiles expects work/oppsett.TXT. Changing it here
    // means changing the file names in the tables as well.
    platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett"));
    // A fixed list with one printer keeps the dialog from depending on the printers of the machine
    // that runs the tests.
    platform::SetPrinterListHook([] { return QStringList{QStringLiteral("Lister")}; });
}

void TestTimesetuTabs::cleanup()
{
    // Qt Test calls this also after a check has failed and returned early from a test. That
    // matters for the two picker hooks: the tests install lambdas that hold references to their
    // own local variables, and such a hook must not be there when the next test starts.
    platform::SetProgramFilePath({});
    platform::SetPrinterListHook({});
    platform::SetFolderPickerHook({});
    platform::SetOpenFilePickerHook({});
}

// ---------------------------------------------------------------- the form

void TestTimesetuTabs::captionsOfTheTabs()
{
    // The world is declared before the dialog, so it is also destroyed after it: the settings path
    // and the folders exist for as long as the dialog can use them. The other tests keep the same
    // order.
    World w;
    TOppsettDialog d;
    // Keyed by caption, so two labels with the same text share one entry. That is enough here,
    // where the checks ask whether a caption exists and not how many times.
    QHash<QString, QLabel*> labels;
    for (QLabel* label : d.findChildren<QLabel*>())
        labels.insert(label->text(), label);
    for (const char* text : {"Alternativ plassering av database",
                             "Åpne",
                             "Eksl.",
                             "RO",
                             "Dokumenter",
                             "Personal",
                             "Prosjekt",
                             "Varer",
                             "Utstyrliste",
                             "Ordre / salg",
                             "Firmaregister",
                             "Timer",
                             "Regnskap",
                             "Reise / km",
                             "sekund",
                             "HTLM-rapporter",
                             "HTLM-vareliste",
                             "Sikkerhetskopi",
                             "Synkronisering",
                             "Lokal databaser",
                             "Kundemapper",
                             "Leverandørmapper",
                             "PDF-mappe",
                             "Tekstbehandlingsprogram:",
                             "Regneark:",
                             "Internett",
                             "Inttranett",
                             "SMB",
                             "Servernavn:",
                             "BrukerID:",
                             "Passord:"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // The ampersand is part of the stored text and marks the shortcut letter, so the lookup key
    // has to include it. The buddy is the widget that receives the focus when the shortcut is
    // pressed. The cast gives both sides of the comparison the same pointer type.
    QCOMPARE(labels.value("&Standard database")->buddy(), static_cast<QWidget*>(d.databaser()->ui->Standard));

    QHash<QString, QGroupBox*> groups;
    for (QGroupBox* group : d.findChildren<QGroupBox*>())
        groups.insert(group->title(), group);
    for (const char* title : {"Varefiler (database alias)", "Egendefinete felt  i firmaregister",
                              "URL:", "Servere:", "Server for konfigurasjon:", "Epost:"})
        QVERIFY2(groups.contains(QString::fromUtf8(title)), title);
    // value() gives a null pointer for an unknown title, but the loop above has already required
    // this one. The comparison below asks for the direct parent, so putting the controls in a
    // container of their own inside the group would fail it.
    QWidget* varefiler = groups.value("Varefiler (database alias)");
    for (QWidget* control : std::initializer_list<QWidget*>{d.databaser()->ui->Grid, d.databaser()->ui->VareTillegg,
                                                            d.databaser()->ui->StrekkVareBilde})
        QCOMPARE(control->parentWidget(), varefiler);
    QWidget* config = groups.value("Server for konfigurasjon:");
    for (QWidget* control : std::initializer_list<QWidget*>{
             d.system()->ui->eConfigServer, d.system()->ui->eConfigID, d.system()->ui->eConfigPassord,
             d.system()->ui->eConfigBruker, d.system()->ui->cHosts, d.system()->ui->BitBtn9, d.system()->ui->BitBtn10})
        QCOMPARE(control->parentWidget(), config);

    // The array mixes push buttons and check boxes, so it holds pointers to their common base
    // class, which has text(). The captions are narrow UTF-8 literals and must go through fromUtf8
    // for letters such as the è in "Reservèr".
    const struct {
        QAbstractButton* button;
        const char* caption;
    } buttons[] = {
        {d.databaser()->ui->SlettPost, "Bekreft sletting"},
        {d.databaser()->ui->LagreNyPost, "Reservèr postnr."},
        {d.databaser()->ui->AutoClose, "Lukk databaser etter"},
        {d.databaser()->ui->VareTillegg, "Bruk tilleggsdata for varer"},
        {d.databaser()->ui->StrekkVareBilde, "Strekk bilder av vare"},
        {d.system()->ui->eConfigBruker, "Ta med brukeroppsett i send/hent"},
        {d.system()->ui->cHosts, "Ta med hosts/lmhosts"},
        {d.system()->ui->MtoF, "Mail @ Fax fra UMS"},
        {d.system()->ui->BitBtn9, "Send til server"},
        {d.system()->ui->BitBtn10, "Hent fra server"},
        {d.diverse()->ui->DefKnapp1, "Standard"},
        {d.diverse()->ui->Def2, "Standard"},
        {d.diverse()->ui->Def3, "Standard"},
        {d.diverse()->ui->Button1, "Standard"},
        {d.system()->ui->Button2, "..."},
        {d.diverse()->ui->SpeedButton9, "..."},
        {d.diverse()->ui->SpeedButton10, "..."},
    };
    for (const auto& b : buttons)
        QCOMPARE(b.button->text(), QString::fromUtf8(b.caption));
    // The family's check boxes carry no caption; the member Personal has no read-only box.
    for (const char* name :
         {"dop", "de", "ds",  "aop", "ae", "pop", "pe", "ps", "vop", "ve", "vs", "uop", "ue", "usk", "oop",
          "oe",  "os", "fop", "fe",  "fs", "top", "te", "ts", "rop", "re", "rs", "kop", "ke", "ks"}) {
        // Found by object name, so these short names are part of what the form must keep. The
        // pointer is checked before its text is read, and the name is printed when a box is
        // missing.
        auto* box = d.findChild<QCheckBox*>(name);
        QVERIFY2(box, name);
        QVERIFY(box->text().isEmpty());
    }
    QVERIFY(!d.findChild<QCheckBox*>("as"));
    QCOMPARE(d.databaser()->ui->vedit->toolTip(), QStringLiteral("database for vareregister og vareuttak"));
    QCOMPARE(d.system()->ui->eConfigPassord->echoMode(), QLineEdit::Password);

    // Tekster: five pages with their tabs at the bottom, one memo on each.
    QCOMPARE(d.tekster()->ui->PageControl2->tabPosition(), QTabWidget::South);
    const QStringList pages{"Standardtekster", "Tekst for henting av vare", "Salgstekster", "Bransjer",
                            "Leveringsmåte"};
    const QList<QWidget*> memos{d.tekster()->ui->Memo, d.tekster()->ui->SdtTekst, d.tekster()->ui->StdTekst2,
                                d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst};
    QCOMPARE(d.tekster()->ui->PageControl2->count(), 5);
    // Index i ties a page to its caption and to its memo, so the two lists must stay in the same
    // order. isAncestorOf accepts layouts or frames between the page and the memo, where a parent
    // check would not.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(d.tekster()->ui->PageControl2->tabText(i), pages[i]);
        QVERIFY(d.tekster()->ui->PageControl2->widget(i)->isAncestorOf(memos[i]));
    }

    // The article grid: one column of 26 editable rows, no headings.
    QCOMPARE(d.databaser()->ui->Grid->columnCount(), 1);
    // The row count is one more than the number of keys that are loaded; articleGrid shows what
    // the last row does.
    QCOMPARE(d.databaser()->ui->Grid->rowCount(), 26);
    QVERIFY(!d.databaser()->ui->Grid->horizontalHeader()->isVisible()
            && !d.databaser()->ui->Grid->verticalHeader()->isVisibleTo(d.databaser()->ui->Grid));
    QCOMPARE(d.databaser()->ui->Grid->horizontalHeader()->defaultSectionSize(), 300);
    QCOMPARE(d.databaser()->ui->Grid->verticalHeader()->defaultSectionSize(), 18);
    QVERIFY(d.databaser()->ui->Grid->editTriggers() != QAbstractItemView::NoEditTriggers);
    QCOMPARE(d.databaser()->ui->Grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The password field shows a "*" for each character.
    w.fx.writeFile(w.ini, settings({"ConfigPassord=hemmelig"}));
    // The file was just replaced on disk, so the copy in memory is dropped and read again. The
    // dialog already exists at this point but has not been shown: its fields are filled when it is
    // shown, which is why this order still brings the new password into the field.
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    d.show();
    // "hemmelig" has 8 letters, so 8 stars are expected. displayText() gives what is drawn on the
    // screen; text() would give the password itself.
    QCOMPARE(d.system()->ui->eConfigPassord->displayText(), QString(8, u'*'));
}

// ---------------------------------------------------------------- folders

// clang-format off
void TestTimesetuTabs::folderFields_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");    // in FOLDERS; null: missing
    QTest::addColumn<QString>("typed");     // null: nothing typed
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("afterHent");
    // Default-constructed strings are null, unlike "". The last row depends on this: its empty
    // "typed" cell means that the field is cleared, whereas a null cell leaves the field alone.
    const QString missing, none;
    // The name is both the start of the key and the default place: export\html gives the key
    // export\html_folder and, with backslashes turned into slashes and one added at the end, the
    // folder <maker>export/html/.
    QTest::newRow("missing: the default folder") << "rapport" << "export\\html" << missing << none
        << "<maker>export/html/" << "<maker>export/html/" << "<maker>export/html/";
    QTest::newRow("missing, nested") << "vRapport" << "export\\html\\varer" << missing << none
        << "<maker>export/html/varer/" << "<maker>export/html/varer/" << "<maker>export/html/varer/";
    QTest::newRow("stored inside the maker folder") << "kopimappe" << "backup" << "<maker>kopier/" << none
        << "<maker>kopier/" << "<maker>kopier/" << "<maker>kopier/";
    QTest::newRow("stored outside the maker folder") << "SyncEdit" << "sync" << "<root>/ute/sync/" << none
        << "<root>/ute/sync/" << "<root>/ute/sync/" << "<root>/ute/sync/";
    // The load completes the path: <root>/ute/kunder in the file is shown, and written back, as
    // <root>/ute/kunder/.
    QTest::newRow("stored without a separator") << "eKundemappe" << "data\\kunder" << "<root>/ute/kunder" << none
        << "<root>/ute/kunder/" << "<root>/ute/kunder/" << "<root>/ute/kunder/";
    // Here the save adds the separator: <root>/db is typed, <root>/db/ is stored, and the reload
    // shows the stored form.
    QTest::newRow("typed without a separator") << "eDatabase" << "data" << missing << "<root>/db"
        << "<maker>data/" << "<root>/db/" << "<root>/db/";
    // Clearing the field stores an empty key, not the default. The reload then treats the empty
    // key like a missing one and shows <maker>data/leverandorer/, so the saved column and the last
    // column differ.
    QTest::newRow("cleared: an empty key, then the default") << "eLeverandormappe" << "data\\leverandorer"
        << "<root>/lev/" << "" << "<root>/lev/" << "" << "<maker>data/leverandorer/";
}
// clang-format on

void TestTimesetuTabs::folderFields()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shownAs);
    QFETCH(QString, saved);
    QFETCH(QString, afterHent);
    World w;
    // For example "backup" gives the key backup_folder in section FOLDERS.
    const QString key = name + QStringLiteral("_folder");
    w.fx.writeFile(w.ini,
                   iniFile({}, stored.isNull() ? QStringList() : QStringList{key + u'=' + placed(stored, w.fx)}));
    // The world has already loaded its own settings into memory. They are dropped and read again,
    // or the dialog would be filled from the old values and not from the row's file.
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    TOppsettDialog d;
    d.show();
    auto* edit = d.findChild<QLineEdit*>(control);
    QVERIFY(edit);
    QCOMPARE(edit->text(), placed(shownAs, w.fx));
    // The load recorded the folder on disk, and created it only inside the maker folder.
    QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), key), placed(shownAs, w.fx));
    // The mark in the table cell doubles as the rule. A path under <maker> must now exist as a
    // folder, while one under <root>, such as <root>/ute/sync/, must not, since nothing in the
    // test made it.
    QCOMPARE(QFileInfo(edit->text()).isDir(), shownAs.startsWith(QStringLiteral("<maker>")));
    if (!typed.isNull())
        typeInto(edit, placed(typed, w.fx));
    // BitBtn1 is "Bruk": it saves and leaves the dialog open. BitBtn3, further down, is "Hent": it
    // reads the settings again into the fields. Most tests here use the two in this order to see
    // first what was stored and then what comes back.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), key), placed(saved, w.fx));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(edit->text(), placed(afterHent, w.fx));
    // The reload follows the same rule as the first load: <root>/db/ is shown but not created, and
    // the default that replaces a cleared field is.
    QCOMPARE(QFileInfo(edit->text()).isDir(), afterHent.startsWith(QStringLiteral("<maker>")));
    QVERIFY(w.fx.messages.isEmpty());
}

void TestTimesetuTabs::documentsFolderIsSavedTwice()
{
    World w;
    // The two keys get different values on purpose. If the field were ever filled from
    // MineDokumenter, it would show /srv/aldri/lest instead of the docs folder.
    w.fx.writeFile(w.ini, iniFile({"MineDokumenter=/srv/aldri/lest"}, {"data\\docs_folder=" + w.fx.path("docs/")}));
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    TOppsettDialog d;
    d.show();
    // MineDokumenter is never loaded.
    QCOMPARE(d.mapper()->ui->eDokument->text(), w.fx.path("docs/"));
    // One field goes to two keys in two forms. Typed without a separator, "mine" is stored as
    // "mine/" under data\docs_folder in FOLDERS and as plain "mine" under MineDokumenter in
    // STANDARD.
    typeInto(d.mapper()->ui->eDokument, w.fx.path("mine"));
    // The PDF folder is saved as typed: no separator added, no folder made.
    typeInto(d.mapper()->ui->PDFmappe, w.fx.maker() + QStringLiteral("pdf"));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), QStringLiteral("data\\docs_folder")), w.fx.path("mine/"));
    QCOMPARE(w.onDisk("MineDokumenter"), w.fx.path("mine"));
    QCOMPARE(w.onDisk("PDF-mappe"), w.fx.maker() + QStringLiteral("pdf"));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.mapper()->ui->PDFmappe->text(), w.fx.maker() + QStringLiteral("pdf"));
    // Checked after both a save and a reload. The path lies inside the maker folder, where the
    // folder fields would have had it created, so this shows that the PDF folder is outside that
    // rule.
    QVERIFY(!QFileInfo::exists(w.fx.maker() + QStringLiteral("pdf")));
    QVERIFY(w.fx.messages.isEmpty());
}

// clang-format off
void TestTimesetuTabs::intranetPage_data()
{
    QTest::addColumn<QString>("storedFolder");   // null: missing
    QTest::addColumn<QString>("storedFile");     // null: missing
    QTest::addColumn<QString>("typed");          // null: nothing typed
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("savedFolder");
    QTest::addColumn<QString>("savedFile");
    QTest::addColumn<QString>("afterHent");
    // The page is kept as two keys, cut after the last slash: <root>/www/sider/index.htm becomes
    // the folder <root>/www/sider/ and the file index.htm. Loading joins them again.
    const QString missing, none;
    QTest::newRow("neither key") << missing << missing << none
        << "<maker>intranett/" << "<maker>intranett/" << "" << "<maker>intranett/";
    QTest::newRow("folder and file stored") << "<root>/www/" << "start.htm" << none
        << "<root>/www/start.htm" << "<root>/www/" << "start.htm" << "<root>/www/start.htm";
    // A bare file name has no slash, so the folder key is saved empty. On the reload the empty
    // folder becomes the default, and index.htm comes back as <maker>intranett/index.htm, not as
    // it was typed.
    QTest::newRow("a file name typed") << missing << missing << "index.htm"
        << "<maker>intranett/" << "" << "index.htm" << "<maker>intranett/index.htm";
    QTest::newRow("a full path typed") << missing << missing << "<root>/www/sider/index.htm"
        << "<maker>intranett/" << "<root>/www/sider/" << "index.htm" << "<root>/www/sider/index.htm";
    // Only the forward slash divides folder from file. The whole text is therefore one file name,
    // and after the reload it follows the default folder.
    QTest::newRow("a backslash and a colon belong to the file name") << missing << missing << "c:\\sider\\index.htm"
        << "<maker>intranett/" << "" << "c:\\sider\\index.htm" << "<maker>intranett/c:\\sider\\index.htm";
    QTest::newRow("a folder typed") << missing << missing << "<root>/www/"
        << "<maker>intranett/" << "<root>/www/" << "" << "<root>/www/";
    // The cut leaves "/" as the folder. It has to be kept as it is, since an empty folder key
    // would send the page to the default folder.
    QTest::newRow("the root") << missing << missing << "/index.htm"
        << "<maker>intranett/" << "/" << "index.htm" << "/index.htm";
}
// clang-format on

void TestTimesetuTabs::intranetPage()
{
    QFETCH(QString, storedFolder);
    QFETCH(QString, storedFile);
    QFETCH(QString, typed);
    QFETCH(QString, shownAs);
    QFETCH(QString, savedFolder);
    QFETCH(QString, savedFile);
    QFETCH(QString, afterHent);
    World w;
    w.fx.writeFile(
        w.ini,
        iniFile(storedFile.isNull() ? QStringList() : QStringList{"intranettfil=" + storedFile},
                storedFolder.isNull() ? QStringList() : QStringList{"intranett_folder=" + placed(storedFolder, w.fx)}));
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    TOppsettDialog d;
    d.show();
    QCOMPARE(d.system()->ui->intranett->text(), placed(shownAs, w.fx));
    // An equality, so it checks both ways: without a stored folder the default must have been
    // created, and with one it must not appear.
    QVERIFY(QFileInfo(w.fx.maker() + QStringLiteral("intranett")).isDir() == storedFolder.isNull());
    if (!typed.isNull())
        typeInto(d.system()->ui->intranett, placed(typed, w.fx));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), QStringLiteral("intranett_folder")), placed(savedFolder, w.fx));
    QCOMPARE(w.onDisk("intranettfil"), savedFile);
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.system()->ui->intranett->text(), placed(afterHent, w.fx));
    QVERIFY(w.fx.messages.isEmpty());
}

// ---------------------------------------------------------------- keys

void TestTimesetuTabs::loadedFromOneKeySavedToAnother()
{
    // The field is loaded from Net_Alias and saved to Database_SistBrukt. With a separate value in
    // each key the path can be followed: the field shows Nett, Ny is typed and lands in
    // Database_SistBrukt, Net_Alias is still Nett, and the reload therefore shows Nett again.
    World w(settings({"Net_Alias=Nett", "Database_SistBrukt=Forrige", "Database_Personal_Skrivebeskyttet=7"}));
    TOppsettDialog d;
    d.show();
    QCOMPARE(d.databaser()->ui->Standard->text(), QStringLiteral("Nett"));
    typeInto(d.databaser()->ui->Standard, "Ny");
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Database_SistBrukt"), QStringLiteral("Ny"));
    QCOMPARE(w.onDisk("Net_Alias"), QStringLiteral("Nett"));
    // The member Personal has no read-only key: one in the file stays as it is.
    QCOMPARE(w.onDisk("Database_Personal_Skrivebeskyttet"), QStringLiteral("7"));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.databaser()->ui->Standard->text(), QStringLiteral("Nett"));
}

// clang-format off
void TestTimesetuTabs::mainServer_data()
{
    QTest::addColumn<QString>("line");      // empty: no such line
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("savedLine");
    QTest::newRow("HovedServer") << "HovedServer=fil01" << "fil01" << "HovedServer=fil02";
    QTest::newRow("Hovedserver") << "Hovedserver=fil01" << "fil01" << "HovedServer=fil02";
    QTest::newRow("HOVEDSERVER") << "HOVEDSERVER=fil01" << "fil01" << "HovedServer=fil02";
    QTest::newRow("missing: written as HovedServer") << "" << "" << "HovedServer=fil02";
}
// clang-format on

void TestTimesetuTabs::mainServer()
{
    QFETCH(QString, line);
    QFETCH(QString, shownAs);
    QFETCH(QString, savedLine);
    // An empty cell gives a file without the key, not a file with an empty line in it.
    World w(settings(line.isEmpty() ? QStringList() : QStringList{line}));
    TOppsettDialog d;
    d.show();
    QCOMPARE(d.system()->ui->eServer->text(), shownAs);
    typeInto(d.system()->ui->eServer, "fil02");
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // One key: its line is written in place, as HovedServer, never a second line.
    QStringList lines;
    // The file is read as raw lines. A lookup by key name would find the value in any letter case
    // and would not reveal a second line, and those are the two things checked here. Comparing the
    // complete list below tests both the count and the spelling.
    for (const QString& l : platform::cp1252::decode(Fixture::readFile(w.ini)).split(QStringLiteral("\r\n")))
        if (l.startsWith(QStringLiteral("hovedserver="), Qt::CaseInsensitive))
            lines << l;
    QCOMPARE(lines, QStringList{savedLine});
}

void TestTimesetuTabs::articleGrid()
{
    QStringList lines;
    // Writes 26 keys, numbers 0 to 25, so that there is a key for the last row as well. Without
    // key 25 in the file an empty last row would prove nothing.
    for (int n = 0; n <= 25; ++n)
        lines << QStringLiteral("Varer_databaseTekst_%1=Tekst %1").arg(n);
    World w(settings(lines));
    TOppsettDialog d;
    d.show();
    for (int n = 0; n < 25; ++n)
        QCOMPARE(cellText(d.databaser()->ui->Grid, n), QStringLiteral("Tekst %1").arg(n));
    QCOMPARE(cellText(d.databaser()->ui->Grid, 25), QString()); // key 25 is not shown
    // Row 3 stands for the rows that are tied to a key, row 25 for the one that is not. After the
    // save, key 3 has the new text and key 25 still has "Tekst 25".
    typeIntoCell(d.databaser()->ui->Grid, 3, "Ny 3");
    typeIntoCell(d.databaser()->ui->Grid, 25, "Ny 25");
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Varer_databaseTekst_3"), QStringLiteral("Ny 3"));
    QCOMPARE(w.onDisk("Varer_databaseTekst_24"), QStringLiteral("Tekst 24"));
    QCOMPARE(w.onDisk("Varer_databaseTekst_25"), QStringLiteral("Tekst 25")); // nor changed
    // The last row is never loaded either: what was typed stays until the program ends.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    // The two cells keep their text for different reasons: row 3 was saved and read back from its
    // key, while row 25 is passed over by both the save and the load.
    QCOMPARE(cellText(d.databaser()->ui->Grid, 3), QStringLiteral("Ny 3"));
    QCOMPARE(cellText(d.databaser()->ui->Grid, 25), QStringLiteral("Ny 25"));
    QVERIFY(w.fx.messages.isEmpty());
}

// A change on disk while a cell's editor is open leaves what is being typed.
void TestTimesetuTabs::aCellBeingEditedKeepsWhatIsTyped()
{
    World w(settings({"Varer_databaseTekst_3=Gammel", "Varer_databaseTekst_4=Gammel"}));
    TOppsettDialog d;
    d.show();
    showPageOf(d.databaser()->ui->Grid);
    // Row 3 is the cell with the open editor. Row 4 starts with the same value and is left alone,
    // so that it can show that the reload really took place.
    QTableWidgetItem* item = d.databaser()->ui->Grid->item(3, 0);
    d.databaser()->ui->Grid->setCurrentItem(item);
    d.databaser()->ui->Grid->editItem(item);
    // The table creates the line edit when editing starts, so it can be found only after editItem.
    // The check on visibility makes sure that the editor is open before the test types into it.
    auto* editor = d.databaser()->ui->Grid->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    typeInto(editor, "Skrives");
    // Both keys change from Gammel to Annen on disk, behind the dialog's back.
    w.fx.writeFile(w.ini, Fixture::readFile(w.ini).replace("=Gammel", "=Annen"));
    // Called directly, so the test does not have to wait for a notice from the file system.
    d.filesChangedOnDisk();
    QCOMPARE(cellText(d.databaser()->ui->Grid, 4), QStringLiteral("Annen"));
    QCOMPARE(editor->text(), QStringLiteral("Skrives"));
    // Return closes the editor and moves its text into the cell; until then the cell itself does
    // not hold it. The save that follows writes Skrives over the Annen that was on disk for key 3,
    // and key 4 keeps the other program's value.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.onDisk("Varer_databaseTekst_3"), QStringLiteral("Skrives"));
    QCOMPARE(w.onDisk("Varer_databaseTekst_4"), QStringLiteral("Annen"));
}

void TestTimesetuTabs::standardButtonsAndTheHostsBox()
{
    // FirmaDef1 has a value and the other three have none, so the buttons are tried both on a
    // filled field and on empty ones.
    World w(settings({"FirmaDef1=Egen", "ConfigBruker=1"}));
    TOppsettDialog d;
    d.show();
    QCOMPARE(d.diverse()->ui->Edit1->text(), QStringLiteral("Egen"));
    const struct {
        QPushButton* button;
        QLineEdit* edit;
        const char* key;
        const char* text;
    } standards[] = {
        {d.diverse()->ui->DefKnapp1, d.diverse()->ui->Edit1, "FirmaDef1", "Kunde"},
        {d.diverse()->ui->Def2, d.diverse()->ui->Edit2, "FirmaDef2", "Leverandør"},
        {d.diverse()->ui->Def3, d.diverse()->ui->Edit3, "FirmaDef3", "Utstyrsleverandør"},
        {d.diverse()->ui->Button1, d.diverse()->ui->Edit4, "FirmaDef4", "Bransje"},
    };
    for (const auto& s : standards) {
        press(s.button);
        QCOMPARE(s.edit->text(), QString::fromUtf8(s.text));
    }
    // Nothing is stored before the next save.
    QCOMPARE(hs_reg::ReadIniString("FirmaDef1"), QStringLiteral("Egen"));
    // ReadIniString looks at the settings in memory, so this shows that a press does not even
    // reach the memory copy, let alone the file.
    QCOMPARE(hs_reg::ReadIniString("FirmaDef2"), QString());
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // The stored text is compared after decoding, which also covers the ø in "Leverandør" and
    // "Utstyrsleverandør".
    for (const auto& s : standards)
        QCOMPARE(w.onDisk(s.key), QString::fromUtf8(s.text));

    // "Ta med hosts/lmhosts" is never stored and keeps its state over a reload.
    const QByteArray before = Fixture::readFile(w.ini);
    showPageOf(d.system()->ui->cHosts);
    // A check box reacts to clicks on its indicator and label, not on the empty space to the
    // right. The point 6 pixels from the left edge, at half height, hits the indicator however
    // wide the widget is.
    QTest::mouseClick(d.system()->ui->cHosts, Qt::LeftButton, {}, QPoint(6, d.system()->ui->cHosts->height() / 2));
    QVERIFY(d.system()->ui->cHosts->isChecked());
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // Byte for byte the same file: ticking the box and saving adds no key and moves no line. The
    // earlier save has already written what was pending, so another difference cannot hide this
    // one.
    QCOMPARE(Fixture::readFile(w.ini), before);
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QVERIFY(d.system()->ui->cHosts->isChecked());
    QVERIFY(d.system()->ui->eConfigBruker->isChecked());
    QVERIFY(w.fx.messages.isEmpty());
}

// ---------------------------------------------------------------- pickers

void TestTimesetuTabs::folderPickers()
{
    World w;
    TOppsettDialog d;
    d.show();
    QStringList prompts;
    QList<std::optional<QString>> answers; // a folder, or cancel
    // Takes the place of the real folder dialog. True means confirmed, with the choice placed in
    // "folder"; false means cancelled. If a picker opens more often than answers were prepared, it
    // is cancelled instead of waiting for a user, and the count of prompts further down shows it.
    platform::SetFolderPickerHook([&](const QString& prompt, QString& folder) {
        prompts << prompt;
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return false;
        folder = *answer;
        return true;
    });
    // Each "..." fills the field beside it; "HTLM-rapporter" its own field too.
    const struct {
        QPushButton* button;
        QLineEdit* edit;
        const char* key; // in FOLDERS, or STANDARD for the PDF folder
    } rows[] = {
        {d.mapper()->ui->SpeedButton1, d.mapper()->ui->rapport, "export\\html_folder"},
        {d.mapper()->ui->SpeedButton6, d.mapper()->ui->vRapport, "export\\html\\varer_folder"},
        {d.mapper()->ui->SpeedButton2, d.mapper()->ui->kopimappe, "backup_folder"},
        {d.mapper()->ui->SpeedButton3, d.mapper()->ui->SyncEdit, "sync_folder"},
        {d.mapper()->ui->SpeedButton4, d.mapper()->ui->eDatabase, "data_folder"},
        {d.mapper()->ui->SpeedButton5, d.mapper()->ui->eDokument, "data\\docs_folder"},
        {d.mapper()->ui->SpeedButton7, d.mapper()->ui->eKundemappe, "data\\kunder_folder"},
        {d.mapper()->ui->SpeedButton8, d.mapper()->ui->eLeverandormappe, "data\\leverandorer_folder"},
        {d.mapper()->ui->SpeedButton11, d.mapper()->ui->PDFmappe, "PDF-mappe"},
    };
    // Numbers the rows from 1, so that each field gets a folder of its own, valgt/1 to valgt/9.
    // The later steps rely on these numbers: kopimappe is the third row and SyncEdit the fourth.
    int n = 0;
    for (const auto& r : rows) {
        const QString before = r.edit->text();
        // Cancelled: the field stays as it was.
        answers = {std::nullopt};
        press(r.button);
        QCOMPARE(r.edit->text(), before);
        // Confirmed: the folder without its trailing separator.
        answers = {w.fx.path(QStringLiteral("valgt/%1/").arg(++n))};
        press(r.button);
        // The answer was valgt/1/ for the first row, and the field must hold valgt/1. The loop
        // after this makes sure that no other field received the same folder, which would reveal a
        // button wired to the wrong field.
        QCOMPARE(r.edit->text(), w.fx.path(QStringLiteral("valgt/%1").arg(n)));
        for (const auto& other : rows)
            if (other.edit != r.edit)
                QVERIFY2(!other.edit->text().startsWith(w.fx.path(QStringLiteral("valgt/%1").arg(n))), r.key);
    }
    // Nine rows with two presses each, one cancelled and one confirmed, give 18 prompts with the
    // same text.
    QCOMPARE(prompts, QStringList(18, QStringLiteral("Velg mappe")));
    // The root keeps its separator.
    answers = {QStringLiteral("/")};
    // For "/" the separator is the whole path; cutting it off would leave an empty field.
    press(d.mapper()->ui->SpeedButton2);
    QCOMPARE(d.mapper()->ui->kopimappe->text(), QStringLiteral("/"));
    answers = {w.fx.path("valgt/3")};
    // Puts valgt/3 back after the try with the root, because the check after the save expects each
    // field to hold the folder of its row number.
    press(d.mapper()->ui->SpeedButton2);
    // A name the settings file cannot hold does not go into the field.
    answers = {w.fx.path("Папка")};
    // Cyrillic letters are not in code page 1252. The field keeps valgt/4 from the loop, and the
    // user gets one error that names the refused folder.
    press(d.mapper()->ui->SpeedButton3);
    QCOMPARE(d.mapper()->ui->SyncEdit->text(), w.fx.path("valgt/4"));
    QCOMPARE(w.fx.messages.size(), 1);
    QVERIFY(w.fx.messages[0].startsWith(QStringLiteral("FEIL|")));
    QVERIFY(w.fx.messages[0].contains(w.fx.path("Папка")));

    // The save adds the separator for the folder keys, not for the PDF folder.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // Counted from the start again, in the same row order, to rebuild each expected folder. Row 3
    // should be stored as valgt/3/ in FOLDERS, and row 9, the PDF folder, as valgt/9 in STANDARD.
    n = 0;
    for (const auto& r : rows) {
        const QString picked = w.fx.path(QStringLiteral("valgt/%1").arg(++n));
        if (r.edit == d.mapper()->ui->PDFmappe)
            QCOMPARE(w.onDisk(r.key), picked);
        else
            QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), r.key), picked + u'/');
    }
}

void TestTimesetuTabs::filePickers()
{
    World w;
    TOppsettDialog d;
    d.show();
    // Holds a copy of the picker for each opening, taken before the answer is filled in. opened[n]
    // is therefore what the user would have seen at opening n, counted from 0, cancelled openings
    // included.
    QList<platform::OpenFilePicker> opened;
    // The next answers: the file and the filter chosen, or cancel.
    QList<std::optional<std::pair<QString, int>>> answers;
    platform::SetOpenFilePickerHook([&](platform::OpenFilePicker& picker) {
        opened << picker;
        const auto answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return false;
        // A confirmed picker hands back the full path and the number of the filter, counted from
        // 0. On a cancel neither is touched, which is what lets the picker keep its last choice.
        picker.fileName = answer->first;
        picker.filterIndex = answer->second;
        return true;
    });
    const QString page = w.fx.path("www/sider/start.htm");

    // The first use: the HTML filter, no file, "HTM" as the default extension.
    answers = {std::make_pair(page, 1)};
    press(d.system()->ui->Button2);
    QCOMPARE(opened.size(), 1);
    // A reference into the list, good only until the next press: adding an element may move the
    // ones already there. The checks that use it therefore all come before that press.
    const platform::OpenFilePicker& first = opened[0];
    QCOMPARE(first.filters.size(), 3);
    QCOMPARE(first.filters[0].name, QStringLiteral("Hyper Text Markup Language"));
    QCOMPARE(first.filters[0].patterns, QStringLiteral("*.HTM*"));
    QVERIFY(!first.filters[0].programsOnly);
    QCOMPARE(first.filters[1].name, QStringLiteral("Alle filter"));
    QCOMPARE(first.filters[1].patterns, QStringLiteral("*"));
    QCOMPARE(first.filters[2].name, QStringLiteral("Programfiler"));
    QVERIFY(first.filters[2].programsOnly);
    QCOMPARE(first.filterIndex, 0);
    QCOMPARE(first.fileName, QString());
    QCOMPARE(first.defaultSuffix, QStringLiteral("HTM"));
    QCOMPARE(d.system()->ui->intranett->text(), page);

    // The picker remembers the filter and the file chosen last; a cancel changes nothing.
    answers = {std::nullopt};
    press(d.system()->ui->Button2);
    // The picker opened with filter 0 the first time, and the answer chose 1. Both that filter and
    // the page are there at the second opening.
    QCOMPARE(opened[1].filterIndex, 1);
    QCOMPARE(opened[1].fileName, page);
    QCOMPARE(d.system()->ui->intranett->text(), page);

    // The program pickers open with "Programfiler".
    answers = {std::make_pair(QStringLiteral("/usr/bin/lowriter"), 2)};
    press(d.diverse()->ui->SpeedButton9);
    // The program buttons set the filter to 2 themselves. The file name still shows the web page
    // because the intranet button and the two program buttons share one picker, and with it the
    // memory of the last choice.
    QCOMPARE(opened[2].filterIndex, 2);
    QCOMPARE(opened[2].fileName, page);
    QCOMPARE(d.diverse()->ui->Tekstbehandler->text(), QStringLiteral("/usr/bin/lowriter"));
    answers = {std::nullopt};
    press(d.diverse()->ui->SpeedButton10);
    QCOMPARE(opened[3].filterIndex, 2);
    QCOMPARE(opened[3].fileName, QStringLiteral("/usr/bin/lowriter"));
    QCOMPARE(d.diverse()->ui->RegneArk->text(), QString());
    // Picks filter 0 on purpose, though the picker opened with 2. The next opening from the
    // intranet button can then show that it follows the last choice and does not set a filter of
    // its own.
    answers = {std::make_pair(QStringLiteral("/usr/bin/localc"), 0)};
    press(d.diverse()->ui->SpeedButton10);
    QCOMPARE(d.diverse()->ui->RegneArk->text(), QStringLiteral("/usr/bin/localc"));
    // The intranet picker then opens with the filter chosen last.
    answers = {std::nullopt};
    press(d.system()->ui->Button2);
    // Index 5 because the intranet button has opened twice, the first program button once and the
    // second one twice before this.
    QCOMPARE(opened[5].filterIndex, 0);
    QCOMPARE(opened[5].fileName, QStringLiteral("/usr/bin/localc"));
    // A name the settings file cannot hold does not go into the field.
    answers = {std::make_pair(w.fx.path("Страница.htm"), 0)};
    press(d.system()->ui->Button2);
    QCOMPARE(d.system()->ui->intranett->text(), page);
    QCOMPARE(w.fx.messages.size(), 1);
    QVERIFY(w.fx.messages[0].startsWith(QStringLiteral("FEIL|")));

    // A picked page is stored as its folder and its file name, and loads back unchanged.
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.readOnDisk(QStringLiteral("FOLDERS"), QStringLiteral("intranett_folder")), w.fx.path("www/sider/"));
    QCOMPARE(w.onDisk("intranettfil"), QStringLiteral("start.htm"));
    QCOMPARE(w.onDisk("Tekstbehandling"), QStringLiteral("/usr/bin/lowriter"));
    QCOMPARE(w.onDisk("Regneark"), QStringLiteral("/usr/bin/localc"));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.system()->ui->intranett->text(), page);
}

void TestTimesetuTabs::realPickers()
{
    World w;
    const QString page = w.fx.path("www/side.htm");
    w.fx.writeFile(page, "<html></html>");
    // Beside the page: a program the user may run and a folder.
    const QString program = w.fx.path("www/verktøy");
    w.fx.writeFile(program, "#!/bin/sh\n");
    // The execute bit is what makes this a program for the picker; the name has no extension to go
    // by. The page beside it has no such bit and must be left out of the program list.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(w.fx.path("www/bilder")));
    TOppsettDialog d;
    d.show();
    // Owner of the timers below. If a check fails and the test returns early, the guard goes with
    // it and a timer still waiting is dropped, so its code cannot run with references to variables
    // that no longer exist.
    QObject guard;
    // A snapshot of the dialog. The checks run after the dialog has closed, so whatever they need
    // must be copied while it is open.
    struct Seen {
        QString title;
        QStringList filters;
        QString selectedFilter;
        QString suffix;
        QStringList listed; // what the list shows once it has read its folder
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool dirsOnly = false;
    };
    QList<Seen> seen;
    // Looks at the picker when it is open, then cancels it or, given a file, chooses it with a filter.
    auto inspect = [&](const QString& choose = {}, const QString& filter = {}) {
        // Must be armed before the press that opens the picker. That press does not return until
        // the modal dialog closes, and the timer fires in the dialog's own event loop. The two
        // arguments are captured by value because they are gone once inspect has returned.
        QTimer::singleShot(0, &guard, [&, choose, filter] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!picker)
                return;
            QStringList listed;
            // The name is one that Qt gives the list inside its file dialog. The folder picker is
            // not read, since its test looks only at the title, the mode and the folders-only
            // option.
            auto* list = picker->findChild<QListView*>(QStringLiteral("listView"));
            if (list && picker->fileMode() != QFileDialog::Directory) {
                // Starts over at each try, because the waiting loop calls it repeatedly and the
                // rows would otherwise pile up. Sorting makes the result independent of the order
                // in which the view shows the files.
                auto read = [&] {
                    listed.clear();
                    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                        listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
                    listed.sort();
                    return !listed.isEmpty();
                };
                // Qt reads the folder in the background, so the list can be empty just after the
                // dialog opens. The wait keeps events running until a row turns up.
                if (!QTest::qWaitFor(read))
                    qWarning("the picker listed nothing");
            }
            // Recorded before a filter or a name is set, so it shows how the program opened the
            // dialog and not what the test did to it.
            seen << Seen{picker->windowTitle(),
                         picker->nameFilters(),
                         picker->selectedNameFilter(),
                         picker->defaultSuffix(),
                         listed,
                         picker->fileMode(),
                         picker->testOption(QFileDialog::ShowDirsOnly)};
            if (choose.isEmpty()) {
                picker->reject();
                return;
            }
            picker->selectNameFilter(filter);
            auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(choose);
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class. It is virtual, and the file dialog's own version still runs.
            static_cast<QDialog*>(picker)->accept();
            // A file dialog stays open when it does not accept the name. It is then cancelled,
            // because the press would otherwise wait for it without end.
            if (picker->isVisible())
                picker->reject();
        });
    };
    // The second and third entries have the same pattern. What sets the program filter apart is
    // not in its text, which is why the list of files is checked as well.
    const QStringList filters{"Hyper Text Markup Language (*.HTM*)", "Alle filter (*)", "Programfiler (*)"};

    // Opened with the first filter and confirmed with the second, so the index kept afterwards is
    // 1.
    inspect(page, filters[1]);
    press(d.system()->ui->Button2);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].filters, filters);
    QCOMPARE(seen[0].selectedFilter, filters[0]);
    QCOMPARE(seen[0].suffix, QStringLiteral("HTM"));
    QCOMPARE(seen[0].mode, QFileDialog::ExistingFile);
    QCOMPARE(d.system()->ui->intranett->text(), page);
    QCOMPARE(d.OpenDialog.filterIndex, 1);
    QCOMPARE(d.OpenDialog.fileName, page);

    // The program pickers show folders and the files the user may run, and a
    // program's name typed without extension is taken as it is.
    inspect(QStringLiteral("verktøy"), filters[2]);
    press(d.diverse()->ui->SpeedButton9);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].selectedFilter, filters[2]);
    // The intranet picker has HTM as its default extension. It must be gone here, or the typed
    // name would be completed to verktøy.HTM.
    QCOMPARE(seen[1].suffix, QString());
    // The page side.htm is in the same folder but cannot be run, so the folder and the program are
    // what is left.
    QCOMPARE(seen[1].listed, QStringList({"bilder", "verktøy"}));
    QCOMPARE(d.diverse()->ui->Tekstbehandler->text(), program);

    // The folder picker: only folders, the prompt as its caption; a cancel keeps the field.
    const QString before = d.mapper()->ui->kopimappe->text();
    // Called without a file, which makes the timer cancel the dialog.
    inspect();
    press(d.mapper()->ui->SpeedButton2);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[2].title, QStringLiteral("Velg mappe"));
    QCOMPARE(seen[2].mode, QFileDialog::Directory);
    QVERIFY(seen[2].dirsOnly);
    QCOMPARE(d.mapper()->ui->kopimappe->text(), before);
    QVERIFY(w.fx.messages.isEmpty());
}

// ---------------------------------------------------------------- text files

// clang-format off
void TestTimesetuTabs::textFiles_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QByteArray>("written");
    // CR LF, a lone LF and a lone CR each count as one line end. In the memo they become LF, and a
    // save writes CR LF for every one of them, so a file with mixed ends comes out uniform even
    // when nobody has typed in it.
    QTest::newRow("program text file, CR LF") << "Memo" << "oppsett.TXT" << QByteArray("Med vennlig hilsen\r\nFirma")
        << "Med vennlig hilsen\nFirma" << QByteArray("Med vennlig hilsen\r\nFirma");
    QTest::newRow("FIRMA.TXV, lone LF") << "SdtTekst" << "FIRMA.TXV" << QByteArray("a\nb\n") << "a\nb\n"
        << QByteArray("a\r\nb\r\n");
    QTest::newRow("FIRMA.TXP, lone CR") << "StdTekst2" << "FIRMA.TXP" << QByteArray("a\rb") << "a\nb"
        << QByteArray("a\r\nb");
    // Blank lines survive: the CR LF CR LF after Bygg is two line ends and stays two. The byte f8
    // is ø in code page 1252.
    QTest::newRow("FIRMA.TXB, mixed with blank lines") << "Bransjetekst" << "FIRMA.TXB"
        << QByteArray("Bygg\r\n\r\nElektro\rR\xf8r\n") << "Bygg\n\nElektro\nRør\n"
        << QByteArray("Bygg\r\n\r\nElektro\r\nR\xf8r\r\n");
    // The bytes 96, a0 and 80 are the en dash, the no-break space and the euro sign. 96 and 80 are
    // where code page 1252 differs from Latin-1. The text has no line end at the bottom, and the
    // save must not add one.
    QTest::newRow("FIRMA.TXL, code page 1252, no last line end") << "Leveringstekst" << "FIRMA.TXL"
        << QByteArray("Posten \x96 \xe6\xf8\xe5\xa0\x80") << QStringLiteral("Posten – æøå\u00a0€")
        << QByteArray("Posten \x96 \xe6\xf8\xe5\xa0\x80");
    QTest::newRow("FIRMA.TXL, empty") << "Leveringstekst" << "FIRMA.TXL" << QByteArray() << "" << QByteArray();
}
// clang-format on

void TestTimesetuTabs::textFiles()
{
    QFETCH(QString, memo);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shownAs);
    QFETCH(QByteArray, written);
    World w;
    const QString path = w.fx.path("work/") + file;
    w.fx.writeFile(path, bytes);
    TOppsettDialog d;
    d.show();
    auto* edit = d.findChild<QPlainTextEdit*>(memo);
    QVERIFY(edit);
    // Read through memoText because toPlainText turns a no-break space into an ordinary one, and
    // the FIRMA.TXL row needs to see the difference.
    QCOMPARE(binding::convert::memoText(edit), shownAs);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(Fixture::readFile(path), written);
    QVERIFY(w.fx.messages.isEmpty());
}

void TestTimesetuTabs::missingTextFiles()
{
    World w;
    TOppsettDialog d;
    d.show();
    // Memos and files are listed in the same order, and index i pairs them throughout the test.
    // The text typed into each holds its number, so a memo saved to the wrong file would show.
    const QList<QPlainTextEdit*> memos{d.tekster()->ui->Memo, d.tekster()->ui->SdtTekst, d.tekster()->ui->StdTekst2,
                                       d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst};
    const QStringList files{hs_reg::ProgramTextPath(), w.fx.path("work/FIRMA.TXV"), w.fx.path("work/FIRMA.TXP"),
                            w.fx.path("work/FIRMA.TXB"), w.fx.path("work/FIRMA.TXL")};
    QCOMPARE(files[0], w.fx.path("work/oppsett.TXT"));
    for (QPlainTextEdit* memo : memos)
        QCOMPARE(memo->toPlainText(), QString());
    // Typed as the user does, lines ended with Enter.
    for (int i = 0; i < memos.size(); ++i) {
        showPageOf(memos[i]);
        memos[i]->setFocus();
        QTest::keyClicks(memos[i], QStringLiteral("Linje %1").arg(i));
        QTest::keyClick(memos[i], Qt::Key_Return);
        QTest::keyClicks(memos[i], QStringLiteral("slutt"));
    }
    // No file: a reload keeps what the memos hold.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("Linje 3\nslutt"));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // Enter is LF inside the memo and CR LF in the file. The five files did not exist before this
    // save, so it also shows that they are created.
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(Fixture::readFile(files[i]), QStringLiteral("Linje %1\r\nslutt").arg(i).toLatin1());
    // A file deleted while the dialog is open: its memo keeps its text over a reload.
    QVERIFY(QFile::remove(files[3]));
    // Both memos are changed, but only the file for Bransjetekst is gone. SdtTekst still has its
    // file, so the reload brings back "Linje 1" there; that proves that the reload ran while the
    // other memo was left as it was.
    d.tekster()->ui->Bransjetekst->setPlainText(QStringLiteral("endret"));
    d.tekster()->ui->SdtTekst->setPlainText(QStringLiteral("endret"));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("endret"));
    QCOMPARE(d.tekster()->ui->SdtTekst->toPlainText(), QStringLiteral("Linje 1\nslutt"));
    // An empty memo gives an empty file.
    d.tekster()->ui->Leveringstekst->clear();
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    // The size of a missing file is also reported as 0, so the test first makes sure that the file
    // exists.
    QVERIFY(QFileInfo(files[4]).isFile());
    QCOMPARE(QFileInfo(files[4]).size(), 0);
    // The save creates the deleted file again from the text that its memo had kept.
    QCOMPARE(Fixture::readFile(files[3]), QByteArray("endret"));
    QVERIFY(w.fx.messages.isEmpty());
}

// clang-format off
void TestTimesetuTabs::unreadableTextFiles_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reported");
    QTest::newRow("the program text file: one message per load") << "Memo" << "oppsett.TXT" << true;
    QTest::newRow("FIRMA.TXB: no message") << "Bransjetekst" << "FIRMA.TXB" << false;
}
// clang-format on

void TestTimesetuTabs::unreadableTextFiles()
{
    QFETCH(QString, memo);
    QFETCH(QString, file);
    QFETCH(bool, reported);
    World w(settings({"Net_Alias=Nett", "MailAtFax=Ja"}));
    // A folder where the file should be: it exists, but cannot be read.
    QVERIFY(QDir().mkpath(w.fx.path("work/") + file));
    // These two files are readable, so they show whether one failure stops the rest of the load.
    w.fx.writeFile(w.fx.path("work/FIRMA.TXV"), "vare");
    w.fx.writeFile(w.fx.path("work/FIRMA.TXL"), "levering");
    TOppsettDialog d;
    d.show();
    auto* edit = d.findChild<QPlainTextEdit*>(memo);
    QCOMPARE(edit->toPlainText(), QString());
    const QStringList once{kTextError};
    // Showing the dialog is one load, so the program text file gives one message here. The reload
    // further down gives the second, and FIRMA.TXB gives none on either.
    QCOMPARE(w.fx.messages, reported ? once : QStringList());
    // The load went on: the other files and the groups after the text files.
    QCOMPARE(d.tekster()->ui->SdtTekst->toPlainText(), QStringLiteral("vare"));
    QCOMPARE(d.tekster()->ui->Leveringstekst->toPlainText(), QStringLiteral("levering"));
    QCOMPARE(d.databaser()->ui->Standard->text(), QStringLiteral("Nett"));
    QVERIFY(d.system()->ui->MtoF->isChecked());
    // A reload: the memo keeps its text, and the message comes once more.
    edit->setPlainText(QStringLiteral("mitt"));
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(edit->toPlainText(), QStringLiteral("mitt"));
    const QStringList twice{kTextError, kTextError};
    QCOMPARE(w.fx.messages, reported ? twice : QStringList());
    // Readable again: the next reload shows it, and "Bruk" writes it.
    QVERIFY(QDir().rmdir(w.fx.path("work/") + file));
    // The path is a normal file from now on. The reload replaces "mitt" with the file's text, and
    // since the file has been read, the save that follows may write to it.
    w.fx.writeFile(w.fx.path("work/") + file, "lesbar");
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    QCOMPARE(edit->toPlainText(), QStringLiteral("lesbar"));
    edit->setPlainText(QStringLiteral("ny"));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(Fixture::readFile(w.fx.path("work/") + file), QByteArray("ny"));
    // The load that succeeded and the save add no message, so the count stays at that of the two
    // failed loads.
    QCOMPARE(w.fx.messages, reported ? twice : QStringList());
}

// clang-format off
void TestTimesetuTabs::failedTextFileStopsTheSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder in place of FIRMA.TXP, O&k") << "folder" << "ok";
    QTest::newRow("a folder in place of FIRMA.TXP, Bruk") << "folder" << "bruk";
    QTest::newRow("a read-only FIRMA.TXP, O&k") << "read-only" << "ok";
}
// clang-format on

void TestTimesetuTabs::failedTextFileStopsTheSave()
{
    QFETCH(QString, fault);
    QFETCH(QString, how);
    // Each key has an old value, which lets the checks below tell "not saved" from "saved as
    // empty".
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Gammel", "Varer_databaseTekst_0=gammel",
                      "Database_Dokument_Mappe=gammel", "Database_SistBrukt=gammel", "MailAtFax=Nei"}));
    const QString txp = w.fx.path("work/FIRMA.TXP");
    const QString txv = w.fx.path("work/FIRMA.TXV");
    w.fx.writeFile(txv, "gammel v");
    // Two ways to make the same file impossible to write: a folder stands where the file should
    // be, or the file lacks the right to write. In the second case the old text can also be
    // checked afterwards.
    if (fault == u"folder") {
        QVERIFY(QDir().mkpath(txp));
    } else {
        w.fx.writeFile(txp, "gammel p");
        QVERIFY(QFile::setPermissions(txp, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    TOppsettDialog d;
    d.show();
    // The edits are spread over both sides of the text files in the save order. The company name
    // and the grid are saved before them; the document database, the standard database and the
    // e-mail option come after.
    typeInto(d.firma()->ui->bNavn, "Ny");
    typeIntoCell(d.databaser()->ui->Grid, 0, "ny");
    d.tekster()->ui->Memo->setPlainText(QStringLiteral("program"));
    d.tekster()->ui->StdTekst2->setPlainText(QStringLiteral("salg"));
    d.tekster()->ui->SdtTekst->setPlainText(QStringLiteral("vare"));
    d.tekster()->ui->Bransjetekst->setPlainText(QStringLiteral("bransje"));
    d.tekster()->ui->Leveringstekst->setPlainText(QStringLiteral("levering"));
    typeInto(d.databaser()->ui->Dedit, "ny");
    typeInto(d.databaser()->ui->Standard, "ny");
    d.system()->ui->MtoF->setChecked(true);
    // Read after the dialog has been shown, because the load may itself write to the file, as it
    // does for missing folders. The later comparison then covers only the failed save.
    const QByteArray onDiskBefore = Fixture::readFile(w.ini);

    QTest::mouseClick(how == u"ok" ? d.OKBtn : d.BitBtn1, Qt::LeftButton);
    // Holds for both buttons: even O&k must leave the dialog open when the save fails, or the user
    // would lose what was typed.
    QVERIFY(d.isVisible());
    QCOMPARE(w.fx.messages.size(), 1);
    // The text after the last colon is the reason. It differs between the two faults, so it is
    // printed on a failure but not compared.
    QVERIFY2(w.fx.messages[0].startsWith(QStringLiteral("FEIL|Kan ikke lagre filen ") + txp + QStringLiteral(": ")),
             qPrintable(w.fx.messages[0]));
    // The program text file was written; FIRMA.TXP failed and the files after it were not written.
    QCOMPARE(Fixture::readFile(hs_reg::ProgramTextPath()), QByteArray("program"));
    if (fault == u"folder")
        QVERIFY(QFileInfo(txp).isDir());
    else
        QCOMPARE(Fixture::readFile(txp), QByteArray("gammel p"));
    // FIRMA.TXV is the second memo on the tab, yet it is still old here: the save goes from the
    // program text file to FIRMA.TXP and reaches FIRMA.TXV later. The order of the pages is not
    // the order of the save.
    QCOMPARE(Fixture::readFile(txv), QByteArray("gammel v"));
    QVERIFY(!QFileInfo::exists(w.fx.path("work/FIRMA.TXB")));
    QVERIFY(!QFileInfo::exists(w.fx.path("work/FIRMA.TXL")));
    // No flush; the keys saved before the text files are in memory, the database fields
    // and the e-mail option after them are not.
    QCOMPARE(Fixture::readFile(w.ini), onDiskBefore);
    QCOMPARE(hs_reg::ReadIniString("Firma_Navn"), QStringLiteral("Ny"));
    QCOMPARE(hs_reg::ReadIniString("Varer_databaseTekst_0"), QStringLiteral("ny"));
    QCOMPARE(hs_reg::ReadIniString("Database_Dokument_Mappe"), QStringLiteral("gammel"));
    QCOMPARE(hs_reg::ReadIniString("Database_SistBrukt"), QStringLiteral("gammel"));
    QCOMPARE(hs_reg::ReadIniString("MailAtFax"), QStringLiteral("Nei"));

    // Mended, the next save writes everything and flushes; "O&k" then closes.
    if (fault == u"folder")
        QVERIFY(QDir().rmdir(txp));
    else
        QVERIFY(QFile::setPermissions(txp, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The same button again with nothing typed in between, so what reaches the disk now must have
    // been kept in the fields through the failed save.
    QTest::mouseClick(how == u"ok" ? d.OKBtn : d.BitBtn1, Qt::LeftButton);
    QCOMPARE(d.isVisible(), how != u"ok");
    // Still the one message from the first try; the second save has nothing to report.
    QCOMPARE(w.fx.messages.size(), 1);
    QCOMPARE(Fixture::readFile(txp), QByteArray("salg"));
    QCOMPARE(Fixture::readFile(txv), QByteArray("vare"));
    QCOMPARE(Fixture::readFile(w.fx.path("work/FIRMA.TXB")), QByteArray("bransje"));
    QCOMPARE(Fixture::readFile(w.fx.path("work/FIRMA.TXL")), QByteArray("levering"));
    QCOMPARE(w.onDisk("Database_Dokument_Mappe"), QStringLiteral("ny"));
    QCOMPARE(w.onDisk("Database_SistBrukt"), QStringLiteral("ny"));
    QCOMPARE(w.onDisk("MailAtFax"), QStringLiteral("Ja"));
    QCOMPARE(w.onDisk("Firma_Navn"), QStringLiteral("Ny"));
}

// clang-format off
void TestTimesetuTabs::textFileChangedByAnotherProgram_data()
{
    QTest::addColumn<QByteArray>("loaded");   // FIRMA.TXB when the dialog loads; null: missing
    QTest::addColumn<QString>("typed");       // into its memo; null: nothing
    QTest::addColumn<QString>("then");        // "Hent", "Bruk", or "Bruk" and " igjen" typed on, before the other program
    QTest::addColumn<QByteArray>("other");    // what the other program writes; null: nothing
    QTest::addColumn<QByteArray>("saved");    // FIRMA.TXB after "Bruk"
    QTest::addColumn<bool>("copy");           // the other program's text kept beside it
    // The memo is as it was loaded, so the user has nothing to save there. The save leaves "annen"
    // in the file and brings it into the memo.
    QTest::newRow("untouched: the other program's text stays, and shows")
        << QByteArray("gammel") << QString() << "" << QByteArray("annen") << QByteArray("annen") << false;
    // Here both sides have changed the text. The file gets "min", and "annen" goes into a copy
    // beside it, so neither is lost.
    QTest::newRow("typed: the user's text is saved, the other's kept")
        << QByteArray("gammel") << "min" << "" << QByteArray("annen") << QByteArray("min") << true;
    // The reload finds no file and leaves "min" in the memo. It must still count as typed by the
    // user, or the other program's text would win at the save.
    QTest::newRow("typed without a file, then Hent: still the user's")
        << QByteArray() << "min" << "Hent" << QByteArray("annen") << QByteArray("min") << true;
    // What a save wrote is what the memo loaded from then on.
    QTest::newRow("typed and saved, then the other's text: it stays, and shows")
        << QByteArray("gammel") << "min" << "Bruk" << QByteArray("annen") << QByteArray("annen") << false;
    // The other text begins with what the user saved. That makes no difference: the memo has not
    // changed since the save, so the longer text stays in the file and is shown.
    QTest::newRow("saved, then the other program adds to it: the addition shows")
        << QByteArray("gammel") << "min" << "Bruk" << QByteArray("min og mer") << QByteArray("min og mer") << false;
    // Before the second save the file holds "min", which is what the dialog itself wrote last. It
    // is not another program's text, so "min igjen" replaces it without a copy.
    QTest::newRow("saved, typed on and saved again: no copy of the user's own text")
        << QByteArray("gammel") << "min" << "Bruk+ igjen" << QByteArray() << QByteArray("min igjen") << false;
}
// clang-format on

// Another program writes FIRMA.TXB while the dialog is open, and "Bruk" comes
// before the dialog has seen the change.
void TestTimesetuTabs::textFileChangedByAnotherProgram()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, saved);
    QFETCH(bool, copy);
    World w;
    const QString txb = w.fx.path("work/FIRMA.TXB");
    if (!loaded.isNull())
        w.fx.writeFile(txb, loaded);
    TOppsettDialog d;
    d.show();
    if (!typed.isNull()) {
        showPageOf(d.tekster()->ui->Bransjetekst);
        d.tekster()->ui->Bransjetekst->setFocus();
        // Selects what was loaded, so that the first key replaces it; otherwise "min" would be
        // mixed into "gammel".
        d.tekster()->ui->Bransjetekst->selectAll();
        QTest::keyClicks(d.tekster()->ui->Bransjetekst, typed);
    }
    if (then == u"Hent")
        QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    if (then.startsWith(u"Bruk")) {
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        // The first save must have reached the disk before the other program writes, since the
        // rows with "Bruk" build on that text.
        QCOMPARE(Fixture::readFile(txb), typed.toLatin1());
        d.tekster()->ui->Bransjetekst->moveCursor(QTextCursor::End);
        // Skips "Bruk" and the plus sign: "Bruk+ igjen" leaves " igjen" to type. For "Bruk" alone
        // nothing is left and no key is sent. The cursor was moved to the end so that the rest is
        // added after the saved text.
        QTest::keyClicks(d.tekster()->ui->Bransjetekst, then.mid(5));
    }
    if (!other.isNull())
        w.fx.writeFile(txb, other);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);

    QCOMPARE(Fixture::readFile(txb), saved);
    QCOMPARE(binding::convert::memoText(d.tekster()->ui->Bransjetekst), QString::fromLatin1(saved));
    // The copy has the name of the text file with ".annet-" and more after it. The pattern leaves
    // the last part open, and the real name found here is then looked for in the message.
    const QStringList copies = QDir(w.fx.path("work")).entryList({QStringLiteral("FIRMA.TXB.annet-*")}, QDir::Files);
    QCOMPARE(copies.size(), copy ? 1 : 0);
    QCOMPARE(w.fx.messages.size(), copy ? 1 : 0);
    if (copy) {
        QCOMPARE(Fixture::readFile(w.fx.path("work/") + copies[0]), other);
        QVERIFY2(w.fx.messages[0].startsWith(QStringLiteral("Advarsel|")) && w.fx.messages[0].contains(copies[0]),
                 qPrintable(w.fx.messages[0]));
    }
    // The label tells the user that newer text was taken in from disk. It shows in the rows where
    // the other program's text won, but not where a copy was made and not where no other program
    // wrote.
    QCOMPARE(d.LabelOppdatert->isVisible(), !copy && !other.isNull());
}

void TestTimesetuTabs::memosAndGridTakeOnlyCodePage1252()
{
    World w;
    TOppsettDialog d;
    d.show();
    showPageOf(d.tekster()->ui->Bransjetekst);
    d.tekster()->ui->Bransjetekst->setFocus();
    // Ø, € and æ are in code page 1252 and the check mark is not. The character is sent as the
    // text of the key event, with no key code, so what goes in depends on the text alone. Each is
    // a separate event, so only the one that does not fit is dropped.
    for (QChar ch : QStringLiteral("Ø€✓æ"))
        QTest::sendKeyEvent(QTest::Click, d.tekster()->ui->Bransjetekst, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("Ø€æ"));
    // A paste the file cannot hold is refused whole; one it can hold goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral("Ba✓"));
    d.tekster()->ui->Bransjetekst->paste();
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("Ø€æ"));
    // The en dash is outside Latin-1 but inside code page 1252, so this text fits and goes in at
    // the cursor.
    QGuiApplication::clipboard()->setText(QStringLiteral(" – å"));
    d.tekster()->ui->Bransjetekst->paste();
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("Ø€æ – å"));

    // The editor of a grid cell filters typed characters in the same way as the memos do.
    typeIntoCell(d.databaser()->ui->Grid, 1, QStringLiteral("Ø€✓æ"));
    QCOMPARE(cellText(d.databaser()->ui->Grid, 1), QStringLiteral("Ø€æ"));
}

// A settings folder that takes no new file (a file system without a free
// inode; a folder that is immutable or this user may not write acts alike):
// "Bruk" writes the five text files and the settings file in place, each
// under a private lock, and says nothing.
void TestTimesetuTabs::textFilesInAFolderThatTakesNoNewFile()
{
    // Mounting a file system is reserved for root, so the test is skipped for others with a reason
    // in the log.
    if (!testsupport::RunningAsRoot())
        QSKIP("a tmpfs without free inodes needs root: the text files in a full folder are not tried");
    World w;
    const QString folder = w.fx.path("delt");
    // Its own folder, the settings file and the five text files.
    testsupport::MountedTmpfs fs(folder, QStringLiteral("size=1m,nr_inodes=7"));
    if (!fs.mounted())
        QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(fs.error())));
    const QString ini = folder + QStringLiteral("/TOVALDIR.INI");
    w.fx.writeFile(ini, settings({"Firma_Navn=Gammel", "Arbeid_ArbeidstidStart=07:30"}));
    // The text files lie beside the settings file, so the path has to be set before their names
    // are asked for.
    hs_reg::SetSettingsPath(ini);
    const QStringList files = hs_reg::StandardTextFiles();
    for (const QString& file : files)
        w.fx.writeFile(file, "gammel tekst");
    hs_reg::LoadIniFile();
    TOppsettDialog d;
    d.show();
    // The order must be that of StandardTextFiles, because the check after the save pairs file i
    // with memo i.
    QList<QPlainTextEdit*> memos{d.tekster()->ui->Memo, d.tekster()->ui->SdtTekst, d.tekster()->ui->StdTekst2,
                                 d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst};
    // The memo's own name is used as its text, so a text that lands in the wrong file is noticed.
    // The line break shows that CR LF is written on this path too.
    for (QPlainTextEdit* memo : memos)
        memo->setPlainText(memo->objectName() + QStringLiteral("\nny"));
    typeInto(d.firma()->ui->bNavn, QStringLiteral("Ny"));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(w.fx.messages, QStringList());
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(Fixture::readFile(files[i]), memos[i]->objectName().toLatin1() + "\r\nny");
    // A fresh reader on the path, so the value comes from the disk and not from the settings the
    // program holds in memory.
    platform::MemIniFile disk;
    QCOMPARE(disk.load(ini), platform::MemIniFile::LoadResult::Loaded);
    QCOMPARE(disk.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Ny"));
    // The settings file and the five texts make six. Hidden files are counted, so a lock or a
    // temporary file left behind would show.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);
}

// clang-format off
void TestTimesetuTabs::textFileThisUserCannotReadIsNotWrittenOver_data()
{
    // Owner and mode are numbers so that the same values can be used to create the file and to
    // check afterwards that it still has them.
    QTest::addColumn<uint>("owner");   // of FIRMA.TXB
    QTest::addColumn<uint>("mode");
    QTest::newRow("root's file, 0600") << uint(0) << uint(0600);
    // Its owner could replace it by rename: what it never read is kept all the same.
    QTest::newRow("the user's own file, write only") << uint(testsupport::kUserA.uid) << uint(0200);
}
// clang-format on

// A standard text file that this user cannot read is passed by at the load
// and never written over: "Bruk" stops at it with a message that names it and
// the reason, and the file keeps its text.
void TestTimesetuTabs::textFileThisUserCannotReadIsNotWrittenOver()
{
    QFETCH(uint, owner);
    QFETCH(uint, mode);
    // The test needs to start a process as another user. Where that cannot be done, the helper
    // returns the reason and it becomes the text of the skip.
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": a text file another user cannot read is not tried")));
    Fixture fx;
    // The other user must be able to pass through the fixture's root to reach the folder inside
    // it.
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    // Open to everyone, like the settings file below, so the user can create and write files here.
    // The rights of FIRMA.TXB are then the only thing in the way.
    QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0777));
    const QString ini = folder + QStringLiteral("/TOVALDIR.INI");
    QVERIFY(testsupport::MakeFileAs(ini, settings({"Arbeid_ArbeidstidStart=07:30"}), 0, 0, 0666));
    const QString txb = folder + QStringLiteral("/FIRMA.TXB");
    QVERIFY(testsupport::MakeFileAs(txb, "bransjer som ingen har lest", owner, 0, mode));
    // A user id belongs to a whole process, so the dialog runs in a child process under the other
    // user while the test keeps its own rights to inspect the result.
    QProcess child;
    QProcessEnvironment env = testsupport::EnvironmentOf(fx.root(), &testsupport::kUserA);
    // The other user may have no access to a display, so the child draws to memory.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The program gets the settings file and then pairs of memo name and text to fill in. One of
    // the texts is for the file that cannot be read, the other for a file that comes earlier in
    // the save.
    testsupport::StartAs(child, &testsupport::kUserA, QStringLiteral(DIALOG_SAVE_EXE),
                         {ini, QStringLiteral("Bransjetekst=ny"), QStringLiteral("StdTekst2=salg")});
    QVERIFY(child.waitForStarted(-1));
    // A minute at most, so a child that hangs fails the test instead of blocking the run.
    QVERIFY(child.waitForFinished(60000));
    const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The complete output is compared: one message and then "done". A second message, or a child
    // that ended before its last line, would fail here.
    QCOMPARE(said,
             QStringList({QStringLiteral("message: FEIL|Kan ikke lagre filen ") + txb
                              + QStringLiteral(": filen kunne ikke leses (ingen tilgang), og blir ikke skrevet over."),
                          QStringLiteral("done")}));
    QCOMPARE(Fixture::readFile(txb), QByteArray("bransjer som ingen har lest"));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(txb).constData(), &st) == 0);
    // A file replaced by rename would come back with the writing user as its owner or with other
    // rights. The same owner and mode, together with the same text, show that it was left alone.
    // The mask removes the bits for the file type.
    QCOMPARE(uint(st.st_uid), owner);
    QCOMPARE(uint(st.st_mode & 07777), mode);
    // The files before it in the save order are written; the ones after it are not.
    QCOMPARE(Fixture::readFile(folder + QStringLiteral("/FIRMA.TXP")), QByteArray("salg"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/FIRMA.TXL")));
}

// Supplies main with a QApplication, which widgets need. The include after it brings in the
// generated code for the class, which is needed here because the class is defined in a source file
// and not in a header.
QTEST_MAIN(TestTimesetuTabs)
#include "tst_setupdialog_tabs.moc"
