// The windows for users of a keyboard and a screen reader: every input has a
// name that tells it apart on its page, the keyboard reaches every control and
// leaves every memo and the grid, and what is being typed when a save starts
// is saved.

#include "dialog_world.h"

#include "dialogs/yesnoquestion.h"
#include "ftp/transferwindow.h"
#include "ftp/serversettingsdialog.h"
#include "platform/gui/fonts.h"
#include "platform/gui/translations.h"
#include "platform/gui/ui.h"
#include "platform/core/versionstore.h"
#include "environment/versions.h"
#include "setup/versionswindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>

#include <memory>
#include <QDir>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

using namespace setuptest;

namespace {

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

QString accessibleText(QWidget* w, QAccessible::Text which)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(which) : QStringLiteral("(no interface)");
}

// The name of what labels a control for a screen reader.
QString labelledBy(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const auto labels = a ? a->relations(QAccessible::Label) : decltype(a->relations()){};
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// Sets a file's or folder's time of last change.
bool setModified(const QString& path, const QDateTime& when)
{
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The controls a user fills in or presses; the parts of complex controls
// (a spin box's edit, a view's scroll bars and headers, a tab bar) are not.
bool isInput(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractScrollArea*>(p))
            return false;
    }
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)
        || qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
}

// The page a control is on: the innermost tab page holding it, else its window.
QWidget* pageOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QStackedWidget*>(p->parentWidget()))
            return p;
        if (p->isWindow())
            return p;
    }
    return w->window();
}

// Every input of the window has a name of its own on its page.
void checkNames(QWidget* window)
{
    QMap<QWidget*, QMap<QString, QString>> pages; // page -> name -> the control that has it
    int inputs = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isInput(w))
            continue;
        ++inputs;
        const QString name = accessibleName(w).trimmed();
        QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("%1 has no name").arg(w->objectName())));
        auto& names = pages[pageOf(w)];
        QVERIFY2(!names.contains(name),
                 qPrintable(
                     QStringLiteral("%1 and %2 are both named \"%3\"").arg(names.value(name), w->objectName(), name)));
        names.insert(name, w->objectName());
    }
    QVERIFY(inputs > 0);
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void everyWindowNamesItsInputs();
    void questionIsAnnounced();
    void versionsWindow_data();
    void versionsWindow();
    void keyboardWalk();
    void accelerators_data();
    void accelerators();
    void fontPickerByKey_data();
    void fontPickerByKey();
    void tabLeavesMemosAndGrid();
    void openGridEditorSavedByAltK();
    void spinEditTakesTypingPastRange();
    void emptyTimeFieldTypesFromItsStart();
    void loadedTextsShowAsStored();
    void headerFontStoredByFamily();
    void qtTextsInBokmal();
    void pickerListInBokmal_data();
    void pickerListInBokmal();
};

