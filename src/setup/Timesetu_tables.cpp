// The binding tables of the setup dialog's tabs. Each tab adds its rows to the
// groups of the load order (lesGroups) and of the save order (skrivGroups).

#include "setup/Timesetu.h"

#include "environment/hs_reg.h"
#include "platform/gui/printers.h"
#include "platform/gui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace binding;

// Builds the rows of the Firma tab once and hands copies of them to one load group and two save
// groups. The rows are made from the widgets of firma()->ui, so that page must exist before this
// runs. A field added to company or user here takes part in both directions without further
// change.
void TOppsettDialog::bindFirma()
{
    // ---- Firma: the company fields, then the user fields ----
    const Group company = {
        text(firma()->ui->bNavn, "Firma_Navn"),
        text(firma()->ui->bPostAdr, "Firma_PostAdresse"),
        text(firma()->ui->bGateAdr, "Firma_GateAdresse"),
        text(firma()->ui->bPostNr, "Firma_PostNr"),
        text(firma()->ui->bPostSted, "Firma_PostSted"),
        text(firma()->ui->bEmail, "Firma_Epost"),
        text(firma()->ui->bTelefon, "Firma_Telefon"),
        text(firma()->ui->bTelefax, "Firma_Telefax"),
        text(firma()->ui->bMobil, "Firma_Mobil"),
        text(firma()->ui->bOrgnr, "Firma_OrgNr"),
        text(firma()->ui->bKontoNr, "Firma_KontoNr"),
    };
    // The field labelled "initialer:" holds the user name, the one labelled "navn:" the full name.
    const Group user = {
        text(firma()->ui->eBruker, "Brukernavn"),
        text(firma()->ui->eInitialer, "FulltNavn"),
    };
    // The groups are indexed by the enums in Timesetu.h, so the order of the walk comes from the
    // enum values and not from the order in which the bind methods or their blocks run. Assigning,
    // rather than appending, also means that a second run replaces the rows instead of doubling
    // them.
    lesGroups[LesFirma] = company;
    // The load takes both parts in one go: 11 company rows followed by 2 user rows, 13 in all.
    lesGroups[LesFirma].insert(lesGroups[LesFirma].end(), user.begin(), user.end());
    skrivGroups[SkrivFirmaCompany] = company;
    // The user rows need a group of their own because the save walks the print, page and first
    // folder groups between the company fields and these two.
    skrivGroups[SkrivFirmaUser] = user;
}

