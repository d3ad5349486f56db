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

void TOppsettDialog::bindFirma()
{
    // ---- Firma: the company fields, then the user fields ----
    const Group company = {
        text(bNavn, "Firma_Navn"),
        text(bPostAdr, "Firma_PostAdresse"),
        text(bGateAdr, "Firma_GateAdresse"),
        text(bPostNr, "Firma_PostNr"),
        text(bPostSted, "Firma_PostSted"),
        text(bEmail, "Firma_Epost"),
        text(bTelefon, "Firma_Telefon"),
        text(bTelefax, "Firma_Telefax"),
        text(bMobil, "Firma_Mobil"),
        text(bOrgnr, "Firma_OrgNr"),
        text(bKontoNr, "Firma_KontoNr"),
    };
    // The field labelled "initialer:" holds the user name, the one labelled "navn:" the full name.
    const Group user = {
        text(eBruker, "Brukernavn"),
        text(eInitialer, "FulltNavn"),
    };
    lesGroups[LesFirma] = company;
    lesGroups[LesFirma].insert(lesGroups[LesFirma].end(), user.begin(), user.end());
    skrivGroups[SkrivFirmaCompany] = company;
    skrivGroups[SkrivFirmaUser] = user;
}

void TOppsettDialog::bindAvdelingArbeid()
{
    // ---- Avdeling: department names, hour accounts, the sick-pay account ----
    const Group avdeling = {
        text(avdeling1, "Avdeling1"),
        text(avdeling2, "Avdeling2"),
        text(avdeling3, "Avdeling3"),
        text(avdeling4, "Avdeling4"),
        text(avdeling5, "Avdeling5"),
        text(avdeling6, "Avdeling6"),
        text(avdeling7, "Avdeling7"),
        text(avdeling8, "Avdeling8"),
        text(timekonto1, "Arbeid_Timekonto1"),
        text(timekonto2, "Arbeid_Timekonto2"),
        text(timekonto3, "Arbeid_Timekonto3"),
        text(timekonto4, "Arbeid_Timekonto4"),
        text(Timekonto5, "Arbeid_Timekonto5"),
        text(Timekonto6, "Arbeid_Timekonto6"),
        text(Timekonto7, "Arbeid_Timekonto7"),
        text(Timekonto8, "Arbeid_Timekonto8"),
        text(Timekonto9, "Arbeid_Sykelønnskonto"),
    };
    lesGroups[LesAvdeling] = avdeling;
    skrivGroups[SkrivAvdeling] = avdeling;

    // ---- Arbeid, in load order ----
    const Group arbeid = {
        text(personbil, "Arbeid_KmSumBil"),
        text(henger, "Arbeid_KmSumHenger"),
        text(utstyr, "Arbeid_KmSumUtstyr"),
        text(passasjer, "Arbeid_KmSumPassasjer"),
        time(ArbeidStart, "Arbeid_ArbeidstidStart"),
        time(ArbeidSlutt, "Arbeid_ArbeidstidSlutt"),
        integer(PauseLengd1, "Arbeid_PauseLengd1"),
        integer(PauseLengd2, "Arbeid_PauseLengd2"),
        integer(PauseLengd3, "Arbeid_PauseLengd3"),
        integer(PauseLengd4, "Arbeid_PauseLengd4"),
        time(Pausetid1, "Arbeid_PauseTid1"),
        time(Pausetid2, "Arbeid_PauseTid2"),
        time(PauseTid3, "Arbeid_PauseTid3"),
        time(Pausetid4, "Arbeid_PauseTid4"),
        integer(SpinEditBorte, "Arbeid_Bortetillegg"),
        text(Diett, "Arbeid_Diettpenger"),
        word(RadioGroupBorte, "Arbeid_BorteProsent", "JA", "NEI", WordTest::TestOn),
        text(atk, "Arbeid_Kostpris"),
        text(ato, "Arbeid_Timepris"),
        text(at5, "Arbeid_Timepris_50"),
        text(at1, "Arbeid_Timepris_100"),
        text(atreise, "Arbeid_Reise"),
        text(Kmpris, "Arbeid_KmUtpris"),
    };
    lesGroups[LesArbeid] = arbeid;
    skrivGroups[SkrivArbeid] = InKeyOrder(arbeid, {
        "Arbeid_KmSumBil", "Arbeid_KmSumHenger", "Arbeid_KmSumUtstyr", "Arbeid_KmSumPassasjer",
        "Arbeid_ArbeidstidStart", "Arbeid_ArbeidstidSlutt",
        "Arbeid_PauseLengd1", "Arbeid_PauseLengd2", "Arbeid_PauseLengd3", "Arbeid_PauseLengd4",
        "Arbeid_PauseTid1", "Arbeid_PauseTid2", "Arbeid_PauseTid3", "Arbeid_PauseTid4",
        "Arbeid_Kostpris", "Arbeid_Timepris", "Arbeid_Timepris_50", "Arbeid_Timepris_100", "Arbeid_Reise",
        "Arbeid_KmUtpris",
        "Arbeid_BorteProsent", "Arbeid_Bortetillegg", "Arbeid_Diettpenger",
    });
}

