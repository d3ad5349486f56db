#pragma once
// The printers installed on the machine, as the print system lists them.

#include <QStringList>

#include <functional>

namespace platform {

// The installed printers' names, in the print system's order; empty when there
// is none (or no print server).
QStringList InstalledPrinters();

// Starts listing the installed printers on a thread of its own, for the next
// InstalledPrinters() to use (the first listing loads the print system's
// plugin, which takes a few milliseconds). Does nothing when a listing is
// already under way or a hook is set.
void PrefetchInstalledPrinters();

// Tests: when a hook is set, it gives the list instead of the print system.
using PrinterListHook = std::function<QStringList()>;
void SetPrinterListHook(PrinterListHook hook);

} // namespace platform