void TestAccess::everyWindowNamesItsInputs()
{
    World w(settings({"FakturaDager=14 dager", "Skriver_HeaderFont=Arial", "Varer_databaseTekst_3=LAGER"}));
    TOppsettDialog d;
    d.show();
    checkNames(&d);
    if (QTest::currentTestFailed())
        return;
    // Some names, as the eye reads them.
    QCOMPARE(accessibleName(d.utskrift()->ui->topp), QStringLiteral("topp:"));
    QCOMPARE(accessibleName(d.arbeid()->ui->personbil), QStringLiteral("personbil"));
    QCOMPARE(accessibleName(d.system()->ui->eConfigPassord), QStringLiteral("Passord:"));
    QCOMPARE(accessibleName(d.databaser()->ui->dop), QStringLiteral("Dokumenter, Åpne"));
    QCOMPARE(accessibleName(d.avdeling()->ui->avdeling3), QStringLiteral("Avdeling 3"));
    QCOMPARE(accessibleName(d.tekster()->ui->SdtTekst), QStringLiteral("Tekst for henting av vare"));
    // A loaded combo box is named by its label, and its text is its value.
    QCOMPARE(d.faktura()->ui->FakturaDager->currentText(), QStringLiteral("14 dager"));
    QCOMPARE(accessibleName(d.faktura()->ui->FakturaDager), QStringLiteral("Antall dager til forfall"));
    QCOMPARE(accessibleText(d.faktura()->ui->FakturaDager, QAccessible::Value), QStringLiteral("14 dager"));
    QCOMPARE(accessibleName(d.utskrift()->ui->FontHeader), QStringLiteral("Headerfont:"));
    QCOMPARE(accessibleText(d.utskrift()->ui->FontHeader, QAccessible::Value), QStringLiteral("Arial"));
    // The inner radio group by its own title, not the outer group's, and its items with it.
    QCOMPARE(accessibleName(d.arbeid()->ui->RadioGroupBorte), QStringLiteral("Bortetillegg"));
    for (QRadioButton* item : binding::radioItems(d.arbeid()->ui->RadioGroupBorte))
        QCOMPARE(labelledBy(item), QStringLiteral("Bortetillegg"));
    // Every cell of the article grid by its row; the last row, which has no
    // key, says that it is not used.
    QAccessibleTableInterface* grid = QAccessible::queryAccessibleInterface(d.databaser()->ui->Grid)->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 26);
    for (int row = 0; row < grid->rowCount(); ++row) {
        QString expected = QStringLiteral("Varefil %1").arg(row + 1);
        if (row == 3)
            expected += QStringLiteral(", LAGER");
        if (row == 25)
            expected += QStringLiteral(" (brukes ikke)");
        QCOMPARE(grid->cellAt(row, 0)->text(QAccessible::Name), expected);
    }
    QCOMPARE(grid->cellAt(25, 0)->text(QAccessible::Description), QStringLiteral("Denne raden blir ikke lagret."));
    QCOMPARE(grid->cellAt(24, 0)->text(QAccessible::Description), QString());

    TServerOppsettForm server;
    server.show();
    checkNames(&server);
    QCOMPARE(accessibleName(server.passord), QStringLiteral("Passord:"));

    TFTPform transfer;
    QCOMPARE(accessibleName(transfer.ProgressBar1), QStringLiteral("Fremdrift"));
    // Captioned by the server name; without one the window still has a name.
    ftpunit::Connection().serverName.clear();
    transfer.SendFil(w.fx.path("finnes-ikke.INI"));
    QCOMPARE(transfer.windowTitle(), QString());
    QCOMPARE(accessibleName(&transfer), QStringLiteral("Overføring til eller fra FTP-serveren"));
    ftpunit::Connection().serverName = QStringLiteral("ftp.example.no");
    transfer.SendFil(w.fx.path("finnes-ikke.INI"));
    QCOMPARE(accessibleName(&transfer), QStringLiteral("ftp.example.no"));
    ftpunit::ResetState();

    TJaNeiForm question;
    question.SetQuestion(QStringLiteral("Lagre endringene ?"));
    checkNames(&question);
}

void TestAccess::questionIsAnnounced()
{
    const QString text = QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?");
    QString name, description;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* form = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form);
        name = a->text(QAccessible::Name);
        description = a->text(QAccessible::Description);
        form->NeiKnapp->click();
    });
    QVERIFY(!JaNei::SporJaNei(text, true));
    QCOMPARE(name, text);
    // Said once: the question is not also the window's description.
    QCOMPARE(description, QString());
}

// clang-format off
void TestAccess::versionsWindow_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("kept");      // one version kept, or none yet
    QTest::addColumn<QStringList>("tab"); // the focus from the list on, by Tab
    QTest::newRow("settings file") << true << true
        << QStringList{"Forskjeller", "Gjenopprett", "Lukk", "Versjoner"};
    QTest::newRow("text file") << false << true
        << QStringList{"TekstVersjon", "TekstNaa", "Gjenopprett", "Lukk", "Versjoner"};
    QTest::newRow("none yet: nothing to restore") << true << false
        << QStringList{"Forskjeller", "Lukk", "Versjoner"};
}
// clang-format on

