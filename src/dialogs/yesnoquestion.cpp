#include "dialogs/yesnoquestion.h"

#include "platform/gui/cursor.h"
#include "platform/gui/fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

namespace {
// The window's font, which the question is measured in. A form description
// cannot give a height in pixels, so it is set here.
QFont formFont() { return platform::FormFont(QStringLiteral("Arial"), 13, true); }

constexpr int kStripHeight = 25; // Panel1 and Label1
} // namespace

TJaNeiForm::TJaNeiForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setupUi(this);
    setFont(formFont());
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::ButtonText, Qt::black);
    setPalette(black);
    // The label keeps its navy from the form description; the palette set on
    // the window does not reach it, since the label set its own.
    setFixedSize(size());
    connect(JaKnapp, &QPushButton::clicked, this, &TJaNeiForm::JaKnappClick);
    connect(NeiKnapp, &QPushButton::clicked, this, &TJaNeiForm::NeiKnappClick);
}

void TJaNeiForm::SetQuestion(const QString& question)
{
    Label1->setText(question);
    // The window's name, read once with it; not its description too, which a
    // screen reader would read a second time.
    setAccessibleName(question);
    neededOuter_ = QFontMetrics(font()).horizontalAdvance(question) + 50;
    winId();
    applyWidth();
}

void TJaNeiForm::applyWidth()
{
    const int frame = frameGeometry().width() - width();
    const int grow = neededOuter_ - (width() + frame);
    if (grow <= 0)
        return;
    setFixedWidth(width() + grow);
    // Shown already: stay centred where it was put.
    if (isVisible())
        move(x() - grow / 2, y());
}

void TJaNeiForm::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    applyWidth();
}

void TJaNeiForm::FormShow()
{
    if (Svar)
        JaKnapp->setFocus(Qt::OtherFocusReason);
    else
        NeiKnapp->setFocus(Qt::OtherFocusReason);
}

void TJaNeiForm::JaKnappClick()
{
    Svar = true;
    accept();
}

void TJaNeiForm::NeiKnappClick()
{
    Svar = false;
    reject();
}

void TJaNeiForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyWidth();
    if (!event->spontaneous())
        FormShow();
}

void TJaNeiForm::resizeEvent(QResizeEvent* event)
{
    // The strip and the question span the window; the buttons stay where they are.
    Panel1->setGeometry(0, 0, width(), kStripHeight);
    Label1->setGeometry(0, kStripHeight, width(), kStripHeight);
    QDialog::resizeEvent(event);
}

void TJaNeiForm::keyPressEvent(QKeyEvent* event)
{
    // Escape presses "&Nei". The close box, which also ends in reject(), leaves
    // Svar as it was.
    if (event->matches(QKeySequence::Cancel)) {
        NeiKnapp->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace JaNei {

TJaNeiForm* JaNeiForm = nullptr;

bool SporJaNei(const QString& question, bool preselected)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();

    platform::SetHourglassCursor();
    JaNeiForm = new TJaNeiForm(owner);
    platform::SetDefaultCursor();

    JaNeiForm->Svar = preselected;
    JaNeiForm->SetQuestion(question);

    JaNeiForm->exec();

    const bool answer = JaNeiForm->Svar;
    JaNeiForm->deleteLater();
    JaNeiForm = nullptr;
    return answer;
}

} // namespace JaNei
