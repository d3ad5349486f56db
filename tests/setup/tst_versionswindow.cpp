// The window "Tidligere versjoner" and the way to it from the setup dialog:
// Ctrl+Shift+H on every page, the versions of the settings file and of a
// standard text file, the keys and texts that differ, a restore asked for and
// answered with the keyboard, a restore refused, and passwords never shown.

#include "dialog_world.h"

#include "dialogs/yesnoquestion.h"
#include "environment/versions.h"
#include "platform/core/versionstore.h"
#include "setup/versionswindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <time.h>
#include <vector>

using namespace setuptest;

namespace {

// A version of the file (of the settings folder) kept as the program keeps
// them, replaced at `when` (UTC).
platform::Version plant(const QString& fileName, const QByteArray& content, const QString& who, const QDateTime& when)
{
    QDir().mkpath(hs_reg::VersionsFolder());
    platform::VersionFolder folder(hs_reg::VersionsFolderOf(hs_reg::SettingsPath()), hs_reg::VersionsFolder());
    const platform::VersionFolder::KeepResult kept = folder.keep(fileName, content, who, {}, when);
    return *folder.find(kept.id);
}

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The rows of a table as "cell|cell|...".
QStringList rows(const QTableWidget* table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        out << cells.join(u'|');
    }
    return out;
}

// The modal window in front, once it is active (takes the keys); else null.
// On Qt's offscreen platform a question over a window that is itself modal
// over the setup dialog is shown without becoming active; it is made active
// here, as a window manager does (under Xvfb and openbox it is at once).
template <class Window> Window* inFront()
{
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible())
        return nullptr;
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        return nullptr;
    }
    return window;
}
VersionsWindow* versionsWindow() { return inFront<VersionsWindow>(); }
TJaNeiForm* question() { return inFront<TJaNeiForm>(); }

// Keys pressed where the focus is, as the user presses them.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Steps run one after another while the modal windows they drive are open:
// each is tried every 20 ms until it returns true. After a failed check every
// modal window is closed, so that the test ends instead of waiting.
class Script {
public:
    explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    bool finished() const { return next_ == steps_.size(); }

private:
    void tick()
    {
        // A window that never comes fails the test rather than leaving it to wait.
        if (!QTest::currentTestFailed() && !finished() && ++tries_ > 1000)
            QTest::qFail(qPrintable(QStringLiteral("step %1 of the script never came").arg(next_ + 1)), __FILE__,
                         __LINE__);
        if (!QTest::currentTestFailed() && !finished() && steps_[next_]()) {
            ++next_;
            tries_ = 0;
        }
        if (QTest::currentTestFailed())
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
    }
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
    int tries_ = 0;
    QTimer timer_;
};

using Step = std::function<bool()>;

// A step that acts in the versions window once it is in front (and `ready`
// holds for it, when given).
Step inVersions(std::function<void(VersionsWindow*)> act, std::function<bool(VersionsWindow*)> ready = {})
{
    return [act, ready] {
        VersionsWindow* v = versionsWindow();
        if (!v || (ready && !ready(v)))
            return false;
        act(v);
        return true;
    };
}

// The question before a restore: its text into `asked`, and "Ja" by Alt+J.
// "Nei", the answer that changes nothing, has the focus when it opens.
Step answerJa(QString* asked)
{
    return [asked] {
        TJaNeiForm* q = question();
        if (!q)
            return false;
        *asked = q->Label1->text();
        [&] { QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(q->NeiKnapp)); }();
        press(Qt::Key_J, Qt::AltModifier);
        return true;
    };
}

} // namespace

class TestVersionsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void restoreByKeyboard();
    void shortcutOnEveryPage_data();
    void shortcutOnEveryPage();
    void textFileRestore();
    void refusedRestoreChangesNothing();
    void passwordsNeverShown_data();
    void passwordsNeverShown();
    void noVersionsYet();
};


void TestVersionsWindow::initTestCase()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The times the window shows are local: one zone for every run, with
    // summer time, that needs no zone files.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
}