void TOppsettDialog::bindRegnskapFakturaUtskrift()
{
    // ---- Utskrift, in load order. Each printer list is filled before its
    // index is set, and the index before its standard-printer box, which has
    // no key: it is checked when the list has nothing selected. ----
    const Group utskrift = {
        boolean(Orientering, "RotatedView"),
        flag(Fortrykt, "Skriver_Fortrykt"),
        flag(VisSkriver, "Skriver_VisDialog"),
        listIndex(Skriver, "Skriver_Index", platform::InstalledPrinters),
        custom("derived", StandardSkriver, {}, [this] { StandardSkriver->setChecked(Skriver->currentIndex() < 0); }, {}),
        flag(OrienteringBrev, "Skriver_OrienteringBrev"),
        flag(FortryktBrev, "Skriver_FortryktHeader"),
        // The same listing as the list printer's, made a moment before in this load:
        // both lists show the printers as the print system gave them once.
        listIndex(BrevSkriver, "Skriver_IndexBrev",
                  [this] {
                      QStringList printers;
                      for (int i = 0; i < Skriver->count(); ++i)
                          printers << Skriver->itemText(i);
                      return printers;
                  }),
        custom("derived", StandardBrev, {}, [this] { StandardBrev->setChecked(BrevSkriver->currentIndex() < 0); }, {}),
        numberText(topp, "Skriver_ToppMarg", 25),
        numberText(bunn, "Skriver_BunnMarg", 25),
        numberText(venstre, "Skriver_VenstreMarg", 25),
        numberText(hoyre, "Skriver_HoyreMarg", 25),
        numberText(Giro, "Girojustering", -4),
        flag(Sidenummer, "Skriver_Sidenummer"),
        flag(BrevSidenummer, "Skriver_BrevSidenummer"),
        flag(konvolutt, "Skriver_Konvolutt"),
        text(LogoJust, "Skriver_Logojustering"),
        flag(LHJH, "PrnLHJH"),
        text(FontHeader, "Skriver_HeaderFont"),
    };
    lesGroups[LesUtskrift] = utskrift;
    skrivGroups[SkrivUtskrift] = InKeyOrder(utskrift, {
        "Skriver_Index", "RotatedView", "Skriver_Fortrykt", "Skriver_VisDialog",
        "Skriver_IndexBrev", "Skriver_OrienteringBrev", "Skriver_FortryktHeader",
        "Skriver_ToppMarg", "Skriver_BunnMarg", "Skriver_VenstreMarg", "Skriver_HoyreMarg", "Girojustering",
        "Skriver_Sidenummer", "Skriver_BrevSidenummer", "Skriver_Konvolutt", "Skriver_Logojustering",
        "PrnLHJH", "Skriver_HeaderFont",
    });

    // ---- Regnskap: the same order both ways ----
    const Group regnskap = {
        text(Konto2, "PosteringKontoFordring"),
        text(Konto1, "PosteringKontoFaktura"),
        text(Konto3, "PosteringKontoBank"),
        text(Konto4, "PosteringKontoMVA"),
        text(mva, "Satser_MVA"),
        text(mva2, "Satser_MVA12"),
        text(invavg, "Satser_INVAVG"),
    };
    lesGroups[LesRegnskap] = regnskap;
    skrivGroups[SkrivRegnskap] = regnskap;

    // ---- Faktura, in load order; the terms of payment are stored as their text ----
    const Group faktura = {
        flag(Kravrunding, "KroneAvrunding"),
        text(FGebyr, "FakturaGebyr"),
        text(FGebyrUnder, "FakturaGebyrUnder"),
        text(PGebyr, "PurreGebyr"),
        text(RentenotaPros, "RentenotaProsent"),
        flag(SporGebyr, "SpørEtterGebyr"),
        text(FakturaDager, "FakturaDager"),
        flag(BrukListePrn, "BrukListeFaktura"),
        text(Fakturatekst1, "FakturaTekst1"),
        text(Fakturatekst2, "FakturaTekst2"),
        text(Purretekst1, "PurreTekst1"),
        text(Purretekst2, "PurreTekst2"),
    };
    lesGroups[LesFaktura] = faktura;
    skrivGroups[SkrivFaktura] = InKeyOrder(faktura, {
        "KroneAvrunding", "FakturaDager", "BrukListeFaktura",
        "FakturaTekst1", "FakturaTekst2", "PurreTekst1", "PurreTekst2",
        "SpørEtterGebyr", "FakturaGebyr", "FakturaGebyrUnder", "PurreGebyr", "RentenotaProsent",
    });
}