// The window "Tidligere versjoner": its inputs named, the list and the table
// of differences read as tables with their columns, the list's one row when
// there are no versions, and Tab through the window and round again.
void TestAccess::versionsWindow()
{
    QFETCH(bool, settings);
    QFETCH(bool, kept);
    QFETCH(QStringList, tab);
    World w(setuptest::settings({"Firma_Navn=Nytt AS"}));
    const QString file = settings ? w.ini : w.fx.path("work/FIRMA.TXV");
    const QString name = settings ? QStringLiteral("TOVALDIR.INI") : QStringLiteral("FIRMA.TXV");
    if (kept) {
        QDir().mkpath(hs_reg::VersionsFolder());
        platform::VersionFolder(hs_reg::VersionsFolderOf(file), hs_reg::VersionsFolder())
            .keep(name, setuptest::settings({"Firma_Navn=Gammelt AS"}), QStringLiteral("dialog"), {});
    }
    VersionsWindow v(file, settings ? VersionsWindow::Kind::Settings : VersionsWindow::Kind::Text);
    v.show();
    v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    QCOMPARE(accessibleName(&v), QStringLiteral("Tidligere versjoner"));
    checkNames(&v);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(accessibleName(v.Versjoner), QStringLiteral("Versjoner av ") + name);
    QCOMPARE(accessibleName(v.Forskjeller), QStringLiteral("Forskjeller fra filen nå"));
    QCOMPARE(accessibleName(v.TekstVersjon), QStringLiteral("Teksten i versjonen"));
    QCOMPARE(accessibleName(v.TekstNaa), QStringLiteral("Teksten nå"));
    QCOMPARE(accessibleName(v.Gjenopprett), QStringLiteral("Gjenopprett"));
    QCOMPARE(accessibleName(v.Lukk), QStringLiteral("Lukk"));
    QAccessibleTableInterface* list = QAccessible::queryAccessibleInterface(v.Versjoner)->tableInterface();
    QVERIFY(list);
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->columnDescription(0), QStringLiteral("Tidspunkt"));
    QCOMPARE(list->columnDescription(1), QStringLiteral("Laget av"));
    QCOMPARE(list->columnDescription(2), settings ? QStringLiteral("Ulike nøkler") : QStringLiteral("Ulike linjer"));
    QCOMPARE(list->rowCount(), 1);
    if (kept) {
        QCOMPARE(list->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Bruker oppsett"));
        QCOMPARE(accessibleText(v.Versjoner, QAccessible::Description),
                 QStringLiteral("Versjonene ligger i ") + hs_reg::VersionsFolderOf(file) + u'.');
    } else {
        QCOMPARE(list->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Ingen tidligere versjoner ennå"));
        QVERIFY(accessibleText(v.Versjoner, QAccessible::Description).contains(hs_reg::VersionsFolderOf(file)));
    }
    if (settings) {
        QAccessibleTableInterface* keys = QAccessible::queryAccessibleInterface(v.Forskjeller)->tableInterface();
        QVERIFY(keys);
        QStringList columns;
        for (int c = 0; c < keys->columnCount(); ++c)
            columns << keys->columnDescription(c);
        QCOMPARE(columns, QStringList({"Seksjon", "Nøkkel", "Verdi i versjonen", "Verdi nå"}));
    }

    // The list has the focus; Down chooses the newest.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.Versjoner));
    QTest::keyClick(v.Versjoner, Qt::Key_Down);
    QCOMPARE(v.Gjenopprett->isEnabled(), kept);
    QStringList reached;
    for (int press = 0; press < tab.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!v.isVisible());
}

// Tab from the first control of each page reaches every control of the page
// that takes focus by Tab, and comes back round without being held anywhere.
void TestAccess::keyboardWalk()
{
    World w;
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QList<QWidget*> pages;
    for (int i = 0; i < d.PageControl1->count(); ++i)
        pages << d.PageControl1->widget(i);
    for (int i = 0; i < d.tekster()->ui->PageControl2->count(); ++i)
        pages << d.tekster()->ui->PageControl2->widget(i);
    for (QWidget* page : pages) {
        if (auto* inner = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            inner == d.tekster()->ui->PageControl2)
            d.PageControl1->setCurrentWidget(d.TabSheet6);
        qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())->setCurrentWidget(page);
        QSet<QWidget*> wanted;
        for (QWidget* c : page->findChildren<QWidget*>())
            if (isInput(c) && c->isVisibleTo(page) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)
                && !qobject_cast<QRadioButton*>(c))
                wanted << c;
        QVERIFY(!wanted.isEmpty());
        d.OKBtn->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        for (int press = 0; press < 200 && QApplication::focusWidget() != nullptr; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            for (QWidget* c = f; c; c = c->parentWidget())
                if (wanted.contains(c))
                    reached << c;
            if (f == d.OKBtn)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.OKBtn));
        QStringList missed;
        for (QWidget* c : wanted)
            if (!reached.contains(c))
                missed << c->objectName();
        QVERIFY2(missed.isEmpty(),
                 qPrintable(page->objectName() + QStringLiteral(": not reached: ") + missed.join(u' ')));
    }
    // The buttons below the pages come last, in the order they stand.
    d.OKBtn->setFocus(Qt::TabFocusReason);
    QStringList buttons;
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        buttons << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(buttons, QStringList({"CancelBtn", "BitBtn1", "BitBtn3"}));
}

