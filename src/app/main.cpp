#include "startup.h"

#include "Timesetu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    app::RunStartup(QApplication::arguments().mid(1));

    QApplication::setApplicationDisplayName(QStringLiteral("Bruker oppsett"));
    int result = 0;
    {
        TOppsettDialog dialog;
        result = dialog.exec() >= 0 ? 0 : 1;
    }
    app::Shutdown();
    return result;
}
