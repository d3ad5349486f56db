// The server settings dialog: filled from its section when shown, stored back when closed.

#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "support/fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFontInfo>
#include <QTest>

using testsupport::Fixture;

namespace {

// Tests the server settings form against a small settings file made for the purpose. Store writes
// a STANDARD section and the given FTP section to a temporary file and loads it, so it has to be
// built before the form is shown. The tests then read or edit the form's fields, close it, and
// look up the result with key(), which reads the loaded store and not the file. Text for the tests
// of refused characters is typed as key events, since setText would pass by a validator.
struct Store : Fixture {
    explicit Store(const QByteArray& section)
    {
        ini = path("TOVALDIR.INI");
        writeFile(ini, "[STANDARD]\r\nx=1\r\n[SERVER-SETTING-FTP]\r\n" + section);
        hs_reg::SetSettingsPath(ini);
        hs_reg::LoadIniFile();
    }
    static QString key(const QString& name)
    {
        hs_reg::SetIniSection(QStringLiteral("SERVER-SETTING-FTP"));
        const QString v = hs_reg::ReadIniString(name);
        // Gives the section up again before returning. Otherwise the reads made here would leave
        // the FTP section current and spoil the checks that STANDARD is.
        hs_reg::ResetIniSection();
        return v;
    }
    QString ini;
};

// The password is scrambled and then turned into code page 1252, so that ø is a single byte as in
// a real settings file. This is built before main runs, so the functions it calls must work
// without a QApplication.
const QByteArray kSection = "name=Konfig\r\nserver=ftp.example.no\r\nfolder=kunder/42\r\nusername=ola\r\npassword="
    + platform::cp1252::encode(ftpunit::ScramblePassword(QStringLiteral("Hemmelig ø")))
    + "\r\nport=2121\r\nssl=1\r\n"
      "cafile=/etc/ca.pem\r\n";

// Types the text as a user would, one key press per character.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the field has accepted or refused this character before
        // the next one is made.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Returns the next widget that Tab would stop at, passing over labels and the like. The focus
// chain is a ring, so the walk ends at w itself when nothing else takes the focus.
QWidget* nextFocusable(QWidget* w)
{
    QWidget* n = w->nextInFocusChain();
    // Strong and wheel focus policies include the TabFocus bit, so testing the bit covers them
    // too.
    while (n != w && !(n->focusPolicy() & Qt::TabFocus))
        n = n->nextInFocusChain();
    return n;
}

} // namespace

class TestServerSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void showFillsTheFields();
    void closingStores_data();
    void closingStores();
    void fieldsRefuseWhatTheFileCannotHold_data();
    void fieldsRefuseWhatTheFileCannotHold();
};

void TestServerSettingsDialog::layout()
{
    Store s(kSection);
    TServerOppsettForm d;
    QCOMPARE(d.objectName(), QStringLiteral("ServerOppsettForm"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Oppsett på server"));
    QCOMPARE(d.size(), QSize(449, 283));
    // Equal minimum and maximum sizes mean that the user cannot resize the form.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(d.isModal());
    QCOMPARE(d.font().pixelSize(), 11);

    struct Row {
        QWidget* control;
        int left, top, width;
        const char* label;
    };
    // The order of the rows is also the expected tab order. A label stands 16 pixels above its
    // control at the same left edge, for example at 56, 32 for the first; the check box carries
    // its own text and so has no label.
    const Row rows[] = {{d.navn, 56, 48, 329, "Navn:"},        {d.server, 56, 104, 329, "Server:"},
                        {d.mappe, 56, 160, 329, "Mappe:"},     {d.brukernavn, 56, 216, 97, "Brukernavn:"},
                        {d.passord, 160, 216, 97, "Passord:"}, {d.port, 264, 216, 57, "Port:"},
                        {d.SSLL, 336, 218, 49, nullptr}};
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& r = rows[i];
        QCOMPARE(r.control->geometry().left(), r.left);
        QCOMPARE(r.control->geometry().top(), r.top);
        QCOMPARE(r.control->width(), r.width);
        if (r.label) {
            const bool found = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
                return l->text() == QLatin1String(r.label) && l->x() == r.left && l->y() == r.top - 16;
            });
            QVERIFY2(found, r.label);
        }
        // Stops before the last row, which has no follower in the table: seven rows give six
        // pairs.
        if (i + 1 < int(std::size(rows)))
            QCOMPARE(nextFocusable(r.control), rows[i + 1].control);
    }
    QCOMPARE(d.SSLL->text(), QStringLiteral("SSL"));
    QCOMPARE(d.passord->toolTip(), QStringLiteral("Dobbelklikk for å skjule/vise passord i klartekst"));
}