// Each press of Alt and a letter on a page: what has the focus after it and
// which page is in front ("page:control"), or "O&k" when the button was
// pressed (the dialog saved and closed). A letter that several controls share
// goes to the page's own control, else to the tab, else to the button; the
// same control at every press.
// clang-format off
void TestAccess::accelerators_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("presses");

    const struct {
        const char* page;
        const char* caption;
    } pages[] = {{"TabSheet1", "Firma"}, {"TabSheet3", "Avdeling"}, {"TabSheet4", "Arbeid"}, {"TabSheet10", "Regnskap"},
                 {"TabSheet14", "Faktura"}, {"TabSheet7", "Utskrift"}, {"TabSheet6", "Tekster"}, {"TabSheet11", "Diverse"},
                 {"TabSheet15", "Databaser"}, {"TabSheet9", "Mapper"}, {"TabSheet8", "System"}};
    for (const auto& p : pages) {
        if (QByteArray(p.page) == "TabSheet3")
            QTest::addRow("Alt+K on %s: Time&konto, twice", p.caption)
                << p.page << int(Qt::Key_K) << QStringList{"TabSheet3:timekonto1", "TabSheet3:timekonto1"};
        else
            QTest::addRow("Alt+K on %s: O&k", p.caption) << p.page << int(Qt::Key_K) << QStringList{"O&k"};
    }
    QTest::newRow("Alt+S on Databaser: &Standard database, twice")
        << "TabSheet15" << int(Qt::Key_S) << QStringList{"TabSheet15:Standard", "TabSheet15:Standard"};
    QTest::newRow("Alt+S on Firma: the System tab") << "TabSheet1" << int(Qt::Key_S) << QStringList{"TabSheet8:OKBtn"};
    QTest::newRow("Alt+A on Avdeling: &Avdeling, twice")
        << "TabSheet3" << int(Qt::Key_A) << QStringList{"TabSheet3:avdeling1", "TabSheet3:avdeling1"};
    QTest::newRow("Alt+A on Firma: the Avdeling tab, then its field")
        << "TabSheet1" << int(Qt::Key_A) << QStringList{"TabSheet3:OKBtn", "TabSheet3:avdeling1"};
    QTest::newRow("Alt+D: Arbeid and Diverse in turn")
        << "TabSheet1" << int(Qt::Key_D) << QStringList{"TabSheet4:OKBtn", "TabSheet11:OKBtn", "TabSheet4:OKBtn"};
}
// clang-format on

