// A Qt generic plugin for the first-paint benchmark, loaded into a program
// from outside (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=firstpaint): it notes
// when the program's first dialog has been painted, then waits until the
// program's event loop first has nothing left to do (it is about to wait for
// input), prints "PAINTED <seconds>" and "READY <seconds>" on the machine's
// monotonic clock and ends the process at once. The program itself is not
// changed, and the reference program gets the same plugin.

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double monotonicNow()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && qobject_cast<QDialog*>(watched)) {
            seen_ = true;
            // After the paint has been delivered to the whole window.
            QTimer::singleShot(0, [this] {
                paintedAt_ = monotonicNow();
                QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] {
                    std::printf("PAINTED %.9f\nREADY %.9f\n", paintedAt_, monotonicNow());
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            });
        }
        return false;
    }

private:
    bool seen_ = false;
    double paintedAt_ = 0;
};

} // namespace

class FirstPaintPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstpaint.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        auto* probe = new FirstPaint;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "firstpaint.moc"
