#pragma once
// The fonts the forms name are Windows fonts. Where one is not installed, a
// font of the same kind and about the same widths stands in for it, so labels
// drawn for the original fonts still fit.

#include <QFont>
#include <QString>

namespace platform {

// The named font with a character height in pixels.
QFont FormFont(const QString& family, int pixels, bool bold = false);

} // namespace platform

namespace platform {

// A font's family name without the foundry that the system adds in brackets
// when two foundries install a family of the same name.
QString FamilyName(const QFont& font);

} // namespace platform
