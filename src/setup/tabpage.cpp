#include "tabpage.h"

#include "platform/fonts.h"

TabPage::TabPage(QWidget* parent)
    : QWidget(parent)
{
    setFont(pageFont());
}

QFont TabPage::pageFont()
{
    static const QFont font = platform::FormFont(QStringLiteral("MS Sans Serif"), 12);
    return font;
}
