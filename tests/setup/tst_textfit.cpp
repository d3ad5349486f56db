// Texts that fit their controls, whatever fonts the machine has. The forms are
// laid out for Liberation Sans, which stands in for the Windows fonts they
// name; a machine without it (a fresh Debian has DejaVu only) must still show
// every label, check box, radio button, button, group title and tab whole.
//
// The program runs here with a font set of its own: fontconfig is pointed at
// a configuration in the test's folder, with the system's rules but only the
// fonts that OPPSETT_TEST_FONTS names: "dejavu" (the default: the fonts of
// fonts-dejavu-core, as on a fresh Debian 12) or "liberation" (DejaVu and
// Liberation, as where the package's dependencies are installed). Fontconfig
// reads its configuration once, so each font set is a process of its own.

#include "dialog_world.h"

#include "dialogs/yesnoquestion.h"
#include "ftp/transferwindow.h"
#include "ftp/serversettingsdialog.h"
#include "platform/gui/textfit.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtMath>

#include <functional>

#include <memory>

using namespace setuptest;

namespace {

// The font set of this run.
bool withLiberation() { return qgetenv("OPPSETT_TEST_FONTS") == "liberation"; }

using platform::ButtonContents;
using platform::WithoutMnemonics;

int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Every text under the window that its control cannot show whole, by the
// control's name, measured as the style draws it: a label's text in its
// contents, a check box's and a radio button's beside the indicator, a
// button's (with its icon) inside its frame, a group's title inside the
// group, and every tab inside its tab bar with no scrolling (by the name of
// its tab widget).
QMap<QString, QString> clippedTexts(QWidget* window)
{
    QMap<QString, QString> out;
    const auto clipped = [&](QWidget* w, const QString& text, int need, int have) {
        out.insert(w->objectName(),
                   QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(w->objectName(), text).arg(need).arg(have));
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A page's controls are measured while it is in front.
        if (!w->isVisible())
            continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QString text = label->buddy() ? WithoutMnemonics(label->text()) : label->text();
            if (text.isEmpty())
                continue;
            int indent = label->indent();
            if (indent < 0)
                indent = label->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0;
            const int have = label->contentsRect().width() - 2 * label->margin() - indent;
            int need = widestLine(fm, text);
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(text);
                text = document.toPlainText();
                need = qCeil(document.idealWidth());
            }
            if (label->wordWrap()) {
                const QRect needed = fm.boundingRect(QRect(0, 0, have, 100000), Qt::TextWordWrap, text);
                if (needed.height() > label->contentsRect().height() || needed.width() > have)
                    clipped(w, text, needed.height(), label->contentsRect().height());
            } else if (need > have) {
                clipped(w, text, need, have);
            }
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            const QString text = WithoutMnemonics(button->text());
            if (text.isEmpty())
                continue;
            const QRect contents = ButtonContents(
                button, qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents);
            const int have = std::min(contents.right(), button->width() - 1) - contents.left() + 1;
            if (fm.horizontalAdvance(text) > have)
                clipped(w, text, fm.horizontalAdvance(text), have);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            const QString text = WithoutMnemonics(button->text());
            if (text.isEmpty())
                continue;
            const QRect contents = ButtonContents(button, QStyle::SE_PushButtonContents);
            int need = fm.horizontalAdvance(text);
            if (!button->icon().isNull())
                need += button->iconSize().width() + 4;
            if (need > contents.width())
                clipped(w, text, need, contents.width());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty())
                continue;
            const QString text = WithoutMnemonics(group->title());
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = group->alignment();
            option.lineWidth = 1;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                                               group);
            const int have = group->width() - title.left();
            if (fm.horizontalAdvance(text) > have)
                clipped(w, text, fm.horizontalAdvance(text), have);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            QWidget* tabs = bar->parentWidget();
            for (QToolButton* scroll : bar->findChildren<QToolButton*>())
                if (scroll->isVisible())
                    out.insert(tabs->objectName(), tabs->objectName() + QStringLiteral(": the tabs need scrolling"));
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                const QString text = WithoutMnemonics(bar->tabText(i));
                const int need = QFontMetrics(bar->font()).horizontalAdvance(text);
                if (tab.left() < 0 || tab.right() >= bar->width() || need > tab.width())
                    out.insert(tabs->objectName() + u'/' + text,
                               QStringLiteral("tab \"%1\": needs %2 px, has %3 at %4..%5 of %6")
                                   .arg(text)
                                   .arg(need)
                                   .arg(tab.width())
                                   .arg(tab.left())
                                   .arg(tab.right())
                                   .arg(bar->width()));
            }
        }
    }
    return out;
}

