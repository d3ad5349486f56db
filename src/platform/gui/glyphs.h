#pragma once
// The glyphs of the dialog's "O&k" and "&Avbryt" buttons: a green tick and a
// red cross, drawn at whatever size and scale a button asks for (grey on a
// disabled button). Drawn, not read from image files: the style's own icons
// are images that are decoded, all their sizes, when the icon is made, which
// held up the first paint of the program's window.

#include <QIcon>

namespace platform {

enum class ButtonGlyph { Ok, Cancel };

QIcon ButtonGlyphIcon(ButtonGlyph glyph);

} // namespace platform