// Ctrl+Shift+H, Down and Down choose the older of two versions, whose keys
// show beside today's; Alt+G asks (naming the unsaved change), Alt+J restores;
// the dialog shows the restored values, the list the new version, and Escape
// closes the window.
void TestVersionsWindow::restoreByKeyboard()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Nytt AS", "Firma_Telefon=22 00 00 00"}));
    w.fx.writeFile(w.fx.path("work/FIRMA.TXV"), "lagret tekst");
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The file as the dialog's load left it (with the keys of its folders),
    // and two versions of it.
    const QByteArray today = Fixture::readFile(w.ini);
    hs_reg::StartKeepingVersions();
    const QByteArray older = QByteArray(today)
                                 .replace("Firma_Navn=Nytt AS", "Firma_Navn=Gammelt AS")
                                 .replace("Firma_Telefon=22 00 00 00", "Firma_Mobil=900 00 000");
    const QByteArray newer = QByteArray(today).replace("22 00 00 00", "22 11 11 11");
    plant(hs_reg::kSettingsFileName, older, QStringLiteral("fetch"), utc("2024-01-15T09:30:05Z"));
    plant(hs_reg::kSettingsFileName, newer, QStringLiteral("dialog"), utc("2024-07-01T12:00:00Z"));
    // Changes not saved: a field (replaced by the restore) and a memo (not the
    // settings file's: it keeps its text).
    typeInto(d.firma()->ui->bPostSted, QStringLiteral("Ulagret"));
    d.tekster()->ui->SdtTekst->setPlainText(QStringLiteral("ulagret tekst"));
    d.OKBtn->setFocus();

    QString asked;
    QStringList listAfter;
    Script script({
        inVersions([](VersionsWindow* v) {
            QCOMPARE(v->windowTitle(), QStringLiteral("Tidligere versjoner"));
            QCOMPARE(v->LabelVersjoner->text(), QStringLiteral("&Versjoner av TOVALDIR.INI, nyeste først:"));
            QCOMPARE(rows(v->Versjoner),
                     QStringList({"01.07.2024 14:00:00|Bruker oppsett|1", "15.01.2024 10:30:05|Hentet fra server|3"}));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v->Versjoner));
            QVERIFY(!v->Gjenopprett->isEnabled());
            press(Qt::Key_Down);
            QCOMPARE(rows(v->Forskjeller), QStringList({"STANDARD|Firma_Telefon|22 11 11 11|22 00 00 00"}));
            QVERIFY(v->Gjenopprett->isEnabled());
            press(Qt::Key_Down);
            QCOMPARE(rows(v->Forskjeller),
                     QStringList({"STANDARD|Firma_Navn|Gammelt AS|Nytt AS", "STANDARD|Firma_Mobil|900 00 000|",
                                  "STANDARD|Firma_Telefon||22 00 00 00"}));
            press(Qt::Key_G, Qt::AltModifier);
        }),
        answerJa(&asked),
        inVersions(
            [&](VersionsWindow* v) {
                listAfter = rows(v->Versjoner);
                // The version restored is still chosen, and is the file now.
                QCOMPARE(v->chosen()->who, QStringLiteral("fetch"));
                QCOMPARE(v->Forskjeller->rowCount(), 0);
                QVERIFY(!v->Gjenopprett->isEnabled());
                press(Qt::Key_Escape);
            },
            [](VersionsWindow* v) { return v->Versjoner->rowCount() == 3; }),
    });
    QTest::keyClick(d.OKBtn, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(script.finished());
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(asked,
             QStringLiteral("Gjenopprette innstillingene fra 15.01.2024 10:30:05? Dagens innstillinger blir "
                            "tatt vare på som en egen versjon. Endringer som ikke er lagret, går tapt."));
    QCOMPARE(Fixture::readFile(w.ini), older);
    // Today's content became a version of its own, and can be restored in turn.
    QCOMPARE(listAfter.size(), 3);
    QVERIFY2(listAfter[0].endsWith(QStringLiteral("|Gjenoppretting|3")), qPrintable(listAfter[0]));
    const QList<platform::Version> kept = hs_reg::VersionsOf(w.ini);
    QCOMPARE(kept.first().who, QStringLiteral("restore"));
    QCOMPARE(hs_reg::ReadVersion(kept.first()), today);
    // The dialog shows the restored file, the unsaved field included; the memo keeps its text.
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Gammelt AS"));
    QCOMPARE(d.firma()->ui->bMobil->text(), QStringLiteral("900 00 000"));
    QCOMPARE(d.firma()->ui->bTelefon->text(), QString());
    QCOMPARE(d.firma()->ui->bPostSted->text(), QString());
    QCOMPARE(d.tekster()->ui->SdtTekst->toPlainText(), QStringLiteral("ulagret tekst"));
    QVERIFY(d.isVisible());
    QVERIFY(w.fx.messages.isEmpty());
}

