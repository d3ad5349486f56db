#include "setup/setupdialog.h"

#include "ftp/configuration.h"
#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"

#include "dialogs/yesnoquestion.h"
#include "setup/tabpage.h"
#include "environment/hs_reg.h"
#include "platform/gui/accessible.h"
#include "platform/gui/edits.h"
#include "platform/gui/fonts.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/guard.h"
#include "platform/gui/placement.h"
#include "platform/gui/printers.h"
#include "platform/gui/textfit.h"
#include "platform/gui/ui.h"
#include "platform/gui/validator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Oppsett Dravelund CS versjon 4.98-364 30.01.2011 (init 5.13)");
const QString kNoWorkingTime = QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?");

// The window's client area as designed.
constexpr QSize kDesignedSize(619, 346);

// Tabs with the narrow padding of the original platform, so all eleven fit in
// one row of the window's width; where they still do not, the row scrolls.
class NarrowTabsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

bool hasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The keys that open the list of a combo box.
bool opensList(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
        || (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
}

} // namespace

TOppsettDialog::TOppsettDialog(QWidget* parent, Pages pages)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      // Value-initialised, so that the pages are null until the form is set up.
      Ui::TOppsettDialog()
{
    // The print system is asked for its printers while the pages are built, so
    // that the first Les finds the list ready. Not before the first page has
    // been painted when the other pages come after it: the listing loads the
    // print system's libraries, which the first paint would wait for.
    if (pages == Pages::All)
        platform::PrefetchInstalledPrinters();
    platform::NameComboBoxesByLabel();
    // A form description cannot give a font's height in pixels, so the fonts are
    // set here. The dialog's before the controls exist, so they are made with it
    // (set afterwards, every control would be told of the change and lay out its
    // text again); the pages have theirs from the start (TabPage), and the tab
    // widget, made by the form, takes the same.
    setFont(platform::FormFont(QStringLiteral("Arial"), 12));
    Ui::TOppsettDialog::setupUi(this);
    setFixedSize(kDesignedSize);
    PageControl1->setFont(TabPage::pageFont());
    if (QTabBar* tabs = PageControl1->findChild<QTabBar*>()) {
        auto* narrow = new NarrowTabsStyle;
        narrow->setParent(this);
        tabs->setStyle(narrow);
    }

    OKBtn->setIcon(platform::ButtonGlyphIcon(platform::ButtonGlyph::Ok));
    CancelBtn->setIcon(platform::ButtonGlyphIcon(platform::ButtonGlyph::Cancel));

    connect(OKBtn, &QPushButton::clicked, this, &TOppsettDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOppsettDialog::CancelBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TOppsettDialog::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TOppsettDialog::BitBtn3Click);
    connect(&watch_, &platform::FileWatch::changed, this, [this] { platform::Guarded([&] { filesChangedOnDisk(); }); });
    watchVersionsKey();
    FontDialog1.font = platform::FormFont(QStringLiteral("MS Sans Serif"), 11);
    FontDialog1.options.effects = true;
    FontDialog1.options.sizeChoice = false;
    FontDialog1.options.styleChoice = false;
    FontDialog1.options.scalableOnly = true;

    OpenDialog.filters = {
        // The default extension "HTM" is for pages only, not for programs.
        {QStringLiteral("Hyper Text Markup Language"), QStringLiteral("*.HTM*"), false, true},
        // Every file: "*", since "*.*" would leave out names without a dot here.
        {QStringLiteral("Alle filter"), QStringLiteral("*"), false},
        // Programs carry no extension here: folders and the files the user may run.
        {QStringLiteral("Programfiler"), QStringLiteral("*"), true},
    };
    OpenDialog.filterIndex = 0;
    OpenDialog.defaultSuffix = QStringLiteral("HTM");

    // A tab chosen before the other pages are there brings them.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { platform::Guarded([&] { completePages(); }); });

    buildFirstPage();
    if (pages == Pages::All)
        buildOtherPages();
    // Where the machine lacks the forms' font, texts get the room they need.
    platform::FitTexts(this);
}

void TOppsettDialog::buildFirstPage()
{
    firma()->build();
    firma()->bind(schema_);
    deriveWalks();
    keepButtonsLastInTabOrder();
    watchAccelerators();
}