// Fills the groups of two tabs. Avdeling uses one list for both directions, while Arbeid is listed
// in load order and rearranged for the save.
void TOppsettDialog::bindAvdelingArbeid()
{
    // ---- Avdeling: department names, hour accounts, the sick-pay account ----
    const Group avdelingRows = {
        text(avdeling()->ui->avdeling1, "Avdeling1"),
        text(avdeling()->ui->avdeling2, "Avdeling2"),
        text(avdeling()->ui->avdeling3, "Avdeling3"),
        text(avdeling()->ui->avdeling4, "Avdeling4"),
        text(avdeling()->ui->avdeling5, "Avdeling5"),
        text(avdeling()->ui->avdeling6, "Avdeling6"),
        text(avdeling()->ui->avdeling7, "Avdeling7"),
        text(avdeling()->ui->avdeling8, "Avdeling8"),
        text(avdeling()->ui->timekonto1, "Arbeid_Timekonto1"),
        text(avdeling()->ui->timekonto2, "Arbeid_Timekonto2"),
        text(avdeling()->ui->timekonto3, "Arbeid_Timekonto3"),
        text(avdeling()->ui->timekonto4, "Arbeid_Timekonto4"),
        text(avdeling()->ui->Timekonto5, "Arbeid_Timekonto5"),
        text(avdeling()->ui->Timekonto6, "Arbeid_Timekonto6"),
        text(avdeling()->ui->Timekonto7, "Arbeid_Timekonto7"),
        text(avdeling()->ui->Timekonto8, "Arbeid_Timekonto8"),
        text(avdeling()->ui->Timekonto9, "Arbeid_Sykelønnskonto"),
    };
    // The 17 rows, 8 department names and 9 accounts, are read and written in the same order, so
    // one list serves both groups.
    lesGroups[LesAvdeling] = avdelingRows;
    skrivGroups[SkrivAvdeling] = avdelingRows;

    // ---- Arbeid, in load order ----
    const Group arbeidRows = {
        text(arbeid()->ui->personbil, "Arbeid_KmSumBil"),
        text(arbeid()->ui->henger, "Arbeid_KmSumHenger"),
        text(arbeid()->ui->utstyr, "Arbeid_KmSumUtstyr"),
        text(arbeid()->ui->passasjer, "Arbeid_KmSumPassasjer"),
        time(arbeid()->ui->ArbeidStart, "Arbeid_ArbeidstidStart"),
        time(arbeid()->ui->ArbeidSlutt, "Arbeid_ArbeidstidSlutt"),
        integer(arbeid()->ui->PauseLengd1, "Arbeid_PauseLengd1"),
        integer(arbeid()->ui->PauseLengd2, "Arbeid_PauseLengd2"),
        integer(arbeid()->ui->PauseLengd3, "Arbeid_PauseLengd3"),
        integer(arbeid()->ui->PauseLengd4, "Arbeid_PauseLengd4"),
        time(arbeid()->ui->Pausetid1, "Arbeid_PauseTid1"),
        time(arbeid()->ui->Pausetid2, "Arbeid_PauseTid2"),
        time(arbeid()->ui->PauseTid3, "Arbeid_PauseTid3"),
        time(arbeid()->ui->Pausetid4, "Arbeid_PauseTid4"),
        integer(arbeid()->ui->SpinEditBorte, "Arbeid_Bortetillegg"),
        text(arbeid()->ui->Diett, "Arbeid_Diettpenger"),
        word(arbeid()->ui->RadioGroupBorte, "Arbeid_BorteProsent", "JA", "NEI", WordTest::TestOn),
        text(arbeid()->ui->atk, "Arbeid_Kostpris"),
        text(arbeid()->ui->ato, "Arbeid_Timepris"),
        text(arbeid()->ui->at5, "Arbeid_Timepris_50"),
        text(arbeid()->ui->at1, "Arbeid_Timepris_100"),
        text(arbeid()->ui->atreise, "Arbeid_Reise"),
        text(arbeid()->ui->Kmpris, "Arbeid_KmUtpris"),
    };
    lesGroups[LesArbeid] = arbeidRows;
    // InKeyOrder picks rows by key, and a row whose key is not named here does not reach the save
    // group. A new Arbeid field therefore has to be added both to arbeidRows and to this list, or
    // it is loaded but not saved. All 23 keys are named now; the difference from the load is that
    // the prices come before the three allowance keys, which go last as BorteProsent,
    // Bortetillegg, Diettpenger.
    skrivGroups[SkrivArbeid] = InKeyOrder(arbeidRows, {
        "Arbeid_KmSumBil", "Arbeid_KmSumHenger", "Arbeid_KmSumUtstyr", "Arbeid_KmSumPassasjer",
        "Arbeid_ArbeidstidStart", "Arbeid_ArbeidstidSlutt",
        "Arbeid_PauseLengd1", "Arbeid_PauseLengd2", "Arbeid_PauseLengd3", "Arbeid_PauseLengd4",
        "Arbeid_PauseTid1", "Arbeid_PauseTid2", "Arbeid_PauseTid3", "Arbeid_PauseTid4",
        "Arbeid_Kostpris", "Arbeid_Timepris", "Arbeid_Timepris_50", "Arbeid_Timepris_100", "Arbeid_Reise",
        "Arbeid_KmUtpris",
        "Arbeid_BorteProsent", "Arbeid_Bortetillegg", "Arbeid_Diettpenger",
    });
}

