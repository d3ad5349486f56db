#include "startup.h"

#include "Timesetu.h"
#include "platform/translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    platform::LoadTranslations();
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
