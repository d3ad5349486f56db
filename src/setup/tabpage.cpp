/*
 * Builds the pages' font on the first call and reuses it afterwards.
 */
#include "setup/tabpage.h"

#include "platform/gui/fonts.h"

TabPage::TabPage(QWidget* parent) : QWidget(parent) { setFont(pageFont()); }

QFont TabPage::pageFont()
{
    static const QFont font = platform::FormFont(QStringLiteral("MS Sans Serif"), 12);
    return font;
}