// clang-format off
void TestVersionsWindow::shortcutOnEveryPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("memo");      // on Tekster: the memo of the text page in front
    QTest::addColumn<QString>("file");      // whose versions the window lists
    QTest::addColumn<QString>("counted");   // the list's third column
    QTest::newRow("Firma, focus on O&k") << "TabSheet1" << "" << "TOVALDIR.INI" << "Ulike nøkler";
    QTest::newRow("Databaser, focus in the grid") << "TabSheet15" << "" << "TOVALDIR.INI" << "Ulike nøkler";
    QTest::newRow("System, beside Ctrl+Shift+F") << "TabSheet8" << "" << "TOVALDIR.INI" << "Ulike nøkler";
    QTest::newRow("Tekster, Standardtekster") << "TabSheet6" << "Memo" << "tst_versionswindow.TXT" << "Ulike linjer";
    QTest::newRow("Tekster, Leveringsmåte") << "TabSheet6" << "Leveringstekst" << "FIRMA.TXL" << "Ulike linjer";
}
// clang-format on

// Whatever has the focus, on every page; the tooltips of "Bruk" and "Hent"
// name the keys.
void TestVersionsWindow::shortcutOnEveryPage()
{
    QFETCH(QString, page);
    QFETCH(QString, memo);
    QFETCH(QString, file);
    QFETCH(QString, counted);
    World w(settings({"Arbeid_ArbeidstidStart=07:30"}));
    TOppsettDialog d(nullptr, TOppsettDialog::Pages::FirstPageFirst);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    for (QPushButton* button : {d.BitBtn1, d.BitBtn3})
        QVERIFY2(button->toolTip().contains(QStringLiteral("Tidligere versjoner: Ctrl+Shift+H")),
                 qPrintable(button->toolTip()));
    QWidget* focus = d.OKBtn;
    if (page != u"TabSheet1") {
        d.PageControl1->setCurrentWidget(d.findChild<QWidget*>(page));
        if (!memo.isEmpty()) {
            focus = d.findChild<QPlainTextEdit*>(memo);
            d.tekster()->ui->PageControl2->setCurrentWidget(focus->parentWidget());
        } else if (page == u"TabSheet15") {
            focus = d.databaser()->ui->Grid;
        } else {
            focus = d.system()->ui->eConfigServer;
        }
    }
    focus->setFocus();
    QString label, column;
    Script script({inVersions([&](VersionsWindow* v) {
        label = v->LabelVersjoner->text();
        column = v->Versjoner->horizontalHeaderItem(2)->text();
        press(Qt::Key_Escape);
    })});
    QTest::keyClick(focus, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(script.finished());
    QCOMPARE(label, QStringLiteral("&Versjoner av %1, nyeste først:").arg(file));
    QCOMPARE(column, counted);
    QVERIFY(d.isVisible());
}

// On the Tekster page, the text page in front: its file's versions, the
// version's text beside today's, and a restore that the memo shows.
void TestVersionsWindow::textFileRestore()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30"}));
    const QString txb = w.fx.path("work/FIRMA.TXB");
    // Code page 1252, as the text files are kept.
    w.fx.writeFile(txb, "Bygg\r\nMaling\r\nR\xf8r");
    const QByteArray then = "Bygg\r\nElektro\r\nTre\r\nR\xf8r";
    plant(QStringLiteral("FIRMA.TXB"), then, QStringLiteral("ini"), utc("2024-02-03T04:05:06Z"));
    plant(QStringLiteral("FIRMA.TXV"), "annen fil", QStringLiteral("dialog"), utc("2024-02-04T04:05:06Z"));

    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    hs_reg::StartKeepingVersions();
    d.PageControl1->setCurrentWidget(d.TabSheet6);
    d.tekster()->ui->PageControl2->setCurrentWidget(d.tekster()->ui->Bransjetekst->parentWidget());
    d.tekster()->ui->Bransjetekst->setFocus();

    QString asked;
    QStringList list;
    QString shownThen, shownNow;
    Script script({
        inVersions([&](VersionsWindow* v) {
            list = rows(v->Versjoner);
            QVERIFY(!v->Forskjeller->isVisible());
            QVERIFY(v->TekstVersjon->isReadOnly() && v->TekstNaa->isReadOnly());
            press(Qt::Key_Down);
            shownThen = v->TekstVersjon->toPlainText();
            shownNow = v->TekstNaa->toPlainText();
            press(Qt::Key_G, Qt::AltModifier);
        }),
        answerJa(&asked),
        inVersions(
            [&](VersionsWindow* v) {
                list << rows(v->Versjoner).first();
                press(Qt::Key_L, Qt::AltModifier);
            },
            [](VersionsWindow* v) { return v->Versjoner->rowCount() == 2; }),
    });
    QTest::keyClick(d.tekster()->ui->Bransjetekst, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(script.finished());
    QVERIFY(!QApplication::activeModalWidget());

    // "Elektro" and "Tre" are not in today's text, "Maling" not in the version's.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0], QStringLiteral("03.02.2024 05:05:06|oppsett-ini|3"));
    // After the restore, today's text is the newest version.
    QVERIFY2(list[1].endsWith(QStringLiteral("|Gjenoppretting|3")), qPrintable(list[1]));
    QCOMPARE(shownThen, QStringLiteral("Bygg\nElektro\nTre\nRør"));
    QCOMPARE(shownNow, QStringLiteral("Bygg\nMaling\nRør"));
    QCOMPARE(asked,
             QStringLiteral("Gjenopprette FIRMA.TXB fra 03.02.2024 05:05:06? Dagens tekst blir tatt vare på som "
                            "en egen versjon."));
    QCOMPARE(Fixture::readFile(txb), then);
    QCOMPARE(d.tekster()->ui->Bransjetekst->toPlainText(), QStringLiteral("Bygg\nElektro\nTre\nRør"));
    // Loaded, not changed by the user: the next save leaves the file as it is.
    d.BitBtn1->click();
    QCOMPARE(Fixture::readFile(txb), then);
    QVERIFY(w.fx.messages.isEmpty());
}

// A read-only settings file is not restored: the reason in the program's
// message box, and the file, its versions and the dialog as they were.
void TestVersionsWindow::refusedRestoreChangesNothing()
{
    const QByteArray today = settings({"Arbeid_ArbeidstidStart=07:30", "Firma_Navn=Nytt AS"});
    World w(today);
    hs_reg::StartKeepingVersions();
    plant(hs_reg::kSettingsFileName, settings({"Firma_Navn=Gammelt AS"}), QStringLiteral("dialog"),
          utc("2024-01-15T09:30:05Z"));
    QVERIFY(QFile::setPermissions(w.ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();

    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QStringList before, after;
    QString asked;
    Script script({
        inVersions([&](VersionsWindow* v) {
            before = rows(v->Versjoner);
            press(Qt::Key_Down);
            press(Qt::Key_G, Qt::AltModifier);
        }),
        answerJa(&asked),
        inVersions(
            [&](VersionsWindow* v) {
                after = rows(v->Versjoner);
                press(Qt::Key_Escape);
            },
            [&](VersionsWindow*) { return !w.fx.messages.isEmpty(); }),
    });
    QTest::keyClick(d.OKBtn, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(script.finished());

    QCOMPARE(w.fx.messages.size(), 1);
    QVERIFY2(w.fx.messages.first().startsWith(QStringLiteral("FEIL|Kan ikke gjenopprette ") + w.ini),
             qPrintable(w.fx.messages.first()));
    QVERIFY2(w.fx.messages.first().contains(QStringLiteral("skrivebeskyttet")), qPrintable(w.fx.messages.first()));
    QCOMPARE(Fixture::readFile(w.ini), today);
    QCOMPARE(after, before);
    QCOMPARE(hs_reg::VersionsOf(w.ini).size(), 1);
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Nytt AS"));
}

// clang-format off
void TestVersionsWindow::passwordsNeverShown_data()
{
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QStringList>("shown");
    const QByteArray ftp = "[SERVER-SETTING-FTP]\r\nserver=ftp.example.no\r\n";
    QTest::newRow("FTP password changed")
        << ftp + "password=HemmeligGammel\r\n" << ftp + "password=HemmeligNy\r\n"
        << QStringList{"SERVER-SETTING-FTP|password|*****|*****"};
    QTest::newRow("FTP password only in the version, section in other case")
        << QByteArray("[server-setting-ftp]\r\nPassword=HemmeligGammel\r\n") << QByteArray("[server-setting-ftp]\r\n")
        << QStringList{"server-setting-ftp|Password|*****|"};
    QTest::newRow("configuration server's password, beside a plain key")
        << settings({"ConfigPassord=HemmeligGammel", "ConfigID=kari"}) << settings({"ConfigPassord=HemmeligNy", "ConfigID="})
        << QStringList{"STANDARD|ConfigPassord|*****|*****", "STANDARD|ConfigID|kari|(tom)"};
}
// clang-format on

void TestVersionsWindow::passwordsNeverShown()
{
    QFETCH(QByteArray, then);
    QFETCH(QByteArray, now);
    QFETCH(QStringList, shown);
    World w(now);
    plant(hs_reg::kSettingsFileName, then, QStringLiteral("dialog"), utc("2024-01-15T09:30:05Z"));
    VersionsWindow v(w.ini, VersionsWindow::Kind::Settings);
    v.show();
    v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    press(Qt::Key_Down);
    QCOMPARE(rows(&*v.Forskjeller), shown);
    // Nowhere else either: not in a tooltip, nor in what a screen reader reads.
    for (QWidget* child : v.findChildren<QWidget*>()) {
        QVERIFY(!child->toolTip().contains(QStringLiteral("Hemmelig")));
        QVERIFY(!child->accessibleDescription().contains(QStringLiteral("Hemmelig")));
    }
}

// Without versions the list says so, and where they will lie; nothing can be
// chosen or restored.
void TestVersionsWindow::noVersionsYet()
{
    World w;
    VersionsWindow v(w.ini, VersionsWindow::Kind::Settings);
    v.show();
    v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    QCOMPARE(rows(v.Versjoner), QStringList({"Ingen tidligere versjoner ennå||"}));
    // The versions folder of the file's own folder (not the maker folder's "etc").
    const QString work = QFileInfo(w.fx.path("work")).canonicalFilePath();
    QCOMPARE(v.LabelMappe->text(),
             QStringLiteral("Hver gang filen endres, blir innholdet den hadde, tatt vare på i ") + w.fx.maker()
                 + QStringLiteral("backup/oppsett/mapper/") + QString(work).replace(u'/', QStringLiteral("%2F"))
                 + QStringLiteral("/."));
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QVERIFY(!v.chosen());
    QVERIFY(!v.Gjenopprett->isEnabled());
    press(Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(!v.isVisible());
}

QTEST_MAIN(TestVersionsWindow)
#include "tst_versionswindow.moc"
