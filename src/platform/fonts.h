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
