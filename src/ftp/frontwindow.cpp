#include "ftp/frontwindow.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

namespace ftpunit {

namespace {

// By its class name: the transfer window's unit builds on this one.
bool isTransferWindow(const QWidget* w) { return w->inherits("TFTPform"); }

} // namespace

QWidget* FrontWindow()
{
    for (QWidget* front : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (front && front->isVisible() && !isTransferWindow(front))
            return front;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !isTransferWindow(w) && (qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w)))
            return w;
    }
    return nullptr;
}

} // namespace ftpunit
