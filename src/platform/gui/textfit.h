#pragma once
// Texts that fit their controls with whatever font the machine has. The forms
// place their controls by the pixel for the widths of Liberation Sans, which
// stands in for the Windows fonts they name (fonts.h); where it is missing the
// system's fallback font (DejaVu Sans on a fresh Debian) is wider, and a
// label, check box or button would cut its text.

#include <QRect>
#include <QString>
#include <QStyle>

class QAbstractButton;
class QWidget;

namespace platform {

// Gives every label, check box, radio button and push button under the root
// whose text its control cannot show whole the room it needs: the control
// widens into free room beside it (never over another control, never out of
// its parent), and where that is not enough its font steps down a pixel at a
// time. Tab bars whose tabs would need scrolling step their font down until
// every tab fits. A control whose text fits is left exactly as it is, so a
// form shown in the fonts it was laid out for stays as designed. Run it once
// the controls have their final texts and fonts; running it again changes
// nothing.
void FitTexts(QWidget* root);

// A text with mnemonics as a control shows it: "&&" is one "&", and a single
// "&" only marks the next letter.
QString WithoutMnemonics(const QString& text);

// Where the style draws a button's text (and icon): with SE_PushButtonContents
// inside a push button's frame, with SE_CheckBoxContents or
// SE_RadioButtonContents beside the indicator.
QRect ButtonContents(QAbstractButton* button, QStyle::SubElement element);

// Whether FitTexts does anything (on unless turned off): a test turns it off
// to see a form as it is designed.
void SetTextFitting(bool on);

} // namespace platform
