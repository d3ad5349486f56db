#pragma once
// A page of the setup dialog's tabs. The form makes its pages before it puts
// them into their tab widget, and makes each page's controls on the page
// itself: a page that took its font only from the tab widget would make every
// control with the application's font and then tell each of them of two font
// changes, each of which lays out its text again. This page has the pages'
// font from the start, so its controls are made with it and keep it.

#include <QWidget>

class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(QWidget* parent = nullptr);

    // The font of the tabs and of every control on them.
    static QFont pageFont();
};
