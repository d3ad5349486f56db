#pragma once
// What a screen reader is told about the program's controls, where Qt's own
// accessibility leaves a gap.

namespace platform {

// Combo boxes are named as other inputs are: by their accessible name or the
// label that is their buddy. (On Linux Qt names a combo box by its current
// text, so a field showing "14 dager" would be read as "14 dager".) Their
// value, list, text field and actions stay as Qt gives them. Installed once
// per run; the interfaces made before are not replaced.
void NameComboBoxesByLabel();

} // namespace platform