// Shows every page of the window's tab widgets in turn, the pages inside a
// page too, and calls back with each in front.
void everyPage(QWidget* window, const std::function<void()>& visit)
{
    const auto tabWidgets = window->findChildren<QTabWidget*>();
    QTabWidget* outer = nullptr;
    for (QTabWidget* tabs : tabWidgets)
        if (!outer && tabs->parentWidget() == window)
            outer = tabs;
    if (!outer) {
        visit();
        return;
    }
    for (int i = 0; i < outer->count(); ++i) {
        outer->setCurrentIndex(i);
        const auto inner = outer->widget(i)->findChildren<QTabWidget*>();
        if (inner.isEmpty()) {
            visit();
            continue;
        }
        for (QTabWidget* tabs : inner)
            for (int j = 0; j < tabs->count(); ++j) {
                tabs->setCurrentIndex(j);
                visit();
            }
    }
    outer->setCurrentIndex(0);
}

// What the window shows of every control on every page: its place and font
// size, by name, and the texts it cuts.
struct Look {
    QMap<QString, QRect> geometry;
    QMap<QString, int> pixels;
    QMap<QString, QString> clipped;
};

Look lookOf(QWidget* window)
{
    Look look;
    everyPage(window, [&] { look.clipped.insert(clippedTexts(window)); });
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The controls the forms place: not the pages, nor what a layout places.
        QWidget* parent = w->parentWidget();
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) || !parent
            || parent->layout() || qobject_cast<QStackedWidget*>(parent) || qobject_cast<QTabBar*>(parent))
            continue;
        look.geometry.insert(w->objectName(), w->geometry());
        look.pixels.insert(w->objectName(), QFontInfo(w->font()).pixelSize());
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        look.pixels.insert(tabs->objectName() + QStringLiteral("/tabs"), QFontInfo(tabs->tabBar()->font()).pixelSize());
    return look;
}

// The geometry every widget of a form description is given, by object name.
QMap<QString, QRect> formGeometry(const QString& uiFile)
{
    QMap<QString, QRect> out;
    QFile file(uiFile);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QStringList widgets; // the open <widget> elements, innermost last
    QString property;
    QRect rect;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"widget")
                widgets << xml.attributes().value(QLatin1String("name")).toString();
            else if (xml.name() == u"property")
                property = xml.attributes().value(QLatin1String("name")).toString();
            else if (property == u"geometry" && xml.name() == u"x")
                rect.moveLeft(xml.readElementText().toInt());
            else if (property == u"geometry" && xml.name() == u"y")
                rect.moveTop(xml.readElementText().toInt());
            else if (property == u"geometry" && xml.name() == u"width")
                rect.setWidth(xml.readElementText().toInt());
            else if (property == u"geometry" && xml.name() == u"height")
                rect.setHeight(xml.readElementText().toInt());
        } else if (xml.isEndElement()) {
            if (xml.name() == u"widget")
                widgets.removeLast();
            else if (xml.name() == u"property") {
                if (property == u"geometry" && !widgets.isEmpty())
                    out.insert(widgets.last(), rect);
                property.clear();
            }
        }
    }
    return out;
}