void TOppsettDialog::buildOtherPages()
{
    if (otherPagesBuilt_)
        return;
    otherPagesBuilt_ = true;
    avdeling()->build();
    arbeid()->build();
    regnskap()->build();
    faktura()->build();
    utskrift()->build();
    tekster()->build();
    diverse()->build();
    databaser()->build();
    mapper()->build();
    system()->build();
    // Controls made on a page already on the screen (a tab chosen before the
    // pages were there) are shown with it; on the other pages they show when
    // their page does.
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        if (!page->isVisible())
            continue;
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->testAttribute(Qt::WA_WState_ExplicitShowHide))
                control->show();
    }

    connect(utskrift()->ui->StandardSkriver, &QCheckBox::clicked, this, &TOppsettDialog::StandardSkriverClick);
    connect(utskrift()->ui->StandardBrev, &QCheckBox::clicked, this, &TOppsettDialog::StandardBrevClick);
    utskrift()->ui->FontHeader->lineEdit()->installEventFilter(this);
    utskrift()->ui->FontHeader->installEventFilter(this);

    const struct {
        QPushButton* button;
        void (TOppsettDialog::*handler)();
    } buttons[] = {
        {mapper()->ui->SpeedButton1, &TOppsettDialog::SpeedButton1Click},
        {mapper()->ui->SpeedButton6, &TOppsettDialog::SpeedButton6Click},
        {mapper()->ui->SpeedButton2, &TOppsettDialog::SpeedButton2Click},
        {mapper()->ui->SpeedButton3, &TOppsettDialog::SpeedButton3Click},
        {mapper()->ui->SpeedButton4, &TOppsettDialog::SpeedButton4Click},
        {mapper()->ui->SpeedButton5, &TOppsettDialog::SpeedButton5Click},
        {mapper()->ui->SpeedButton7, &TOppsettDialog::SpeedButton7Click},
        {mapper()->ui->SpeedButton8, &TOppsettDialog::SpeedButton8Click},
        {mapper()->ui->SpeedButton11, &TOppsettDialog::SpeedButton11Click},
        {diverse()->ui->SpeedButton9, &TOppsettDialog::SpeedButton9Click},
        {diverse()->ui->SpeedButton10, &TOppsettDialog::SpeedButton10Click},
        {diverse()->ui->DefKnapp1, &TOppsettDialog::DefKnapp1Click},
        {diverse()->ui->Def2, &TOppsettDialog::Def2Click},
        {diverse()->ui->Def3, &TOppsettDialog::Def3Click},
        {diverse()->ui->Button1, &TOppsettDialog::Button1Click},
        {system()->ui->Button2, &TOppsettDialog::Button2Click},
    };
    for (const auto& b : buttons) {
        const auto handler = b.handler;
        connect(b.button, &QPushButton::clicked, this,
                [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
    }
    connect(system()->ui->BitBtn9, &QPushButton::clicked, this, [this] { platform::Guarded([&] { BitBtn9Click(); }); });
    connect(system()->ui->BitBtn10, &QPushButton::clicked, this,
            [this] { platform::Guarded([&] { BitBtn10Click(); }); });
    // Once the server is set, the server settings dialog no longer opens by
    // itself: the System tab opens it on request.
    system()->ui->GroupBoxKonfigurasjon->installEventFilter(this);
    auto* serverSettings = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")),
                                         system()->ui->GroupBoxKonfigurasjon->parentWidget());
    serverSettings->setContext(Qt::WidgetWithChildrenShortcut);
    connect(serverSettings, &QShortcut::activated, this,
            [this] { platform::Guarded([&] { GroupBoxKonfigurasjonDblClick(); }); });

    avdeling()->bind(schema_);
    arbeid()->bind(schema_);
    regnskap()->bind(schema_);
    faktura()->bind(schema_);
    utskrift()->bind(schema_);
    tekster()->bind(schema_);
    diverse()->bind(schema_);
    databaser()->bind(schema_);
    mapper()->bind(schema_);
    system()->bind(schema_);
    deriveWalks();
    keepButtonsLastInTabOrder();
    platform::FitTexts(this);
    watchAccelerators();
}

