#pragma once
// The yes/no question: a small modal window with one question and the buttons
// "&Ja" and "&Nei". The caller chooses the preselected answer, which is also
// the answer when the window is closed with its close box.

#include <QDialog>
#include <QString>

#include "ui_yesnoquestion.h"

class TJaNeiForm : public QDialog, public Ui::TJaNeiForm {
    Q_OBJECT
public:
    explicit TJaNeiForm(QWidget* parent = nullptr);

    // On entry the preselected answer, on exit the answer given (true = Ja).
    bool Svar = true;

    // The question: the label's text, and the window's accessible name, so a
    // screen reader says it with the window. A question
    // wider than the window widens it to the question's width plus 50 pixels,
    // counting the frame; it never becomes narrower.
    void SetQuestion(const QString& question);

    void FormShow();
    void JaKnappClick();
    void NeiKnappClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Widens the window to the outer width asked for, with the frame as far as
    // it is known; again once the platform has framed the window.
    void applyWidth();
    int neededOuter_ = 0;
};

namespace JaNei {

// The window of the question being asked; null between questions.
extern TJaNeiForm* JaNeiForm;

// Shows the question modally, centred over the window in front; true for "Ja".
bool SporJaNei(const QString& question, bool preselected);

} // namespace JaNei