// The windows and their form descriptions.
QStringList formsOf(const QString& window)
{
    const QString setup = QStringLiteral(OPPSETT_SOURCE_DIR "/src/setup/");
    if (window == u"TOppsettDialog") {
        QStringList out{setup + QStringLiteral("setupdialog.ui")};
        for (const char* page : {"firma", "avdeling", "arbeid", "regnskap", "faktura", "utskrift", "tekster", "diverse",
                                 "databaser", "mapper", "system"})
            out << setup + QStringLiteral("pages/%1page.ui").arg(QLatin1String(page));
        return out;
    }
    if (window == u"TJaNeiForm")
        return {QStringLiteral(OPPSETT_SOURCE_DIR "/src/dialogs/yesnoquestion.ui")};
    if (window == u"TFTPform")
        return {QStringLiteral(OPPSETT_SOURCE_DIR "/src/ftp/transferwindow.ui")};
    return {QStringLiteral(OPPSETT_SOURCE_DIR "/src/ftp/serversettingsdialog.ui")};
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fontsAreTheRunsOwn();
    void everyTextFits_data();
    void everyTextFits();
    void onlyWhatWouldBeCutChanges_data();
    void onlyWhatWouldBeCutChanges();

private:
    // The window of a row, built and shown as the program shows it.
    QWidget* window(const QString& name);

    std::unique_ptr<World> world_;
    std::unique_ptr<QWidget> window_;
};

void TestTextFit::init()
{
    world_ = std::make_unique<World>(settings({QStringLiteral("Arbeid_ArbeidstidStart=07:30")}));
}

void TestTextFit::cleanup()
{
    platform::SetTextFitting(true);
    window_.reset();
    world_.reset();
}

QWidget* TestTextFit::window(const QString& name)
{
    window_.reset();
    if (name == u"TOppsettDialog") {
        window_ = std::make_unique<TOppsettDialog>();
    } else if (name == u"TJaNeiForm") {
        auto question = std::make_unique<TJaNeiForm>();
        question->SetQuestion(QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?"));
        window_ = std::move(question);
    } else if (name == u"TFTPform") {
        window_ = std::make_unique<TFTPform>();
    } else {
        window_ = std::make_unique<TServerOppsettForm>();
    }
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get()))
        return nullptr;
    return window_.get();
}

// The run has the fonts it asked for: without Liberation the forms' fonts
// come out as DejaVu Sans; with it, as Liberation Sans.
void TestTextFit::fontsAreTheRunsOwn()
{
    const QStringList families = QFontDatabase::families();
    QVERIFY2(families.contains(QStringLiteral("DejaVu Sans")), qPrintable(families.join(u',')));
    QCOMPARE(families.contains(QStringLiteral("Liberation Sans")), withLiberation());
    QVERIFY2(!families.contains(QStringLiteral("DejaVu Sans Condensed")), qPrintable(families.join(u',')));
    TOppsettDialog dialog;
    QCOMPARE(QFontInfo(dialog.mapper()->ui->Label75->font()).family(),
             withLiberation() ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans"));
}

// clang-format off
void TestTextFit::everyTextFits_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"TOppsettDialog", "TJaNeiForm", "TFTPform", "TServerOppsettForm"})
        QTest::newRow(name) << QString::fromLatin1(name);
}
// clang-format on

// No text is cut on any page of any window, and nothing that made room for
// its text runs into a control it stood clear of in its form.
void TestTextFit::everyTextFits()
{
    QFETCH(QString, name);
    QWidget* w = window(name);
    QVERIFY(w);
    const Look look = lookOf(w);
    QVERIFY2(look.clipped.isEmpty(), qPrintable(look.clipped.values().join(u'\n')));

    QMap<QString, QRect> designed;
    for (const QString& form : formsOf(name)) {
        // A form that is not there would leave its controls unchecked.
        QVERIFY2(QFile::exists(form), qPrintable(form));
        designed.insert(formGeometry(form));
    }
    QVERIFY(!designed.isEmpty());
    QStringList overlaps;
    for (QWidget* a : w->findChildren<QWidget*>()) {
        if (!designed.contains(a->objectName()) || !a->parentWidget())
            continue;
        for (QWidget* b : a->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (b == a || !designed.contains(b->objectName()))
                continue;
            if (a->geometry().intersects(b->geometry())
                && !designed[a->objectName()].intersects(designed[b->objectName()]))
                overlaps << a->objectName() + QStringLiteral(" runs into ") + b->objectName();
        }
    }
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u'\n')));
}

