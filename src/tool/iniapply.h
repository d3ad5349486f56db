#pragma once
// What oppsett-ini writes: the checks of a name or value given on the command
// line or in a file of wanted values, and applying such a file to the store.

#include "tool/toolerror.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {
class MemIniFile;
}

namespace oppsettini {

// Throws Failure (kRefused) when the text has a line break or a character code
// page 1252 cannot hold, or is longer than `limit` characters (the suite's programs read a longer one
// cut: hs_reg::kMaxText, hs_reg::kMaxSection); `what` names it
// in the message ("Verdien", ...).
void CheckText(const QString& text, const QString& what, int limit);

// One line of a file of wanted values: a key to set (an empty value too) or,
// from ";unset KEY", to remove.
struct Wanted {
    QString section;
    QString key;
    QString value;
    bool remove = false;
    int line = 0;
};

// The wanted values of a file in UTF-8 (a byte order mark allowed): section
// lines "[NAME]", key lines "KEY=VALUE" (name and value trimmed of blanks and
// tabs, as the suite reads them), ";unset KEY" lines, other ";" lines and blank
// lines. Throws Failure (kRefused) naming the line for anything else, for a key
// before the first section and for a text the settings file cannot hold.
std::vector<Wanted> ParseWanted(const QByteArray& bytes, const QString& fileName);

// What one wanted value changes in the store.
struct Difference {
    QString section;
    QString key;
    bool hadOld = false;
    QString oldValue;
    bool remove = false;
    QString newValue;
};

// Puts the wanted values into the store (in memory), in their order, and says
// what each changed; a value the key holds already changes nothing. Throws
// Failure (kRefused) for a new name that would not read back as written.
std::vector<Difference> ApplyWanted(platform::MemIniFile& store, const std::vector<Wanted>& wanted);

} // namespace oppsettini