// Fills the groups of three tabs. Utskrift and Faktura are listed in load order and rearranged by
// key for the save, while Regnskap needs only one order. The lambdas in the Utskrift rows capture
// this and look at the widgets when they are called, not while the table is built; they are stored
// in members of the same dialog, so the pointer stays valid as long as they do.
void TOppsettDialog::bindRegnskapFakturaUtskrift()
{
    // ---- Utskrift, in load order. Each printer list is filled before its
    // index is set, and the index before its standard-printer box, which has
    // no key: it is checked when the list has nothing selected. ----
    const Group utskriftRows = {
        boolean(utskrift()->ui->Orientering, "RotatedView"),
        flag(utskrift()->ui->Fortrykt, "Skriver_Fortrykt"),
        flag(utskrift()->ui->VisSkriver, "Skriver_VisDialog"),
        listIndex(utskrift()->ui->Skriver, "Skriver_Index", platform::InstalledPrinters),
        custom("derived", utskrift()->ui->StandardSkriver, {}, [this] { utskrift()->ui->StandardSkriver->setChecked(utskrift()->ui->Skriver->currentIndex() < 0); }, {}),
        flag(utskrift()->ui->OrienteringBrev, "Skriver_OrienteringBrev"),
        flag(utskrift()->ui->FortryktBrev, "Skriver_FortryktHeader"),
        // The same listing as the list printer's, made a moment before in this load:
        // both lists show the printers as the print system gave them once.
        listIndex(utskrift()->ui->BrevSkriver, "Skriver_IndexBrev",
                  [this] {
                      // The names are copied from the items of Skriver, so its row must stay ahead
                      // of this one in the load; moved in front of it, this would copy whatever
                      // the list held before. An empty Skriver list gives an empty result here
                      // too.
                      QStringList printers;
                      for (int i = 0; i < utskrift()->ui->Skriver->count(); ++i)
                          printers << utskrift()->ui->Skriver->itemText(i);
                      return printers;
                  }),
        custom("derived", utskrift()->ui->StandardBrev, {}, [this] { utskrift()->ui->StandardBrev->setChecked(utskrift()->ui->BrevSkriver->currentIndex() < 0); }, {}),
        numberText(utskrift()->ui->topp, "Skriver_ToppMarg", 25),
        numberText(utskrift()->ui->bunn, "Skriver_BunnMarg", 25),
        numberText(utskrift()->ui->venstre, "Skriver_VenstreMarg", 25),
        numberText(utskrift()->ui->hoyre, "Skriver_HoyreMarg", 25),
        numberText(utskrift()->ui->Giro, "Girojustering", -4),
        flag(utskrift()->ui->Sidenummer, "Skriver_Sidenummer"),
        flag(utskrift()->ui->BrevSidenummer, "Skriver_BrevSidenummer"),
        flag(utskrift()->ui->konvolutt, "Skriver_Konvolutt"),
        text(utskrift()->ui->LogoJust, "Skriver_Logojustering"),
        flag(utskrift()->ui->LHJH, "PrnLHJH"),
        text(utskrift()->ui->FontHeader, "Skriver_HeaderFont"),
    };
    lesGroups[LesUtskrift] = utskriftRows;
    // Of the 20 load rows, 18 are named here. The two left out are the standard-printer boxes,
    // which have nothing to store because their state follows from the list index: -1 checks the
    // box, 0 or more clears it. The save also starts with Skriver_Index, where the load starts
    // with RotatedView.
    skrivGroups[SkrivUtskrift] = InKeyOrder(utskriftRows, {
        "Skriver_Index", "RotatedView", "Skriver_Fortrykt", "Skriver_VisDialog",
        "Skriver_IndexBrev", "Skriver_OrienteringBrev", "Skriver_FortryktHeader",
        "Skriver_ToppMarg", "Skriver_BunnMarg", "Skriver_VenstreMarg", "Skriver_HoyreMarg", "Girojustering",
        "Skriver_Sidenummer", "Skriver_BrevSidenummer", "Skriver_Konvolutt", "Skriver_Logojustering",
        "PrnLHJH", "Skriver_HeaderFont",
    });

    // ---- Regnskap: the same order both ways ----
    const Group regnskapRows = {
        text(regnskap()->ui->Konto2, "PosteringKontoFordring"),
        text(regnskap()->ui->Konto1, "PosteringKontoFaktura"),
        text(regnskap()->ui->Konto3, "PosteringKontoBank"),
        text(regnskap()->ui->Konto4, "PosteringKontoMVA"),
        text(regnskap()->ui->mva, "Satser_MVA"),
        text(regnskap()->ui->mva2, "Satser_MVA12"),
        text(regnskap()->ui->invavg, "Satser_INVAVG"),
    };
    // Fields and keys are paired row by row and not by the number in the widget name: Konto2 holds
    // PosteringKontoFordring and comes before Konto1, which holds PosteringKontoFaktura.
    lesGroups[LesRegnskap] = regnskapRows;
    skrivGroups[SkrivRegnskap] = regnskapRows;

    // ---- Faktura, in load order; the terms of payment are stored as their text ----
    const Group fakturaRows = {
        flag(faktura()->ui->Kravrunding, "KroneAvrunding"),
        text(faktura()->ui->FGebyr, "FakturaGebyr"),
        text(faktura()->ui->FGebyrUnder, "FakturaGebyrUnder"),
        text(faktura()->ui->PGebyr, "PurreGebyr"),
        text(faktura()->ui->RentenotaPros, "RentenotaProsent"),
        flag(faktura()->ui->SporGebyr, "SpørEtterGebyr"),
        text(faktura()->ui->FakturaDager, "FakturaDager"),
        flag(faktura()->ui->BrukListePrn, "BrukListeFaktura"),
        text(faktura()->ui->Fakturatekst1, "FakturaTekst1"),
        text(faktura()->ui->Fakturatekst2, "FakturaTekst2"),
        text(faktura()->ui->Purretekst1, "PurreTekst1"),
        text(faktura()->ui->Purretekst2, "PurreTekst2"),
    };
    lesGroups[LesFaktura] = fakturaRows;
    // The same 12 keys as in the load, with the fee rows moved to the end: the load reads
    // FakturaGebyr second, the save writes it ninth. As with the other rearranged tabs, a new row
    // must be named here to be saved.
    skrivGroups[SkrivFaktura] = InKeyOrder(fakturaRows, {
        "KroneAvrunding", "FakturaDager", "BrukListeFaktura",
        "FakturaTekst1", "FakturaTekst2", "PurreTekst1", "PurreTekst2",
        "SpørEtterGebyr", "FakturaGebyr", "FakturaGebyrUnder", "PurreGebyr", "RentenotaProsent",
    });
}

