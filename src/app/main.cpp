#include "app/identity.h"
#include "app/startup.h"
#include "app/usage.h"

#include "setup/setupdialog.h"
#include "platform/core/error.h"
#include "platform/net/ftpclient.h"
#include "platform/gui/translations.h"
#include "platform/gui/ui.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstring>
#include <vector>

int main(int argc, char* argv[])
{
    // --help and --version: printed before any Qt object exists, so they need
    // no display and touch no settings file or log.
    if (const int status = app::AnswerInfoOption(argc, argv); status >= 0)
        return status;
    if (!app::DisplayAvailable(argc, argv))
        return 1;

    // The program's own options come from the process's arguments as given.
    // Qt sees only the program's path and "-platform" with its value (the
    // platform plugin, which the QT_* environment variables choose as well):
    // no other Qt option (-style, -reverse, -stylesheet ...) takes effect, and
    // none is taken away from the command line first.
    QStringList arguments;
    std::vector<char*> qtArgv{argv[0]};
    for (int i = 1; i < argc; ++i) {
        arguments << QFile::decodeName(argv[i]);
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc)
            qtArgv.insert(qtArgv.end(), {argv[i], argv[i + 1]});
    }
    int qtArgc = int(qtArgv.size());
    qtArgv.push_back(nullptr);

    QApplication application(qtArgc, qtArgv.data());
    app::SetApplicationIdentity();
    platform::LoadTranslations();
    try {
        app::RunStartup(arguments);
    } catch (const platform::Error& e) {
        platform::ShowMessage(QStringLiteral("FEIL"), e.message());
        return 1;
    }

    // The application's title. Not the display name: Qt would append that to
    // every window's caption, and the setup dialog's caption is its own.
    QApplication::setApplicationName(QStringLiteral("Bruker oppsett"));
    int result = 0;
    {
        // The first page is painted before the other ten are built.
        TOppsettDialog dialog(nullptr, TOppsettDialog::Pages::FirstPageFirst);
        // The transfer library is opened a second after the window is up, on a
        // thread of its own: not while the window is being built, which it
        // would slow down, and before a user could ask for a transfer.
        QTimer::singleShot(1000, &dialog, [] { platform::PrepareTransfers(); });
        result = dialog.exec() >= 0 ? 0 : 1;
    }
    app::Shutdown();
    return result;
}
