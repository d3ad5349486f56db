// A Qt generic plugin that lets a test drive the real program as a user would,
// loaded into it from outside (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=oppsettdriver):
// the program itself is not changed. It reads one command a line on standard
// input and answers each with one line on standard output:
//
//   ready              "ready" once the setup dialog is shown with every page loaded
//   type NAME TEXT     types TEXT into the named field or memo, its page in front,
//                      the old text cleared first, one key event a character
//                      ("\n" in TEXT is Enter); "ok"
//   click NAME         clicks the named button; "ok" once its handler is done
//   get NAME           "value TEXT": what the named field, memo or label shows
//   message            waits for a message box, answers "message CAPTION|TEXT"
//                      and presses its button
//
// In the answers a line break is written "\n" and a backslash "\\". Commands
// run as they come, each from the event loop, so that one can answer a message
// box that another command's click has opened.

#include "support/pages.h"

#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

QString escaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == u'n' ? QChar(u'\n') : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

void answer(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QDialog* setupDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("OppsettDialog") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Runs `step` until it returns true, every 20 ms, for at most 20 s.
void poll(std::function<bool()> step, std::function<void()> timedOut, int left = 1000)
{
    if (step())
        return;
    if (left == 0) {
        timedOut();
        return;
    }
    QTimer::singleShot(20, [step = std::move(step), timedOut = std::move(timedOut), left]() mutable {
        poll(std::move(step), std::move(timedOut), left - 1);
    });
}

void typeInto(QWidget* control, const QString& text)
{
    testsupport::showPageOf(control);
    QWidget* target = control;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        target = combo->lineEdit();
    target->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
        memo->selectAll();
    QTest::keyClick(target, Qt::Key_Delete);
    for (QChar ch : text) {
        if (ch == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QString shownBy(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return (label->isVisible() ? QString() : QStringLiteral("(hidden)")) + label->text();
    return QStringLiteral("(unknown control)");
}

void run(const QString& line)
{
    const QString verb = line.section(u' ', 0, 0);
    const QString name = line.section(u' ', 1, 1);
    const QString rest = unescaped(line.section(u' ', 2));
    const auto control = [&name]() -> QWidget* {
        QDialog* dialog = setupDialog();
        return dialog ? dialog->findChild<QWidget*>(name) : nullptr;
    };
    if (verb == u"ready") {
        poll(
            [] {
                QDialog* dialog = setupDialog();
                if (!dialog || !dialog->findChild<QWidget*>(QStringLiteral("avdeling1")))
                    return false;
                answer(QStringLiteral("ready"));
                return true;
            },
            [] { answer(QStringLiteral("error no dialog")); });
    } else if (verb == u"message") {
        poll(
            [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return false;
                answer(QStringLiteral("message ") + escaped(box->windowTitle() + u'|' + box->text()));
                box->buttons().constFirst()->click();
                return true;
            },
            [] { answer(QStringLiteral("error no message")); });
    } else if (QWidget* w = control(); !w) {
        answer(QStringLiteral("error no control ") + name);
    } else if (verb == u"type") {
        typeInto(w, rest);
        answer(QStringLiteral("ok"));
    } else if (verb == u"click") {
        auto* button = qobject_cast<QPushButton*>(w);
        if (!button) {
            answer(QStringLiteral("error not a button ") + name);
            return;
        }
        button->click();
        answer(QStringLiteral("ok"));
    } else if (verb == u"get") {
        answer(QStringLiteral("value ") + escaped(shownBy(w)));
    } else {
        answer(QStringLiteral("error unknown command ") + verb);
    }
}

class Driver : public QObject {
public:
    Driver() : notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
    }

private:
    void readCommands()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier_.setEnabled(false);
            return;
        }
        pending_.append(buffer, n);
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            // From the event loop: a command may open a nested one (a message box).
            QTimer::singleShot(0, [line] { run(line); });
        }
    }

    QSocketNotifier notifier_;
    QByteArray pending_;
};

} // namespace

class DriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject* create(const QString&, const QString&) override { return new Driver; }
};

#include "driver.moc"
