// The yes/no question: its window, the answers by every way of closing, and
// the widening for a long question.

#include "dialogs/yesnoquestion.h"

#include "platform/gui/ui.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the test saw of the question's window while it was open.
struct Seen {
    bool opened = false;
    QWidget* focus = nullptr;
    QWidget* focusOfJa = nullptr;
    QWidget* focusOfNei = nullptr;
    QRect window; // client geometry
    int outerWidth = 0;
    QRect label;
    QRect panel;
    QRect ja;
    QRect nei;
    QPointer<TJaNeiForm> form;
};

// Asks the question while `answer` acts on its window, as a user would.
bool ask(const QString& question, bool preselected, const std::function<void(TJaNeiForm*)>& answer, Seen* seen)
{
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* form = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        // The platform may call the window active a little before the
        // application makes it its active window and gives it the focus.
        seen->opened = QTest::qWaitFor([form] { return QApplication::activeWindow() == form; });
        seen->form = form;
        seen->focus = QApplication::focusWidget();
        seen->focusOfJa = form->JaKnapp;
        seen->focusOfNei = form->NeiKnapp;
        seen->window = form->geometry();
        seen->outerWidth = form->frameGeometry().width();
        seen->label = form->Label1->geometry();
        seen->panel = form->Panel1->geometry();
        seen->ja = form->JaKnapp->geometry();
        seen->nei = form->NeiKnapp->geometry();
        answer(form);
        if (form->isVisible()) // the answer did not close it: end the question
            form->done(QDialog::Rejected);
    });
    return JaNei::SporJaNei(question, preselected);
}

} // namespace

class TestJaNei : public QObject {
    Q_OBJECT
private slots:
    void windowLayout();
    void answers_data();
    void answers();
    void widening_data();
    void widening();
    void centredOverTheWindowInFront();
    void messageBoxShowsItsTextAsItIs();
};

void TestJaNei::windowLayout()
{
    TJaNeiForm form;
    QCOMPARE(form.objectName(), QStringLiteral("JaNeiForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("?"));
    QCOMPARE(form.size(), QSize(592, 116));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // a fixed dialog border
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));

    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pixelSize(), 13);
    QVERIFY(form.font().bold());
    QCOMPARE(form.palette().color(QPalette::WindowText), QColor(Qt::black));

    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 592, 25));
    QCOMPARE(form.Panel1->frameShape(), QFrame::NoFrame);
    QCOMPARE(form.Label1->geometry(), QRect(0, 25, 592, 25));
    QCOMPARE(form.Label1->alignment(), Qt::AlignCenter);
    QVERIFY(!form.Label1->wordWrap());
    QCOMPARE(form.Label1->textFormat(), Qt::PlainText);
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(form.Label1->font().pixelSize(), 13);
    QVERIFY(form.Label1->font().bold());

    QCOMPARE(form.JaKnapp->text(), QStringLiteral("&Ja"));
    QCOMPARE(form.JaKnapp->geometry(), QRect(160, 72, 137, 25));
    QVERIFY(form.JaKnapp->isDefault());
    QCOMPARE(form.NeiKnapp->text(), QStringLiteral("&Nei"));
    QCOMPARE(form.NeiKnapp->geometry(), QRect(328, 72, 137, 25));
    QVERIFY(!form.NeiKnapp->isDefault());
    // Tab order: "&Nei" first, then "&Ja".
    QCOMPARE(form.NeiKnapp->nextInFocusChain(), static_cast<QWidget*>(form.JaKnapp));
}

// clang-format off
void TestJaNei::answers_data()
{
    QTest::addColumn<bool>("preselected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    for (bool pre : {true, false}) {
        const char* p = pre ? "Ja preselected" : "Nei preselected";
        QTest::addRow("%s, Enter", p) << pre << "enter" << pre;
        QTest::addRow("%s, Escape", p) << pre << "escape" << false;
        QTest::addRow("%s, close box", p) << pre << "close" << pre;
        QTest::addRow("%s, click Ja", p) << pre << "clickJa" << true;
        QTest::addRow("%s, click Nei", p) << pre << "clickNei" << false;
        QTest::addRow("%s, Alt+J", p) << pre << "altJ" << true;
        QTest::addRow("%s, Alt+N", p) << pre << "altN" << false;
    }
}
// clang-format on