void TOppsettDialog::deriveWalks()
{
    loadWalk_ = binding::LoadWalk(schema_);
    saveWalk_ = binding::SaveWalk(schema_);
}

// The buttons below the tabs come after every control of the pages, in the
// order they stand: the pages' controls are made after the buttons.
void TOppsettDialog::keepButtonsLastInTabOrder()
{
    QWidget* last = this;
    while (last->nextInFocusChain() != this)
        last = last->nextInFocusChain();
    for (QWidget* button : {static_cast<QWidget*>(OKBtn), static_cast<QWidget*>(CancelBtn),
                            static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn3)}) {
        if (button != last)
            QWidget::setTabOrder(last, button);
        last = button;
    }
}

void TOppsettDialog::completePages()
{
    if (otherPagesBuilt_)
        return;
    buildOtherPages();
    // Shown with its first page loaded: the whole dialog is loaded now.
    if (firstPageOnly_)
        Les();
}

void TOppsettDialog::Les()
{
    const Busy busy(busy_);
    buildOtherPages();
    firstPageOnly_ = false;
    completeAfterPaint_ = false;
    shownGeneration_ = hs_reg::SettingsGeneration();
    {
        // Every folder field's load resolves its folder, which writes the
        // settings file: written once, when the load is done.
        const hs_reg::WriteCollector collector;
        binding::Load(loadWalk_);
    }
    // That write may have taken in what another program wrote.
    bringUpToDate(binding::Files::None);
}

void TOppsettDialog::Skriv()
{
    completePages();
    const Busy busy(busy_);
    commitTyping();
    // An untouched control writes what the store holds now; its write is weak.
    bringUpToDate(binding::Files::None);
    std::vector<const binding::Binding*> touched;
    binding::Save(saveWalk_, &touched);
    hs_reg::FlushIniFile();
    // The save may have taken in another program's values, and left a text
    // file as another program wrote it: the untouched controls show them.
    // Then what the user changed counts as loaded: it is what the file holds.
    bringUpToDate(binding::Files::AfterSave);
    for (const binding::Binding* b : touched)
        binding::Remember(*b);
}

void TOppsettDialog::commitTyping()
{
    platform::CommitOpenEditor(databaser()->ui->Grid);
    for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>())
        spin->interpretText();
}

void TOppsettDialog::bringUpToDate(binding::Files files)
{
    int changed = 0;
    // A refresh resolves the folder fields again, and that write may take in
    // yet another program's values: a few rounds at most.
    for (int round = 0; round < 3; ++round) {
        const bool fromStore = shownGeneration_ != hs_reg::SettingsGeneration();
        if (!fromStore && files == binding::Files::None)
            break;
        shownGeneration_ = hs_reg::SettingsGeneration();
        {
            const hs_reg::WriteCollector collector;
            changed += binding::Refresh(loadWalk_, fromStore, files);
        }
        files = binding::Files::None;
    }
    if (changed > 0)
        showUpdatedNotice();
}

void TOppsettDialog::showUpdatedNotice()
{
    const QString text = QStringLiteral("Oppdatert fra filen kl. ")
        + QTime::currentTime().toString(QStringLiteral("HH:mm"));
    LabelOppdatert->setText(text);
    LabelOppdatert->setAccessibleName(text);
    LabelOppdatert->show();
}

void TOppsettDialog::filesChangedOnDisk()
{
    // Not in the middle of other work, nor under another window (a question,
    // a picker, a transfer): then a moment later.
    QWidget* modal = QApplication::activeModalWidget();
    if (busy_ > 0 || !otherPagesBuilt_ || firstPageOnly_ || !hs_reg::IniFileLoaded() || (modal && modal != this)) {
        watch_.retryLater();
        return;
    }
    const Busy busy(busy_);
    hs_reg::ReloadIniFileIfChanged();
    bringUpToDate(binding::Files::All);
}

