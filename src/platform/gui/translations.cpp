/*
 * Finds and installs the interface translations. TranslationFolders lists where to look, and
 * LoadTranslations installs Qt's Nynorsk and then the first oppsett_nb that loads. Static pointers
 * remember what is installed, so a repeated call doesn't install a translation twice.
 */
#include "platform/gui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

QStringList TranslationFolders()
{
    const QString here = QCoreApplication::applicationDirPath();
    QStringList folders{here, here + QStringLiteral("/translations"),
                        QDir::cleanPath(here + QStringLiteral("/../" OPPSETT_DATADIR "/oppsett/translations"))};
    const QString installed = QStringLiteral(OPPSETT_FULL_DATADIR "/oppsett/translations");
    // The installed folder can be the same as the one reached relative to the program, so it is
    // added only when it is not yet listed.
    if (!folders.contains(installed))
        folders << installed;
    return folders;
}

bool LoadTranslations(const QStringList& folders)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Installed last is asked first: Nynorsk goes in before Bokmål.
    static QTranslator* nynorsk = nullptr;
    // The pointer is set only after a successful load, so a failed one is tried again on the next
    // call.
    if (!nynorsk) {
        auto* t = new QTranslator(app);
        if (t->load(QStringLiteral("qtbase_nn"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(t);
            nynorsk = t;
        } else {
            delete t;
        }
    }
    static QTranslator* bokmal = nullptr;
    if (bokmal)
        return true;
    for (const QString& folder : folders.isEmpty() ? TranslationFolders() : folders) {
        if (!QFileInfo::exists(folder + QStringLiteral("/oppsett_nb.qm")))
            continue;
        auto* t = new QTranslator(app);
        // A file that exists but does not load is passed over, and the search goes on to the next
        // folder.
        if (t->load(QStringLiteral("oppsett_nb"), folder)) {
            QCoreApplication::installTranslator(t);
            bokmal = t;
            return true;
        }
        delete t;
    }
    return false;
}

} // namespace platform
