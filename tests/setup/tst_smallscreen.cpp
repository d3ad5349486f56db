// The setup dialog on a screen too small for it: 800 x 600 at a scale of 1.5,
// 533 x 400 in the windows' own pixels. The windows lie inside the screen's
// available area, and every control of every page is still reached with the
// keyboard and comes into view when it has the focus.

#include "dialog_world.h"
#include "ftp/transferwindow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

using namespace setuptest;

namespace {

QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowInsideTheScreen();
    void everyControlComesIntoView();
    void transferWindowInsideTheScreen();
};

void TestSmallScreen::initTestCase()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The screen this test is about: smaller than the window's 619 x 346 and its frame.
    QCOMPARE(availableArea().size(), QSize(533, 400));
}

void TestSmallScreen::windowInsideTheScreen()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30"}));
    TOppsettDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY2(availableArea().contains(d.frameGeometry()), qPrintable(text(d.frameGeometry())));
    // As wide as there is room for, as high as designed; still of fixed size.
    QVERIFY(d.width() < 619);
    QCOMPARE(d.height(), 346);
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

// Tab from "O&k" round every page: each control that takes the focus is in
// view, as much of it as the window can show.
void TestSmallScreen::everyControlComesIntoView()
{
    World w(settings({"Arbeid_ArbeidstidStart=07:30"}));
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* scroller = d.findChild<QScrollArea*>();
    QVERIFY(scroller);
    QWidget* viewport = scroller->viewport();
    for (int page = 0; page < d.PageControl1->count(); ++page) {
        d.PageControl1->setCurrentIndex(page);
        d.OKBtn->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int press = 0; press < 200; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            QVERIFY(f);
            if (f == d.OKBtn)
                break;
            reached << f->objectName();
            const QRect r(f->mapTo(viewport, QPoint(0, 0)), f->size());
            const QSize seen = viewport->rect().intersected(r).size();
            // Whole, or, of a control larger than the view, all but a margin.
            auto enough = [](int seen, int size, int room) { return size <= room ? seen == size : seen >= room - 8; };
            QVERIFY2(enough(seen.width(), r.width(), viewport->width())
                         && enough(seen.height(), r.height(), viewport->height()),
                     qPrintable(f->objectName() + QStringLiteral(" at ") + text(r) + QStringLiteral(" in ")
                                + text(viewport->rect())));
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.OKBtn));
        // The walk went through the page and the buttons below it.
        QVERIFY2(reached.size() > 4 && reached.contains(QStringLiteral("BitBtn3")), qPrintable(reached.join(u' ')));
    }
    // The System tab's buttons, at the right of the designed window.
    d.PageControl1->setCurrentWidget(d.TabSheet8);
    d.system()->ui->BitBtn10->setFocus(Qt::TabFocusReason);
    const QRect r(d.system()->ui->BitBtn10->mapTo(viewport, QPoint(0, 0)), d.system()->ui->BitBtn10->size());
    QVERIFY2(viewport->rect().contains(r), qPrintable(text(r)));
}

// The transfer window's designed place (408, 424) is off this screen.
void TestSmallScreen::transferWindowInsideTheScreen()
{
    World w;
    ftpunit::Connection().serverName = QStringLiteral("ftp.example.no");
    TFTPform transfer;
    transfer.SendFil(w.fx.path("finnes-ikke.INI")); // shown, then closed at once
    QVERIFY2(availableArea().contains(transfer.frameGeometry()), qPrintable(text(transfer.frameGeometry())));
    ftpunit::ResetState();
}

int main(int argc, char* argv[])
{
    // The screen of this test, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SMALL_SCREEN_CONFIG);
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication application(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