void TestJaNei::answers()
{
    QFETCH(bool, preselected);
    QFETCH(QString, action);
    QFETCH(bool, expected);
    Seen seen;
    const bool answer = ask(
        QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?"), preselected,
        [&](TJaNeiForm* form) {
            if (action == u"enter")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (action == u"escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (action == u"close")
                form->close();
            else if (action == u"clickJa")
                QTest::mouseClick(form->JaKnapp, Qt::LeftButton);
            else if (action == u"clickNei")
                QTest::mouseClick(form->NeiKnapp, Qt::LeftButton);
            else if (action == u"altJ" || action == u"altN") {
                // Accelerators press their button through an animated click.
                QTest::keyClick(QApplication::focusWidget(), action == u"altJ" ? Qt::Key_J : Qt::Key_N,
                                Qt::AltModifier);
                QTRY_VERIFY(!form->isVisible());
            }
        },
        &seen);
    QVERIFY(seen.opened);
    QCOMPARE(seen.focus, preselected ? seen.focusOfJa : seen.focusOfNei);
    QCOMPARE(answer, expected);
    // Released after the answer has been taken.
    QVERIFY(JaNei::JaNeiForm == nullptr);
    QTRY_VERIFY(seen.form.isNull());
}

// clang-format off
void TestJaNei::widening_data()
{
    QTest::addColumn<QString>("question");
    QTest::addRow("the closing question") << QStringLiteral("Arbeidstid er ikke innlagt, legge det inn nå ?");
    QTest::addRow("empty") << QString();
    QTest::addRow("long") << QStringLiteral("Arbeidstid er ikke innlagt for noen av ukedagene i denne perioden, "
                                            "skal den legges inn nå før oppsettet lukkes ?");
    QTest::addRow("just too long") << QString();   // filled in below: just over the window's width
}
// clang-format on

void TestJaNei::widening()
{
    QFETCH(QString, question);
    // The window's outer width as designed: its client width and its frame.
    TJaNeiForm designed;
    designed.winId();
    const int designedOuter = designed.frameGeometry().width();
    const QFontMetrics metrics(designed.font());
    if (QByteArray(QTest::currentDataTag()) == "just too long") {
        while (metrics.horizontalAdvance(question) + 50 <= designedOuter)
            question += u'i';
    }
    const int needed = metrics.horizontalAdvance(question) + 50;
    Seen seen;
    ask(
        question, true, [](TJaNeiForm* form) { form->close(); }, &seen);
    QVERIFY(seen.opened);
    if (needed <= designedOuter) {
        QCOMPARE(seen.window.size(), QSize(592, 116));
    } else {
        QCOMPARE(seen.outerWidth, needed);
        QCOMPARE(seen.window.height(), 116);
    }
    // The question spans the window and stays centred; the buttons stay put.
    QCOMPARE(seen.label, QRect(0, 25, seen.window.width(), 25));
    QCOMPARE(seen.panel, QRect(0, 0, seen.window.width(), 25));
    QCOMPARE(seen.ja, QRect(160, 72, 137, 25));
    QCOMPARE(seen.nei, QRect(328, 72, 137, 25));
}

void TestJaNei::centredOverTheWindowInFront()
{
    QWidget main;
    main.setGeometry(100, 80, 800, 500);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
    Seen seen;
    ask(
        QStringLiteral("Ferdig ?"), true, [](TJaNeiForm* form) { form->close(); }, &seen);
    QVERIFY(seen.opened);
    QVERIFY((seen.window.center() - main.geometry().center()).manhattanLength() <= 2);
}

void TestJaNei::messageBoxShowsItsTextAsItIs()
{
    // A path or a key with markup in it is shown as the characters it is:
    // no picture is loaded, no text made bold.
    const QString text = QStringLiteral("Feil under åpning av /box/<img src=\"/box/bilde.png\">/<b>fet</b>.log  (2)");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->buttons().first()->click();
    });
    platform::ShowMessage(QStringLiteral("FEIL"), text);
    QCOMPARE(shown, text);
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestJaNei)
#include "tst_yesnoquestion.moc"