void TestAccess::accelerators()
{
    QFETCH(QString, page);
    QFETCH(int, key);
    QFETCH(QStringList, presses);
    World w(settings({"Arbeid_ArbeidstidStart=07:30", "Avdeling1=Salg", "Arbeid_Timekonto1=3000", "Net_Alias=Kunder"}));
    auto* d = new TOppsettDialog;
    QPointer<TOppsettDialog> guard(d);
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->PageControl1->setCurrentWidget(d->findChild<QWidget*>(page));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->OKBtn));
    for (int i = 0; i < presses.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        const QString what = QStringLiteral("press %1").arg(i + 1);
        if (presses[i] == u"O&k") {
            QTRY_VERIFY2(!d->isVisible(), qPrintable(what));
            QVERIFY2(!w.onDisk("Firma_Navn").isNull(), "not saved");
            break;
        }
        // A button's accelerator would act a moment later.
        QTest::qWait(200);
        QVERIFY2(d->isVisible(), qPrintable(what));
        QVERIFY2(w.onDisk("Firma_Navn").isNull(), qPrintable(what + QStringLiteral(": saved")));
        QWidget* focus = QApplication::focusWidget();
        const QString shown = d->PageControl1->currentWidget()->objectName() + u':'
            + (focus ? focus->objectName() : QStringLiteral("(none)"));
        QCOMPARE(shown, presses[i]);
        // A field reached by its caption's key has its text selected, so that typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && !edit->text().isEmpty())
            QCOMPARE(edit->selectedText(), edit->text());
    }
    delete guard.data();
}

// The header font's picker opens by double-click, and by the keys that open
// the list of any other combo box; the tooltip names them.
// clang-format off
void TestAccess::fontPickerByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("after");   // the field's text
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << true << "DejaVu Serif";
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true << "DejaVu Serif";
    QTest::newRow("Down steps through the items") << int(Qt::Key_Down) << int(Qt::NoModifier) << false << "Arial Black";
    QTest::newRow("Alt+F4 is no F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << false << "Arial";
}
// clang-format on

void TestAccess::fontPickerByKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    QFETCH(QString, after);
    World w(settings({"Skriver_HeaderFont=Arial"}));
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.utskrift()->ui->FontHeader->toolTip().contains(QStringLiteral("Alt+Pil ned eller F4")));
    showPageOf(d.utskrift()->ui->FontHeader);
    d.utskrift()->ui->FontHeader->setFocus(Qt::TabFocusReason);
    int asked = 0;
    platform::SetFontPickerHook([&](QFont& font, const platform::FontPickerOptions&) {
        ++asked;
        font.setFamily(QStringLiteral("DejaVu Serif"));
        return true;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    platform::SetFontPickerHook({});
    const bool listOpen = d.utskrift()->ui->FontHeader->view()->isVisible();
    d.utskrift()->ui->FontHeader->hidePopup();
    QVERIFY(!listOpen);
    QCOMPARE(asked, opens ? 1 : 0);
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), after);
}

