#pragma once
// The setup dialog, the program's main window. It shows the settings of the
// settings file on eleven tabs, loads them all when it is shown (Les) and
// saves them all on "O&k" and "Bruk" (Skriv).

#include <QDialog>
#include <QFont>

class QScrollArea;
class QShortcutEvent;

#include "setup/schema.h"
#include "platform/core/filewatch.h"
#include "platform/gui/ui.h"
#include "ui_setupdialog.h"

// The dialog is a form of its own; each of its pages is a widget of its own
// (setup/pages/) that holds the page's form and controls.
class TOppsettDialog : public QDialog, public Ui::TOppsettDialog {
    Q_OBJECT
public:
    // When the dialog builds its pages. All: every page in the constructor.
    // FirstPageFirst, for the program's start: the constructor builds the
    // first page only, the first show loads that page, and the other ten pages
    // are built and the whole dialog loaded (Les) as soon as the shown dialog
    // has been painted, or before anything else needs them: a save, a load,
    // the closing question, another tab. Until then the controls of those
    // pages do not exist (their pointers are null).
    enum class Pages { All, FirstPageFirst };
    explicit TOppsettDialog(QWidget* parent = nullptr, Pages pages = Pages::All);

    // The eleven pages, in the order of their tabs. A page's controls are
    // there once it has been built (see Pages).
    FirmaPage* firma() const { return TabSheet1; }
    AvdelingPage* avdeling() const { return TabSheet3; }
    ArbeidPage* arbeid() const { return TabSheet4; }
    RegnskapPage* regnskap() const { return TabSheet10; }
    FakturaPage* faktura() const { return TabSheet14; }
    UtskriftPage* utskrift() const { return TabSheet7; }
    TeksterPage* tekster() const { return TabSheet6; }
    DiversePage* diverse() const { return TabSheet11; }
    DatabaserPage* databaser() const { return TabSheet15; }
    MapperPage* mapper() const { return TabSheet9; }
    SystemPage* system() const { return TabSheet8; }

    // Whether every page has been built.
    bool pagesComplete() const { return otherPagesBuilt_; }
    // Builds the pages not built yet and loads the dialog; nothing when every
    // page is there.
    void completePages();

    // The rows of the pages built so far (setup/schema.h), and the two walks
    // derived from them: Les loads the controls in the order of the load walk,
    // Skriv saves them in the order of the save walk.
    const binding::Schema& schema() const { return schema_; }
    const binding::Group& loadWalk() const { return loadWalk_; }
    const binding::Group& saveWalk() const { return saveWalk_; }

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

    // While the dialog is shown, the settings file and the five text files are
    // watched: when another program changes one, the controls the user has not
    // changed show the new values (at most once a second), and the notice left
    // of the buttons says when. So do they after every save, which may have
    // taken in another program's values. Never asks anything.
    void filesChangedOnDisk();
    // Tests: the watch whose signal calls filesChangedOnDisk.
    platform::FileWatch& fileWatch() { return watch_; }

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
    // Ctrl+Shift+H on any page: the window "Tidligere versjoner" of the
    // settings file, or on the Tekster page of the text file of the text page
    // in front. A restore there loads the dialog anew from the file: every
    // key's control for the settings file, the one memo for a text file.
    void ShowVersions();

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
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the dialog busy for the length of one piece of work.
    class Busy {
    public:
        explicit Busy(int& count) : count_(count) { ++count_; }
        ~Busy() { --count_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        int& count_;
    };

    void buildFirstPage();
    void buildOtherPages();
    void keepButtonsLastInTabOrder();

    // The walks of the schema as it stands.
    void deriveWalks();

    // An accelerator that several visible controls share reaches one of them,
    // always the same: a control on the page in front, else a tab, else a
    // button below the pages.
    void watchAccelerators();
    bool takeSharedAccelerator(QObject* receiver, QShortcutEvent* event);
    // The designed size where the screen has room for it; on a smaller screen
    // the window takes the room there is and its pages scroll.
    void fitIntoScreen();
    // Untouched controls show what the store holds when it has taken in new
    // values since they were loaded, and what the text files hold where they
    // have changed (as binding::Refresh takes `files`).
    void bringUpToDate(binding::Files files);
    void showUpdatedNotice();

    // What is still being typed counts: an open grid cell, a spin edit's text.
    void commitTyping();
    void watchVersionsKey();
    // Whether a control of the rows `which` takes shows what the user changed
    // since it was loaded; and those rows loaded again.
    bool touched(const std::function<bool(const binding::Binding&)>& which) const;
    void loadAgain(const std::function<bool(const binding::Binding&)>& which);

    void pickFolderInto(QLineEdit* edit);
    void useConfigServerFields();
    void pickFileInto(QLineEdit* edit);

    bool shownBefore_ = false;
    bool otherPagesBuilt_ = false;
    // Shown with only its first page loaded; the first paint completes the pages.
    bool firstPageOnly_ = false;
    bool completeAfterPaint_ = false;
    QScrollArea* scroller_ = nullptr; // only on a screen too small for the window

    binding::Schema schema_;
    binding::Group loadWalk_;
    binding::Group saveWalk_;

    platform::FileWatch watch_;
    // The store's generation (hs_reg::SettingsGeneration) the controls show.
    int shownGeneration_ = -1;
    // Inside a load, a save or a transfer: a change on disk waits.
    int busy_ = 0;
};
