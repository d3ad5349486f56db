#include "platform/gui/printers.h"

#include <QCoreApplication>
#include <QPrinterInfo>

#include <future>
#include <mutex>

namespace platform {

namespace {
PrinterListHook& printerListHook()
{
    static PrinterListHook hook;
    return hook;
}

// A listing started ahead, taken by the next InstalledPrinters(). Qt's print
// support is touched by one thread at a time: the main thread waits for the
// listing before it asks the print system anything itself.
std::mutex prefetchMutex;
std::future<QStringList>& prefetched()
{
    static std::future<QStringList> listing;
    return listing;
}
// Before the application object goes, a listing still under way ends.
void waitForPrefetch()
{
    const std::lock_guard<std::mutex> hold(prefetchMutex);
    if (prefetched().valid())
        prefetched().wait();
}
} // namespace

void SetPrinterListHook(PrinterListHook hook) { printerListHook() = std::move(hook); }

void PrefetchInstalledPrinters()
{
    if (printerListHook())
        return;
    const std::lock_guard<std::mutex> hold(prefetchMutex);
    if (prefetched().valid())
        return;
    static const bool waits = [] {
        qAddPostRoutine(waitForPrefetch);
        return true;
    }();
    (void)waits;
    prefetched() = std::async(std::launch::async, [] { return QPrinterInfo::availablePrinterNames(); });
}

QStringList InstalledPrinters()
{
    if (printerListHook())
        return printerListHook()();
    {
        const std::lock_guard<std::mutex> hold(prefetchMutex);
        if (prefetched().valid())
            return prefetched().get();
    }
    return QPrinterInfo::availablePrinterNames();
}

} // namespace platform
