#include "identity.h"
#include "startup.h"
#include "usage.h"

#include "Timesetu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // --help and --version: printed before any Qt object exists, so they need
    // no display and touch no settings file or log.
    if (const int status = app::AnswerInfoOption(argc, argv); status >= 0)
        return status;

    QApplication application(argc, argv);
    app::SetApplicationIdentity();
    app::RunStartup(QApplication::arguments().mid(1));

    // The application's title. Not the display name: Qt would append that to
    // every window's caption, and the setup dialog's caption is its own.
    QApplication::setApplicationName(QStringLiteral("Bruker oppsett"));
    int result = 0;
    {
        TOppsettDialog dialog;
        result = dialog.exec() >= 0 ? 0 : 1;
    }
    app::Shutdown();
    return result;
}