void TestTextFit::onlyWhatWouldBeCutChanges_data() { everyTextFits_data(); }

// The window as its forms design it (no fitting) and as the program shows
// it: a control whose text fits as designed stands in the same place in the
// same font. With Liberation Sans, the font the forms are laid out for,
// nothing is cut as designed, so every control stands as designed.
void TestTextFit::onlyWhatWouldBeCutChanges()
{
    QFETCH(QString, name);
    platform::SetTextFitting(false);
    QWidget* w = window(name);
    QVERIFY(w);
    const Look designed = lookOf(w);
    platform::SetTextFitting(true);
    w = window(name);
    QVERIFY(w);
    const Look shown = lookOf(w);
    if (withLiberation())
        QVERIFY2(designed.clipped.isEmpty(), qPrintable(designed.clipped.values().join(u'\n')));

    QStringList changed;
    for (auto it = designed.geometry.cbegin(); it != designed.geometry.cend(); ++it) {
        if (designed.clipped.contains(it.key()))
            continue;
        if (shown.geometry.value(it.key()) != it.value())
            changed << QStringLiteral("%1 moved from %2,%3 %4x%5")
                           .arg(it.key())
                           .arg(it->x())
                           .arg(it->y())
                           .arg(it->width())
                           .arg(it->height());
    }
    for (auto it = designed.pixels.cbegin(); it != designed.pixels.cend(); ++it) {
        const QString control = it.key().section(u'/', 0, 0);
        const bool cut = it.key().endsWith(QStringLiteral("/tabs"))
            ? std::any_of(designed.clipped.keyBegin(), designed.clipped.keyEnd(),
                          [&](const QString& k) { return k.startsWith(control); })
            : designed.clipped.contains(control);
        if (!cut && shown.pixels.value(it.key()) != it.value())
            changed << QStringLiteral("%1: %2 px, designed %3 px")
                           .arg(it.key())
                           .arg(shown.pixels.value(it.key()))
                           .arg(it.value());
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

// Fontconfig is pointed at the run's fonts before the application (and so
// fontconfig) starts; the user's own folders lie inside the test's folder too,
// so no font of the machine's users takes part and no cache is written
// outside it.
int main(int argc, char** argv)
{
    QTemporaryDir fonts;
    if (!fonts.isValid())
        qFatal("cannot make a temporary folder");
    const QString root = fonts.path();
    QStringList files{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"),
                      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")};
    if (withLiberation()) {
        for (const char* folder : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"})
            for (const QFileInfo& font : QDir(QString::fromLatin1(folder)).entryInfoList({QStringLiteral("*.ttf")}))
                files << font.filePath();
    }
    QDir().mkpath(root + QStringLiteral("/fonts"));
    for (const QString& file : files) {
        if (!QFile::link(file, root + QStringLiteral("/fonts/") + QFileInfo(file).fileName()))
            qFatal("cannot link %s", qPrintable(file));
    }
    QFile config(root + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        qFatal("cannot write the font configuration");
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                 "  <dir>"
                 + QFile::encodeName(root)
                 + "/fonts</dir>\n"
                   "  <cachedir>"
                 + QFile::encodeName(root)
                 + "/cache</cachedir>\n"
                   "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                   "</fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(root + QStringLiteral("/home")));
    QDir().mkpath(root + QStringLiteral("/home"));

    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_DontUseNativeDialogs);
    TestTextFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textfit.moc"
