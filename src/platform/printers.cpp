/*
 * Lists the installed printers through Qt unless a hook is set to give the list; setting an empty
 * hook brings Qt's list back.
 */
#include "printers.h"

#include <QPrinterInfo>

namespace platform {

namespace {
PrinterListHook& printerListHook()
{
    static PrinterListHook hook;
    return hook;
}
} // namespace

void SetPrinterListHook(PrinterListHook hook) { printerListHook() = std::move(hook); }

QStringList InstalledPrinters()
{
    if (printerListHook())
        return printerListHook()();
    return QPrinterInfo::availablePrinterNames();
}

} // namespace platform