// Fills the groups of four tabs, whose rows are spread over several places in both walks. System
// alone has four load groups, and Mapper and Diverse are each loaded in one piece but saved in
// two. Where a field is read and written under different names, it gets a loadOnly row and a
// saveOnly row instead of one shared row.
void TOppsettDialog::bindDatabaserMapperDiverseSystem()
{
    // ---- System: the configuration server (first group both ways) ----
    const Group configServer = {
        text(system()->ui->eConfigServer, "ConfigServer"),
        text(system()->ui->eConfigID, "ConfigID"),
        text(system()->ui->eConfigPassord, "ConfigPassord"),
        boolean(system()->ui->eConfigBruker, "ConfigBruker"),
    };
    lesGroups[LesSystemConfigServer] = configServer;
    skrivGroups[SkrivSystemConfigServer] = configServer;

    // ---- System: the internet page, then the intranet page as a folder and a file name ----
    const Group pages = {
        text(system()->ui->internett, "HTML_HomePage"),
        pageSplit(system()->ui->intranett, "intranett", "intranettfil"),
    };
    lesGroups[LesSystemPages] = pages;
    skrivGroups[SkrivSystemPages] = pages;

    // ---- Mapper: the folders in load order, then the PDF folder as typed ----
    const Group mapperRows = {
        folder(mapper()->ui->rapport, "export\\html"),
        folder(mapper()->ui->vRapport, "export\\html\\varer"),
        folder(mapper()->ui->kopimappe, "backup"),
        folder(mapper()->ui->eDokument, "data\\docs"),
        folder(mapper()->ui->eKundemappe, "data\\kunder"),
        folder(mapper()->ui->eLeverandormappe, "data\\leverandorer"),
        folder(mapper()->ui->SyncEdit, "sync"),
        folder(mapper()->ui->eDatabase, "data"),
        text(mapper()->ui->PDFmappe, "PDF-mappe"),
    };
    lesGroups[LesMapper] = mapperRows;
    // The documents folder is also stored as typed, under a key no load reads.
    Group mapperSaves = mapperRows;
    // The row is added to a copy, after the load group has been set, so it cannot slip into the
    // load. The field eDokument is thus saved twice, once as a folder row and once as plain text.
    mapperSaves.push_back(saveOnly(text(mapper()->ui->eDokument, "MineDokumenter")));
    // A folder row is named by its path with "_folder" added, so "backup" above is "backup_folder"
    // here. The 10 save rows are split into two lists of 5, because the user fields of Firma are
    // written between them. A key must stand in exactly one of the lists: in neither it is not
    // saved, in both it is written twice.
    skrivGroups[SkrivMapperFirst] = InKeyOrder(mapperSaves, {
        "export\\html_folder", "export\\html\\varer_folder", "backup_folder", "data\\docs_folder", "MineDokumenter",
    });
    skrivGroups[SkrivMapperSecond] = InKeyOrder(mapperSaves, {
        "sync_folder", "data_folder", "data\\kunder_folder", "data\\leverandorer_folder", "PDF-mappe",
    });

    // ---- Diverse: the four field captions, then the two programs ----
    const Group captions = {
        text(diverse()->ui->Edit1, "FirmaDef1"),
        text(diverse()->ui->Edit2, "FirmaDef2"),
        text(diverse()->ui->Edit3, "FirmaDef3"),
        text(diverse()->ui->Edit4, "FirmaDef4"),
    };
    const Group programs = {
        text(diverse()->ui->Tekstbehandler, "Tekstbehandling"),
        text(diverse()->ui->RegneArk, "Regneark"),
    };
    // The load reads the 4 captions and the 2 programs as one group of 6. The save keeps them
    // apart, since the Regnskap group is written between them.
    lesGroups[LesDiverse] = captions;
    lesGroups[LesDiverse].insert(lesGroups[LesDiverse].end(), programs.begin(), programs.end());
    skrivGroups[SkrivDiversePrograms] = programs;

    // ---- System: the main server, read in any spelling, written as HovedServer.
    // Key names match without regard to case, so both are the one key. ----
    lesGroups[LesSystemMainServer] = {loadOnly(text(system()->ui->eServer, "Hovedserver"))};
    skrivGroups[SkrivDiverseCaptionsMainServer] = captions;
    // The main server has no save group of its own; it is the fifth and last row of the captions
    // group. In the load it does have its own group, right after Diverse.
    skrivGroups[SkrivDiverseCaptionsMainServer].push_back(saveOnly(text(system()->ui->eServer, "HovedServer")));

    // ---- Databaser: the database family, top to bottom in the order both
    // directions walk it; the member Personal has no read-only box ----
    struct Member {
        // The middle part of the member's keys, so changing a name here changes which stored
        // settings are read and written.
        const char* name;
        QLineEdit* mappe;
        QCheckBox* apnes;
        QCheckBox* eksklusiv;
        // May be null, which means that the member has no such box and gets no row for it.
        QCheckBox* skrivebeskyttet;
    };
    // The entries are filled by position, so the three check boxes must stay in the order of the
    // struct; swapping two of them still compiles but ties each to the other's key. The widget
    // names are no guide to the member: aedit belongs to Personal, oedit to Salg and kedit to
    // Reise.
    const Member family[] = {
        {"Dokument", databaser()->ui->Dedit, databaser()->ui->dop, databaser()->ui->de, databaser()->ui->ds},
        {"Personal", databaser()->ui->aedit, databaser()->ui->aop, databaser()->ui->ae, nullptr},
        {"Prosjekt", databaser()->ui->pedit, databaser()->ui->pop, databaser()->ui->pe, databaser()->ui->ps},
        {"Utstyr", databaser()->ui->uedit, databaser()->ui->uop, databaser()->ui->ue, databaser()->ui->usk},
        {"Salg", databaser()->ui->oedit, databaser()->ui->oop, databaser()->ui->oe, databaser()->ui->os},
        {"Varer", databaser()->ui->vedit, databaser()->ui->vop, databaser()->ui->ve, databaser()->ui->vs},
        {"Firma", databaser()->ui->fedit, databaser()->ui->fop, databaser()->ui->fe, databaser()->ui->fs},
        {"Timer", databaser()->ui->tedit, databaser()->ui->top, databaser()->ui->te, databaser()->ui->ts},
        {"Reise", databaser()->ui->kedit, databaser()->ui->kop, databaser()->ui->ke, databaser()->ui->ks},
        {"Regnskap", databaser()->ui->redit, databaser()->ui->rop, databaser()->ui->re, databaser()->ui->rs},
    };
    Group members;
    for (const Member& m : family) {
        // For "Dokument" the prefix is Database_Dokument, giving the keys Database_Dokument_Mappe,
        // Database_Dokument_Åpnes, Database_Dokument_Eksklusiv and
        // Database_Dokument_Skrivebeskyttet.
        const QString prefix = QStringLiteral("Database_") + QLatin1String(m.name);
        members.push_back(text(m.mappe, prefix + QStringLiteral("_Mappe")));
        members.push_back(flag(m.apnes, prefix + QStringLiteral("_Åpnes")));
        members.push_back(flag(m.eksklusiv, prefix + QStringLiteral("_Eksklusiv")));
        // Nine members add four rows and Personal adds three, so members ends up with 39 rows.
        // Without the test, a row would be built on a null check box.
        if (m.skrivebeskyttet)
            members.push_back(flag(m.skrivebeskyttet, prefix + QStringLiteral("_Skrivebeskyttet")));
    }
    // Loaded from Net_Alias, saved to Database_SistBrukt.
    const Binding standardLoad = loadOnly(text(databaser()->ui->Standard, "Net_Alias"));
    // Two one-way rows are needed because a single row would read and write the same key.
    const Binding standardSave = saveOnly(text(databaser()->ui->Standard, "Database_SistBrukt"));
    // The words differ between rows and are part of what is stored: "Ja" and "Nei" here, but "JA"
    // and "NEI" for Arbeid_BorteProsent. LagreNyPost is also the one word row built with TestOff,
    // so it should not be brought into line with its neighbours.
    const Group switches = {
        flag(databaser()->ui->AutoClose, "DataBase_AutoLukk"),
        numberText(databaser()->ui->AutoSec, "DataBase_AutoTimerSekund", 0),
        word(databaser()->ui->SlettPost, "Bekreft_Slett", "Ja", "Nei", WordTest::TestOn),
        word(databaser()->ui->LagreNyPost, "LagreNyPost", "Ja", "Nei", WordTest::TestOff),
    };
    Group& load = lesGroups[LesDatabaserFields];
    // Both groups hold 44 rows: 39 member rows, 4 switches and the Standard field. The field is
    // first in the load, but in the save it comes after the members and before the switches.
    load = {standardLoad};
    load.insert(load.end(), members.begin(), members.end());
    load.insert(load.end(), switches.begin(), switches.end());
    Group& save = skrivGroups[SkrivDatabaserFields];
    save = members;
    save.push_back(standardSave);
    save.insert(save.end(), switches.begin(), switches.end());

    // ---- System: the e-mail option (last group both ways) ----
    const Group email = {
        word(system()->ui->MtoF, "MailAtFax", "Ja", "Nei", WordTest::TestOn),
    };
    lesGroups[LesSystemEmail] = email;
    skrivGroups[SkrivSystemEmail] = email;
}

