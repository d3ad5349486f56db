#include "identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

namespace app {

const char kApplicationId[] = OPPSETT_APP_ID;

void SetApplicationIdentity()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // The same PNGs as the installed hicolor icons, built into the program so
    // that it shows its icon when started from the build tree too.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}

} // namespace app
