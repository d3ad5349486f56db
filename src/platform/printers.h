#pragma once
// The printers installed on the machine, as the print system lists them.

#include <QStringList>

#include <functional>

namespace platform {

// The installed printers' names, in the print system's order; empty when there
// is none (or no print server).
QStringList InstalledPrinters();

// Tests: when a hook is set, it gives the list instead of the print system.
using PrinterListHook = std::function<QStringList()>;
void SetPrinterListHook(PrinterListHook hook);

} // namespace platform