void TestServerSettingsDialog::showFillsTheFields()
{
    Store s(kSection);
    TServerOppsettForm d;
    d.ServerType = QStringLiteral("FTP");
    d.show();
    // The double clicks below need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.navn->text(), QStringLiteral("Konfig"));
    QCOMPARE(d.server->text(), QStringLiteral("ftp.example.no"));
    QCOMPARE(d.mappe->text(), QStringLiteral("kunder/42"));
    QCOMPARE(d.brukernavn->text(), QStringLiteral("ola"));
    QCOMPARE(d.passord->text(), QStringLiteral("Hemmelig ø"));
    QCOMPARE(d.passord->echoMode(), QLineEdit::Password);
    // "Hemmelig ø" has ten characters, the blank included, hence ten asterisks. This also fixes
    // the mask character, which would otherwise come from the style.
    QCOMPARE(d.passord->displayText(), QString(10, u'*'));
    QCOMPARE(d.port->text(), QStringLiteral("2121"));
    QVERIFY(d.SSLL->isChecked());
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));

    QTest::mouseDClick(d.passord, Qt::LeftButton);
    QCOMPARE(d.passord->echoMode(), QLineEdit::Normal);
    QCOMPARE(d.passord->displayText(), QStringLiteral("Hemmelig ø"));
    // Shown in plain text, the password is drawn in the dialog's font, as the other fields are.
    QCOMPARE(d.passord->font(), d.navn->font());
    // font() is the font asked for, while QFontInfo tells the one really used, so a substitute of
    // another size would show here.
    QCOMPARE(QFontInfo(d.passord->font()).pixelSize(), QFontInfo(d.font()).pixelSize());
    QTest::mouseDClick(d.passord, Qt::LeftButton);
    QCOMPARE(d.passord->echoMode(), QLineEdit::Password);
}

// clang-format off
void TestServerSettingsDialog::closingStores_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("close box") << false;
}
// clang-format on

void TestServerSettingsDialog::closingStores()
{
    QFETCH(bool, escape);
    Store s(kSection);
    TServerOppsettForm d;
    d.ServerType = QStringLiteral("FTP");
    d.show();
    d.passord->setText(QStringLiteral("nytt"));
    d.port->setText(QString());
    d.SSLL->setChecked(false);
    d.mappe->setText(QStringLiteral("/annen"));
    // Esc arrives as a key press and the close box as a close call. Both ways out have to store
    // the fields.
    if (escape)
        QTest::keyClick(&d, Qt::Key_Escape);
    else
        d.close();
    QVERIFY(!d.isVisible());

    QCOMPARE(Store::key(QStringLiteral("password")), ftpunit::ScramblePassword(QStringLiteral("nytt")));
    // An empty port field is stored as 0 and shows as 0 when the form opens again, not as an empty
    // field.
    QCOMPARE(Store::key(QStringLiteral("port")), QStringLiteral("0"));
    QCOMPARE(Store::key(QStringLiteral("ssl")), QStringLiteral("0"));
    QCOMPARE(Store::key(QStringLiteral("folder")), QStringLiteral("/annen"));
    QCOMPARE(Store::key(QStringLiteral("name")), QStringLiteral("Konfig"));
    // The form has no field for cafile, so closing has to leave the key as it was instead of
    // writing the section anew from the fields.
    QCOMPARE(Store::key(QStringLiteral("cafile")), QStringLiteral("/etc/ca.pem"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));

    // Shown again: the stored values come back.
    d.show();
    QCOMPARE(d.port->text(), QStringLiteral("0"));
    QVERIFY(!d.SSLL->isChecked());
    d.port->setText(QStringLiteral("990"));
    d.SSLL->setChecked(true);
    d.close();
    QCOMPARE(Store::key(QStringLiteral("port")), QStringLiteral("990"));
    QCOMPARE(Store::key(QStringLiteral("ssl")), QStringLiteral("1"));
    // A second form has nothing in its fields from the first, so what it shows must have come from
    // the store.
    TServerOppsettForm again;
    again.ServerType = QStringLiteral("FTP");
    again.show();
    QCOMPARE(again.passord->text(), QStringLiteral("nytt"));
    QCOMPARE(again.port->text(), QStringLiteral("990"));
    QVERIFY(again.SSLL->isChecked());
}

// clang-format off
void TestServerSettingsDialog::fieldsRefuseWhatTheFileCannotHold_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("server: code page 1252") << "server" << "ftp.bjørn.no" << "ftp.bjørn.no";
    QTest::newRow("server: beyond code page 1252") << "server" << "ftpΩ" << "ftp";
    // 255 + 11 = 266, less 256 is 10, a line feed that would end the line in the file. The key is
    // refused, and k then takes place 11 instead of 12. At place 12 the same ÿ gives 11, which
    // breaks no line, so the next row keeps it.
    QTest::newRow("password: ÿ at 11 would be stored as LF")
        << "passord" << QString(QStringLiteral("abcdefghij") + QChar(0xFF) + u'k') << "abcdefghijk";
    QTest::newRow("password: ÿ at 12 is fine")
        << "passord" << QString(QStringLiteral("abcdefghijk") + QChar(0xFF)) << QString(QStringLiteral("abcdefghijk") + QChar(0xFF));
    QTest::newRow("port: digits only") << "port" << "21a2" << "212";
    // 6553 is still in range, and the last 6 would make 65536, so that one key is refused and the
    // four digits stay.
    QTest::newRow("port: at most 65535") << "port" << "65536" << "6553";
}
// clang-format on

void TestServerSettingsDialog::fieldsRefuseWhatTheFileCannotHold()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Store s(kSection);
    TServerOppsettForm d;
    d.ServerType = QStringLiteral("FTP");
    d.show();
    // The row's field name is the widget's object name, so renaming a control's object breaks this
    // lookup; the check below then fails instead of using a null pointer.
    auto* edit = d.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Showing the form filled the field, and the typed text has to start at place 1 for the sums
    // in the rows to hold.
    edit->clear();
    type(edit, typed);
    QCOMPARE(edit->text(), kept);
}

QTEST_MAIN(TestServerSettingsDialog)
#include "tst_serversettingsdialog.moc"
