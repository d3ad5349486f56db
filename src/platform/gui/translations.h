#pragma once
// Qt's own texts (the buttons of its dialogs, the file, folder and font
// pickers, the context menus of text fields) in Bokmål. Qt comes with Nynorsk
// but no Bokmål: the program's own translation, oppsett_nb.qm, is put over
// Qt's qtbase_nn, which gives whatever it lacks.

#include <QString>
#include <QStringList>

namespace platform {

// The folders searched for oppsett_nb.qm, in order: beside the program, its
// translations folder there, and the installed data folder.
QStringList TranslationFolders();

// Installs Qt's Nynorsk and, over it, the program's Bokmål translation from the
// first of `folders` that holds it (TranslationFolders() when empty). Each
// translation is loaded once per run. True when the Bokmål one was found.
bool LoadTranslations(const QStringList& folders = {});

} // namespace platform