void TOppsettDialog::FormShow()
{
    setWindowTitle(kCaption);
    const QString folder = hs_reg::SettingsFolder();
    watch_.watch({hs_reg::SettingsPath(), hs_reg::ProgramTextPath(), folder + QStringLiteral("FIRMA.TXV"),
                  folder + QStringLiteral("FIRMA.TXP"), folder + QStringLiteral("FIRMA.TXB"),
                  folder + QStringLiteral("FIRMA.TXL")});
    if (otherPagesBuilt_) {
        Les();
        return;
    }
    // The first page now; the rest once the dialog has been painted (or, should
    // no paint come, a moment later).
    shownGeneration_ = hs_reg::SettingsGeneration();
    {
        const hs_reg::WriteCollector collector;
        // Only the first page's rows are there yet.
        binding::Load(loadWalk_);
    }
    firstPageOnly_ = true;
    completeAfterPaint_ = true;
    QTimer::singleShot(250, this, [this] { platform::Guarded([&] { completePages(); }); });
}

void TOppsettDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (completeAfterPaint_) {
        completeAfterPaint_ = false;
        // Once the paint is done: the printers are listed on their thread
        // while the pages are built.
        QMetaObject::invokeMethod(
            this,
            [this] {
                platform::PrefetchInstalledPrinters();
                platform::Guarded([&] { completePages(); });
            },
            Qt::QueuedConnection);
    }
}

bool TOppsettDialog::FormClose()
{
    completePages();
    if (hasDigit(arbeid()->ui->ArbeidStart->text()))
        return true;
    return !JaNei::SporJaNei(kNoWorkingTime, true);
}

void TOppsettDialog::reject()
{
    if (FormClose())
        QDialog::reject();
}

void TOppsettDialog::OKBtnClick()
{
    bool saved = false;
    platform::Guarded([&] {
        Skriv();
        saved = true;
    });
    if (saved && FormClose())
        QDialog::accept();
}

void TOppsettDialog::CancelBtnClick() { reject(); }

void TOppsettDialog::BitBtn1Click()
{
    platform::Guarded([&] { Skriv(); });
}

void TOppsettDialog::BitBtn3Click()
{
    platform::Guarded([&] { Les(); });
}

void TOppsettDialog::useConfigServerFields()
{
    // The fields as they stand, saved or not. Each transfer then loads the
    // server settings from their own section, which decides the connection;
    // the server name shows as the caption of the first transfer window.
    ftpunit::ConnectionSettings& c = ftpunit::Connection();
    c.serverName = hs_reg::Cut(system()->ui->eConfigServer->text());
    c.userName = hs_reg::Cut(system()->ui->eConfigID->text());
    c.password = hs_reg::Cut(system()->ui->eConfigPassord->text());
}

void TOppsettDialog::BitBtn9Click()
{
    const Busy busy(busy_);
    useConfigServerFields();
    ftpunit::ShowTransferReport(
        ftpunit::SendConfiguration(system()->ui->eConfigBruker->isChecked(), system()->ui->cHosts->isChecked()));
}

void TOppsettDialog::BitBtn10Click()
{
    const Busy busy(busy_);
    useConfigServerFields();
    const ftpunit::TransferReport report = ftpunit::FetchConfiguration(system()->ui->eConfigBruker->isChecked(),
                                                                       system()->ui->cHosts->isChecked());
    Les();
    ftpunit::ShowTransferReport(report);
}

void TOppsettDialog::GroupBoxKonfigurasjonDblClick() { ftpunit::ShowServerSettings(); }

void TOppsettDialog::StandardSkriverClick()
{
    if (utskrift()->ui->StandardSkriver->isChecked())
        utskrift()->ui->Skriver->setCurrentIndex(-1);
}

void TOppsettDialog::StandardBrevClick()
{
    if (utskrift()->ui->StandardBrev->isChecked())
        utskrift()->ui->BrevSkriver->setCurrentIndex(-1);
}

void TOppsettDialog::SpeedButton1Click() { pickFolderInto(mapper()->ui->rapport); }
void TOppsettDialog::SpeedButton6Click() { pickFolderInto(mapper()->ui->vRapport); }
void TOppsettDialog::SpeedButton2Click() { pickFolderInto(mapper()->ui->kopimappe); }
void TOppsettDialog::SpeedButton3Click() { pickFolderInto(mapper()->ui->SyncEdit); }
void TOppsettDialog::SpeedButton4Click() { pickFolderInto(mapper()->ui->eDatabase); }
void TOppsettDialog::SpeedButton5Click() { pickFolderInto(mapper()->ui->eDokument); }
void TOppsettDialog::SpeedButton7Click() { pickFolderInto(mapper()->ui->eKundemappe); }
void TOppsettDialog::SpeedButton8Click() { pickFolderInto(mapper()->ui->eLeverandormappe); }
void TOppsettDialog::SpeedButton11Click() { pickFolderInto(mapper()->ui->PDFmappe); }

