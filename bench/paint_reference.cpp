// The reference of the first-paint benchmark: a minimal Qt Widgets program
// that shows an empty dialog with eleven tabs.
//
//   paint_reference <width> <height> <caption> <tab title>...

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QWidget>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    QDialog dialog;
    dialog.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    dialog.setWindowTitle(QString::fromLocal8Bit(argv[3]));
    auto* tabs = new QTabWidget(&dialog);
    tabs->resize(dialog.size());
    for (int i = 4; i < argc; ++i)
        tabs->addTab(new QWidget, QString::fromLocal8Bit(argv[i]));
    return dialog.exec();
}