void TOppsettDialog::bindDatabaserMapperDiverseSystem()
{
    // ---- System: the configuration server (first group both ways) ----
    const Group configServer = {
        text(eConfigServer, "ConfigServer"),
        text(eConfigID, "ConfigID"),
        text(eConfigPassord, "ConfigPassord"),
        boolean(eConfigBruker, "ConfigBruker"),
    };
    lesGroups[LesSystemConfigServer] = configServer;
    skrivGroups[SkrivSystemConfigServer] = configServer;

    // ---- System: the internet page, then the intranet page as a folder and a file name ----
    const Group pages = {
        text(internett, "HTML_HomePage"),
        pageSplit(intranett, "intranett", "intranettfil"),
    };
    lesGroups[LesSystemPages] = pages;
    skrivGroups[SkrivSystemPages] = pages;

    // ---- Mapper: the folders in load order, then the PDF folder as typed ----
    const Group mapper = {
        folder(rapport, "export\\html"),
        folder(vRapport, "export\\html\\varer"),
        folder(kopimappe, "backup"),
        folder(eDokument, "data\\docs"),
        folder(eKundemappe, "data\\kunder"),
        folder(eLeverandormappe, "data\\leverandorer"),
        folder(SyncEdit, "sync"),
        folder(eDatabase, "data"),
        text(PDFmappe, "PDF-mappe"),
    };
    lesGroups[LesMapper] = mapper;
    // The documents folder is also stored as typed, under a key no load reads.
    Group mapperSaves = mapper;
    mapperSaves.push_back(saveOnly(text(eDokument, "MineDokumenter")));
    skrivGroups[SkrivMapperFirst] = InKeyOrder(mapperSaves, {
        "export\\html_folder", "export\\html\\varer_folder", "backup_folder", "data\\docs_folder", "MineDokumenter",
    });
    skrivGroups[SkrivMapperSecond] = InKeyOrder(mapperSaves, {
        "sync_folder", "data_folder", "data\\kunder_folder", "data\\leverandorer_folder", "PDF-mappe",
    });

    // ---- Diverse: the four field captions, then the two programs ----
    const Group captions = {
        text(Edit1, "FirmaDef1"),
        text(Edit2, "FirmaDef2"),
        text(Edit3, "FirmaDef3"),
        text(Edit4, "FirmaDef4"),
    };
    const Group programs = {
        text(Tekstbehandler, "Tekstbehandling"),
        text(RegneArk, "Regneark"),
    };
    lesGroups[LesDiverse] = captions;
    lesGroups[LesDiverse].insert(lesGroups[LesDiverse].end(), programs.begin(), programs.end());
    skrivGroups[SkrivDiversePrograms] = programs;

    // ---- System: the main server, read in any spelling, written as HovedServer.
    // Key names match without regard to case, so both are the one key. ----
    lesGroups[LesSystemMainServer] = {loadOnly(text(eServer, "Hovedserver"))};
    skrivGroups[SkrivDiverseCaptionsMainServer] = captions;
    skrivGroups[SkrivDiverseCaptionsMainServer].push_back(saveOnly(text(eServer, "HovedServer")));

    // ---- Databaser: the database family, top to bottom in the order both
    // directions walk it; the member Personal has no read-only box ----
    struct Member {
        const char* name;
        QLineEdit* mappe;
        QCheckBox* apnes;
        QCheckBox* eksklusiv;
        QCheckBox* skrivebeskyttet;
    };
    const Member family[] = {
        {"Dokument", Dedit, dop, de, ds},
        {"Personal", aedit, aop, ae, nullptr},
        {"Prosjekt", pedit, pop, pe, ps},
        {"Utstyr", uedit, uop, ue, usk},
        {"Salg", oedit, oop, oe, os},
        {"Varer", vedit, vop, ve, vs},
        {"Firma", fedit, fop, fe, fs},
        {"Timer", tedit, top, te, ts},
        {"Reise", kedit, kop, ke, ks},
        {"Regnskap", redit, rop, re, rs},
    };
    Group members;
    for (const Member& m : family) {
        const QString prefix = QStringLiteral("Database_") + QLatin1String(m.name);
        members.push_back(text(m.mappe, prefix + QStringLiteral("_Mappe")));
        members.push_back(flag(m.apnes, prefix + QStringLiteral("_Åpnes")));
        members.push_back(flag(m.eksklusiv, prefix + QStringLiteral("_Eksklusiv")));
        if (m.skrivebeskyttet)
            members.push_back(flag(m.skrivebeskyttet, prefix + QStringLiteral("_Skrivebeskyttet")));
    }
    // Loaded from Net_Alias, saved to Database_SistBrukt.
    const Binding standardLoad = loadOnly(text(Standard, "Net_Alias"));
    const Binding standardSave = saveOnly(text(Standard, "Database_SistBrukt"));
    const Group switches = {
        flag(AutoClose, "DataBase_AutoLukk"),
        numberText(AutoSec, "DataBase_AutoTimerSekund", 0),
        word(SlettPost, "Bekreft_Slett", "Ja", "Nei", WordTest::TestOn),
        word(LagreNyPost, "LagreNyPost", "Ja", "Nei", WordTest::TestOff),
    };
    Group& load = lesGroups[LesDatabaserFields];
    load = {standardLoad};
    load.insert(load.end(), members.begin(), members.end());
    load.insert(load.end(), switches.begin(), switches.end());
    Group& save = skrivGroups[SkrivDatabaserFields];
    save = members;
    save.push_back(standardSave);
    save.insert(save.end(), switches.begin(), switches.end());

    // ---- System: the e-mail option (last group both ways) ----
    const Group email = {
        word(MtoF, "MailAtFax", "Ja", "Nei", WordTest::TestOn),
    };
    lesGroups[LesSystemEmail] = email;
    skrivGroups[SkrivSystemEmail] = email;
}