void TestAccess::tabLeavesMemosAndGrid()
{
    World w;
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.PageControl1->setCurrentWidget(d.TabSheet6);
    for (QPlainTextEdit* memo : {d.tekster()->ui->Memo, d.tekster()->ui->SdtTekst, d.tekster()->ui->StdTekst2,
                                 d.tekster()->ui->Bransjetekst, d.tekster()->ui->Leveringstekst}) {
        d.tekster()->ui->PageControl2->setCurrentWidget(memo->parentWidget());
        memo->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != memo, qPrintable(memo->objectName()));
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
        // Shift+Tab goes back into it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo));
    }

    d.PageControl1->setCurrentWidget(d.TabSheet15);
    // Tab on the grid, and Tab in an open cell editor, which keeps its text.
    d.databaser()->ui->Grid->setFocus(Qt::MouseFocusReason);
    d.databaser()->ui->Grid->setCurrentCell(3, 0);
    QTest::keyClick(d.databaser()->ui->Grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != d.databaser()->ui->Grid);
    d.databaser()->ui->Grid->setFocus(Qt::MouseFocusReason);
    d.databaser()->ui->Grid->editItem(d.databaser()->ui->Grid->item(3, 0));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != d.databaser()->ui->Grid && d.databaser()->ui->Grid->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("VARER3"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    QVERIFY(after && after != d.databaser()->ui->Grid && !d.databaser()->ui->Grid->isAncestorOf(after));
    QCOMPARE(d.databaser()->ui->Grid->item(3, 0)->text(), QStringLiteral("VARER3"));
}

void TestAccess::openGridEditorSavedByAltK()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30"}));
    auto* d = new TOppsettDialog;
    QPointer<TOppsettDialog> guard(d);
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->PageControl1->setCurrentWidget(d->TabSheet15);
    d->databaser()->ui->Grid->setFocus(Qt::MouseFocusReason);
    d->databaser()->ui->Grid->setCurrentCell(2, 0);
    d->databaser()->ui->Grid->editItem(d->databaser()->ui->Grid->item(2, 0));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && d->databaser()->ui->Grid->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("LAGER2"));
    QTest::keyClick(editor, Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(!d->isVisible());
    QCOMPARE(w.onDisk("Varer_databaseTekst_2"), QStringLiteral("LAGER2"));
    delete guard.data();
}

void TestAccess::spinEditTakesTypingPastRange()
{
    World w;
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.PageControl1->setCurrentWidget(d.TabSheet4);
    QCOMPARE(d.arbeid()->ui->PauseLengd1->maximum(), 60);
    // Typed past the top: the field shows what was typed, and the top when left.
    d.arbeid()->ui->PauseLengd1->setFocus(Qt::TabFocusReason);
    d.arbeid()->ui->PauseLengd1->selectAll();
    QTest::keyClicks(d.arbeid()->ui->PauseLengd1, QStringLiteral("75"));
    QCOMPARE(d.arbeid()->ui->PauseLengd1->findChild<QLineEdit*>()->text(), QStringLiteral("75"));
    QTest::keyClick(d.arbeid()->ui->PauseLengd1, Qt::Key_Tab);
    QCOMPARE(d.arbeid()->ui->PauseLengd1->value(), 60);
    QCOMPARE(d.arbeid()->ui->PauseLengd1->text(), QStringLiteral("60"));
    // A value in range stays as typed; a save while typing takes the typed value.
    d.arbeid()->ui->PauseLengd2->setFocus(Qt::TabFocusReason);
    d.arbeid()->ui->PauseLengd2->selectAll();
    QTest::keyClicks(d.arbeid()->ui->PauseLengd2, QStringLiteral("99"));
    QTest::keyClick(d.BitBtn1, Qt::Key_Space);
    QTRY_COMPARE(w.onDisk("Arbeid_PauseLengd2"), QStringLiteral("60"));
    d.arbeid()->ui->PauseLengd3->setFocus(Qt::TabFocusReason);
    d.arbeid()->ui->PauseLengd3->selectAll();
    QTest::keyClicks(d.arbeid()->ui->PauseLengd3, QStringLiteral("45"));
    QTest::keyClick(d.arbeid()->ui->PauseLengd3, Qt::Key_Tab);
    QCOMPARE(d.arbeid()->ui->PauseLengd3->value(), 45);
}

