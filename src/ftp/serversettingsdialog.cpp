#include "ftp/serversettingsdialog.h"

#include "ftp/frontwindow.h"
#include "ftp/ftpsettings.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/gui/fonts.h"
#include "platform/gui/guard.h"

#include <QEvent>
#include <QShowEvent>
#include <QValidator>

#include <memory>

namespace {

// What the settings file can hold: characters of code page 1252, no control
// characters (a value is one line of the file).
bool storable(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return platform::cp1252::canEncode(text);
}

class TextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override { return storable(input) ? Acceptable : Invalid; }
};

// A password must also survive its stored form: a character that scrambles
// to a line break (or NUL) at its position would not come back from the file.
class PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (!storable(input))
            return Invalid;
        for (QChar c : ftpunit::ScramblePassword(input)) {
            if (c == u'\r' || c == u'\n' || c == u'\0')
                return Invalid;
        }
        return Acceptable;
    }
};

// A port: digits, at most 65535; empty (or 0) means the standard port.
class PortValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Acceptable;
        for (QChar c : input) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return input.size() <= 5 && input.toInt() <= 65535 ? Acceptable : Invalid;
    }
};

} // namespace

TServerOppsettForm::TServerOppsettForm(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setFont(platform::FormFont(QStringLiteral("MS Sans Serif"), 11));
    // The password field's style sheet (its "*") gave it a font of its own,
    // which the dialog's font does not replace: it takes that font here.
    passord->setFont(font());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(449, 283);
    setModal(true);
    for (QLineEdit* edit : {navn, server, mappe, brukernavn})
        edit->setValidator(new TextValidator(edit));
    passord->setValidator(new PasswordValidator(passord));
    port->setValidator(new PortValidator(port));
    passord->installEventFilter(this);
}

QString TServerOppsettForm::section() const
{
    return QStringLiteral("SERVER-SETTING-") + ServerType.left(hs_reg::kMaxText);
}

void TServerOppsettForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        platform::Guarded([this] { FormShow(); });
}

void TServerOppsettForm::done(int result)
{
    platform::Guarded([this] { FormClose(); });
    QDialog::done(result);
}

bool TServerOppsettForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passord && event->type() == QEvent::MouseButtonDblClick) {
        passordDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Afterwards STANDARD is the current section of the settings store, as the
// suite's programs have always found it after this dialog.
void TServerOppsettForm::FormShow()
{
    hs_reg::ResetIniSection();
    const hs_reg::Section stored(section());
    navn->setText(stored.readString(QStringLiteral("name")));
    server->setText(stored.readString(QStringLiteral("server")));
    mappe->setText(stored.readString(QStringLiteral("folder")));
    brukernavn->setText(stored.readString(QStringLiteral("username")));
    passord->setText(ftpunit::UnscramblePassword(stored.readString(QStringLiteral("password"))));
    passord->setEchoMode(QLineEdit::Password);
    port->setText(QString::number(stored.readInteger(QStringLiteral("port"))));
    SSLL->setChecked(stored.readBool(QStringLiteral("ssl")));
    navn->setFocus();
}

void TServerOppsettForm::FormClose()
{
    hs_reg::ResetIniSection();
    const hs_reg::Section stored(section());
    stored.writeString(QStringLiteral("name"), navn->text());
    stored.writeString(QStringLiteral("server"), server->text());
    stored.writeString(QStringLiteral("folder"), mappe->text());
    stored.writeString(QStringLiteral("username"), brukernavn->text());
    stored.writeString(QStringLiteral("password"), ftpunit::ScramblePassword(passord->text()));
    stored.writeInteger(QStringLiteral("port"), hs_reg::TextToInt(port->text(), 0));
    stored.writeBool(QStringLiteral("ssl"), SSLL->isChecked());
}

void TServerOppsettForm::passordDblClick()
{
    passord->setEchoMode(passord->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

namespace ftpunit {

void PrepareFTPSettings()
{
    LoadFTPSettings();
    ConnectionSettings& c = Connection();
    if (c.serverName.isEmpty()) {
        WriteFTPDefaults();
        ShowServerSettings();
        LoadFTPSettings();
    }
    if (c.userName.isEmpty())
        c.userName = DefaultUser();
    if (c.password.isEmpty())
        c.password = DefaultPassword();
}

void ShowServerSettings()
{
    auto dialog = std::make_unique<TServerOppsettForm>(FrontWindow());
    dialog->setWindowTitle(QStringLiteral("Oppsett FTP-server"));
    dialog->ServerType = QStringLiteral("FTP");
    dialog->exec();
}

} // namespace ftpunit