void TOppsettDialog::bindTeksterArticleTexts()
{
    // ---- Databaser: the article texts of grid rows 0 to 24 (the 26th row has
    // no key), then the two article switches ----
    Group articles;
    for (int row = 0; row < 25; ++row)
        articles.push_back(gridCell(Grid, row, QStringLiteral("Varer_databaseTekst_%1").arg(row)));
    articles.push_back(flag(VareTillegg, "BrukVaretillegg"));
    articles.push_back(flag(StrekkVareBilde, "StrekkVareBilde"));
    lesGroups[LesDatabaserArticleTexts] = articles;
    skrivGroups[SkrivDatabaserArticleTexts] = articles;

    // ---- Tekster: the program's own text file and the four standard text
    // files of the settings folder. Only an unreadable program text file is
    // reported; the save writes FIRMA.TXP before FIRMA.TXV. ----
    auto inSettingsFolder = [](const char* name) {
        return [name] { return hs_reg::SettingsFolder() + QLatin1String(name); };
    };
    const Binding programTexts = textFile(Memo, hs_reg::ProgramTextPath, [] {
        platform::ShowMessage(QStringLiteral("Feil"), QStringLiteral("Feil under åpning av filen med standardtekster."));
    });
    const Binding txv = textFile(SdtTekst, inSettingsFolder("FIRMA.TXV"));
    const Binding txp = textFile(StdTekst2, inSettingsFolder("FIRMA.TXP"));
    const Binding txb = textFile(Bransjetekst, inSettingsFolder("FIRMA.TXB"));
    const Binding txl = textFile(Leveringstekst, inSettingsFolder("FIRMA.TXL"));
    lesGroups[LesTekster] = {programTexts, txv, txp, txb, txl};
    skrivGroups[SkrivTekster] = {programTexts, txp, txv, txb, txl};
}
