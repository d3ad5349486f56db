// Helper of tst_setupdialog_tabs: the setup dialog over one settings file, in a
// process of its own, so that a test can run it as another user.
//
//   dialog_save <settings path> [<memo>=<text> ...]
//     Loads the store as start-up does, shows the dialog, puts each text into
//     the memo of that name and presses "Bruk". Says every message box as
//     "message: <caption>|<text>", and "done" at the end.

#include "setup/setupdialog.h"
#include "environment/hs_reg.h"
#include "platform/gui/ui.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::SetMessageHook([](const QString& caption, const QString& text) {
        std::printf("message: %s|%s\n", qPrintable(caption), qPrintable(text));
    });
    hs_reg::SetSettingsPath(QString::fromLocal8Bit(argv[1]));
    hs_reg::LoadIniFile();
    TOppsettDialog dialog;
    dialog.show();
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto* memo = dialog.findChild<QPlainTextEdit*>(arg.section(u'=', 0, 0));
        if (!memo)
            return 3;
        memo->setPlainText(arg.section(u'=', 1));
    }
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    std::puts("done");
    return 0;
}