// Fills the article text group of Databaser and the group of Tekster. These are separate from the
// database fields bound elsewhere because both walks put the text files between the two Databaser
// groups.
void TOppsettDialog::bindTeksterArticleTexts()
{
    // ---- Databaser: the article texts of grid rows 0 to 24 (the 26th row has
    // no key), then the two article switches ----
    Group articles;
    // Row 0 gets the key Varer_databaseTekst_0 and row 24 gets Varer_databaseTekst_24. With the
    // two switches the group has 27 rows. Raising the limit would give the last grid row a key and
    // so start storing it.
    for (int row = 0; row < 25; ++row)
        articles.push_back(gridCell(databaser()->ui->Grid, row, QStringLiteral("Varer_databaseTekst_%1").arg(row)));
    articles.push_back(flag(databaser()->ui->VareTillegg, "BrukVaretillegg"));
    articles.push_back(flag(databaser()->ui->StrekkVareBilde, "StrekkVareBilde"));
    lesGroups[LesDatabaserArticleTexts] = articles;
    skrivGroups[SkrivDatabaserArticleTexts] = articles;

    // ---- Tekster: the program's own text file and the four standard text
    // files of the settings folder. Only an unreadable program text file is
    // reported; the save writes FIRMA.TXP before FIRMA.TXV. ----
    auto inSettingsFolder = [](const char* name) {
        // Returns a function, so the settings folder is asked for when the path is needed and not
        // while the table is built. Nothing is put between folder and name, so the folder text
        // must end with its own separator. Only the pointer to the name is captured, which works
        // for the string literals passed below because they last as long as the program.
        return [name] { return hs_reg::SettingsFolder() + QLatin1String(name); };
    };
    const Binding programTexts = textFile(tekster()->ui->Memo, hs_reg::ProgramTextPath, [] {
        platform::ShowMessage(QStringLiteral("Feil"), QStringLiteral("Feil under åpning av filen med standardtekster."));
    });
    const Binding txv = textFile(tekster()->ui->SdtTekst, inSettingsFolder("FIRMA.TXV"));
    const Binding txp = textFile(tekster()->ui->StdTekst2, inSettingsFolder("FIRMA.TXP"));
    const Binding txb = textFile(tekster()->ui->Bransjetekst, inSettingsFolder("FIRMA.TXB"));
    const Binding txl = textFile(tekster()->ui->Leveringstekst, inSettingsFolder("FIRMA.TXL"));
    lesGroups[LesTekster] = {programTexts, txv, txp, txb, txl};
    // The five rows are the same as in the load; only txp and txv have changed places, which is
    // why the lists are written out twice instead of shared.
    skrivGroups[SkrivTekster] = {programTexts, txp, txv, txb, txl};
}