void TOppsettDialog::SpeedButton9Click()
{
    OpenDialog.filterIndex = 2; // "Programfiler"
    pickFileInto(diverse()->ui->Tekstbehandler);
}

void TOppsettDialog::SpeedButton10Click()
{
    OpenDialog.filterIndex = 2;
    pickFileInto(diverse()->ui->RegneArk);
}

void TOppsettDialog::Button2Click() { pickFileInto(system()->ui->intranett); }

void TOppsettDialog::DefKnapp1Click() { diverse()->ui->Edit1->setText(QStringLiteral("Kunde")); }
void TOppsettDialog::Def2Click() { diverse()->ui->Edit2->setText(QStringLiteral("Leverandør")); }
void TOppsettDialog::Def3Click() { diverse()->ui->Edit3->setText(QStringLiteral("Utstyrsleverandør")); }
void TOppsettDialog::Button1Click() { diverse()->ui->Edit4->setText(QStringLiteral("Bransje")); }

void TOppsettDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!shownBefore_) {
        shownBefore_ = true;
        OKBtn->setFocus(Qt::OtherFocusReason);
    }
    platform::Guarded([&] { FormShow(); });
}

bool TOppsettDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut && takeSharedAccelerator(watched, static_cast<QShortcutEvent*>(event)))
        return true;
    // Alt+Down and F4, which open the list of every other combo box, open the font picker here.
    if (utskrift()->ui->FontHeader && watched == utskrift()->ui->FontHeader && event->type() == QEvent::KeyPress
        && opensList(static_cast<QKeyEvent*>(event))) {
        platform::Guarded([&] { FontHeaderDblClick(); });
        return true;
    }
    if (utskrift()->ui->FontHeader && watched == utskrift()->ui->FontHeader->lineEdit()
        && event->type() == QEvent::MouseButtonDblClick) {
        platform::Guarded([&] { FontHeaderDblClick(); });
        return true;
    }
    if (system()->ui->GroupBoxKonfigurasjon && watched == system()->ui->GroupBoxKonfigurasjon
        && event->type() == QEvent::MouseButtonDblClick) {
        platform::Guarded([&] { GroupBoxKonfigurasjonDblClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TOppsettDialog::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitIntoScreen();
    QDialog::setVisible(visible);
}

// On a screen with room for it (frame included) the window keeps its designed
// size. Where there is less room (a small screen, or large scaling) it takes
// the room there is, and the pages with the buttons below them scroll inside
// it; the control that gets the focus is scrolled into view. Qt then centres
// the window in the screen's available area, as it does every dialog.
void TOppsettDialog::fitIntoScreen()
{
    const QSize room = platform::AvailableArea(this).size().shrunkBy(platform::FrameMargins(this));
    if (!scroller_ && room.width() >= kDesignedSize.width() && room.height() >= kDesignedSize.height())
        return;
    if (!scroller_) {
        scroller_ = new QScrollArea(this);
        scroller_->setObjectName(QStringLiteral("Rullefelt"));
        scroller_->setAccessibleName(QStringLiteral("Oppsett"));
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        content->setFixedSize(kDesignedSize);
        for (QWidget* part : {static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(Panel1)}) {
            part->setParent(content);
            part->show();
        }
        scroller_->setWidget(content);
        // The whole control, not only its text cursor (as ensureWidgetVisible
        // does); of one wider than the view its left part.
        connect(qApp, &QApplication::focusChanged, scroller_, [this](QWidget*, QWidget* now) {
            if (!now || !scroller_->widget()->isAncestorOf(now))
                return;
            const QRect r(now->mapTo(scroller_->widget(), QPoint(0, 0)), now->size());
            scroller_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 4, r.height() / 2 + 4);
        });
    }
    setFixedSize(kDesignedSize.boundedTo(room).expandedTo(QSize(160, 120)));
    scroller_->setGeometry(rect());
}