void TestAccess::emptyTimeFieldTypesFromItsStart()
{
    World w;
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.PageControl1->setCurrentWidget(d.TabSheet4);
    QCOMPARE(d.arbeid()->ui->ArbeidStart->displayText(), QStringLiteral("__:__"));
    // A click into the middle of the empty field.
    QTest::mouseClick(d.arbeid()->ui->ArbeidStart, Qt::LeftButton, {},
                      QPoint(d.arbeid()->ui->ArbeidStart->width() * 2 / 3, d.arbeid()->ui->ArbeidStart->height() / 2));
    QTest::keyClicks(d.arbeid()->ui->ArbeidStart, QStringLiteral("1230"));
    QCOMPARE(d.arbeid()->ui->ArbeidStart->displayText(), QStringLiteral("12:30"));
    // In a field that holds a time, the click places the cursor where it is.
    QTest::mouseClick(d.arbeid()->ui->ArbeidStart, Qt::LeftButton, {},
                      QPoint(d.arbeid()->ui->ArbeidStart->width() - 3, d.arbeid()->ui->ArbeidStart->height() / 2));
    QCOMPARE(d.arbeid()->ui->ArbeidStart->cursorPosition(), 5);
}

// A stored text selects the list item it names, and a long one shows its start.
void TestAccess::loadedTextsShowAsStored()
{
    const QString longName = QStringLiteral(
        "Dravelund Consulting og Systemutvikling Aksjeselskap, avdeling Nord-Norge");
    World w(settings({"FakturaDager=30 dager", "Firma_Navn=" + longName, "Skriver_HeaderFont=Finnes ikke"}));
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.faktura()->ui->FakturaDager->currentText(), QStringLiteral("30 dager"));
    QCOMPARE(d.faktura()->ui->FakturaDager->currentIndex(),
             d.faktura()->ui->FakturaDager->findText(QStringLiteral("30 dager")));
    // One Down goes on from the loaded item.
    d.PageControl1->setCurrentWidget(d.TabSheet14);
    d.faktura()->ui->FakturaDager->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.faktura()->ui->FakturaDager, Qt::Key_Down);
    QCOMPARE(d.faktura()->ui->FakturaDager->currentText(), QStringLiteral("60 dager"));
    // A text that is no item selects none and stays as stored.
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Finnes ikke"));
    QCOMPARE(d.utskrift()->ui->FontHeader->currentIndex(), -1);
    QVERIFY(QFontMetrics(d.firma()->ui->bNavn->font()).horizontalAdvance(longName) > d.firma()->ui->bNavn->width());
    QCOMPARE(d.firma()->ui->bNavn->cursorPosition(), 0);
}

void TestAccess::headerFontStoredByFamily()
{
    World w;
    TOppsettDialog d;
    d.show();
    platform::SetFontPickerHook([](QFont& font, const platform::FontPickerOptions&) {
        font.setFamily(QStringLiteral("Nimbus Sans [urw]"));
        return true;
    });
    QTest::mouseDClick(d.utskrift()->ui->FontHeader->lineEdit(), Qt::LeftButton);
    platform::SetFontPickerHook({});
    QCOMPARE(d.utskrift()->ui->FontHeader->currentText(), QStringLiteral("Nimbus Sans"));
    QCOMPARE(platform::FamilyName(QFont(QStringLiteral("DejaVu Sans"))), QStringLiteral("DejaVu Sans"));
}

// Qt's texts come from the program's Bokmål translation, and what it lacks
// from Qt's Nynorsk.
void TestAccess::qtTextsInBokmal()
{
    QVERIFY(platform::LoadTranslations({QStringLiteral(OPPSETT_TRANSLATIONS)}));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Avbryt"));
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Åpne")); // Nynorsk: "Opna"
    QCOMPARE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Vel farge"));

    // A text field's context menu.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text().section(u'\t', 0, 0); // without the shortcut
    QVERIFY2(entries.contains(QStringLiteral("&Kopier")) && entries.contains(QStringLiteral("Merk alt")),
             qPrintable(entries.join(u'|')));

    // The file picker as the setup dialog opens it.
    World w;
    QString lookIn, types, accept, title;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        if (auto* label = picker->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        if (auto* label = picker->findChild<QLabel*>(QStringLiteral("fileTypeLabel")))
            types = label->text();
        if (auto* box = picker->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            accept = box->button(QDialogButtonBox::Cancel)->text() + u'|' + box->buttons().first()->text();
        picker->reject();
    });
    platform::OpenFilePicker picker;
    picker.filters = {{QStringLiteral("Alle filter"), QStringLiteral("*"), false}};
    QVERIFY(!platform::PickOpenFile(picker));
    QCOMPARE(lookIn, QStringLiteral("Søk i:"));
    QCOMPARE(types, QStringLiteral("Filer av typen:"));
    QVERIFY2(accept.contains(QStringLiteral("Avbryt")) && accept.contains(QStringLiteral("&Åpne")), qPrintable(accept));

    // The scroll buttons of the dialog's tab bar, in Bokmål (Qt's Nynorsk: "Rull til høgre").
    TOppsettDialog d;
    QStringList scrollButtons;
    for (QToolButton* button :
         d.PageControl1->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)->findChildren<QToolButton*>())
        scrollButtons << accessibleName(button);
    scrollButtons.sort();
    QCOMPARE(scrollButtons, QStringList({"Rull til høyre", "Rull til venstre"}));
}

// The list of the file and of the folder picker in Bokmål, also where the
// system's locale is another (this test runs under C, whose dates read
// "25 Dec 2026 14:30:00"): the types of a folder and of a text file, a file's
// size, and the dates. The windows made before keep their locale.
// clang-format off
void TestAccess::pickerListInBokmal_data()
{
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QStringList>("rows");   // name|size|type|date, in the list's order
    const QString date = QStringLiteral("25.12.2026 14:30");
    QTest::newRow("file picker") << false
                                 << QStringList{"undermappe||Mappe|" + date, "notat.txt|1,50 KiB|vanlig tekstdokument|" + date};
    QTest::newRow("folder picker") << true << QStringList{"undermappe||Mappe|" + date};
}
// clang-format on

void TestAccess::pickerListInBokmal()
{
    QFETCH(bool, folders);
    QFETCH(QStringList, rows);
    QVERIFY(platform::LoadTranslations({QStringLiteral(OPPSETT_TRANSLATIONS)}));
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    const QLocale before;
    World w;
    const QString place = w.fx.path("plukk");
    QVERIFY(QDir().mkpath(place + QStringLiteral("/undermappe")));
    w.fx.writeFile(place + QStringLiteral("/notat.txt"), QByteArray(1536, 'x'));
    const QDateTime when(QDate(2026, 12, 25), QTime(14, 30));
    QVERIFY(setModified(place + QStringLiteral("/undermappe"), when));
    QVERIFY(setModified(place + QStringLiteral("/notat.txt"), when));

    QStringList shown;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        picker->setDirectory(place);
        auto* view = picker->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view) {
            picker->reject();
            return;
        }
        // The list fills, and learns the entries' details, a moment later.
        auto rowsNow = [&] {
            QStringList out;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                QStringList cells;
                for (int column = 0; column < 4; ++column)
                    cells << view->model()->index(row, column, root).data().toString();
                out << cells.join(u'|');
            }
            out.sort();
            return out;
        };
        QStringList wanted = rows;
        wanted.sort();
        (void)QTest::qWaitFor([&] { return rowsNow() == wanted; }, 5000);
        shown = rowsNow();
        picker->reject();
    });
    if (folders) {
        QString folder;
        QVERIFY(!platform::PickFolder(QStringLiteral("Velg mappe"), folder));
    } else {
        platform::OpenFilePicker picker;
        picker.filters = {{QStringLiteral("Alle filter"), QStringLiteral("*"), false}};
        QVERIFY(!platform::PickOpenFile(picker));
    }
    QStringList wanted = rows;
    wanted.sort();
    QCOMPARE(shown, wanted);
    QCOMPARE(QLocale(), before);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
