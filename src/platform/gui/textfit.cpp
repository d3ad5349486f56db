#include "platform/gui/textfit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>

#include <algorithm>

namespace platform {

namespace {

bool fitting = true;

// Set on a page whose controls are fitted when it is first shown.
constexpr char kPending[] = "platform.textfit.pending";

// No text becomes smaller than this to fit.
constexpr int kSmallestPixels = 8;
// What a widened control keeps free between itself and the next control.
constexpr int kGap = 2;

int pixelSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

// The width the control needs to show its text whole in its present font; 0
// when it has no text of that kind (a picture, an empty or a wrapped text).
int neededWidth(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull())
            return 0;
        return label->sizeHint().width();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The text stands to the right of the box, where the style draws it.
        auto* button = static_cast<QAbstractButton*>(w);
        if (button->text().isEmpty())
            return 0;
        const QRect contents = ButtonContents(
            button, qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents);
        return contents.left() + QFontMetrics(button->font()).horizontalAdvance(WithoutMnemonics(button->text()));
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty())
            return 0;
        // A button's size hint has a least width of the style's; what counts
        // is the text (and icon) inside the button's frame.
        const QRect contents = ButtonContents(button, QStyle::SE_PushButtonContents);
        int content = QFontMetrics(button->font()).horizontalAdvance(WithoutMnemonics(button->text()));
        if (!button->icon().isNull())
            content += button->iconSize().width() + 4;
        return content + (button->width() - contents.width());
    }
    return 0;
}

// Which way the control's text grows: a label by its alignment, a button
// from its middle, a check box's text to the right of its box.
Qt::Alignment growth(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->alignment() & Qt::AlignHorizontal_Mask;
    if (qobject_cast<QPushButton*>(w))
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// The widest the control may become: into the free room beside it in its
// parent, up to the next control in its row or the parent's edge (inside a
// group's or a frame's border). Controls it already overlaps (a frame drawn
// behind it) do not count.
QRect widest(QWidget* w)
{
    const QRect at = w->geometry();
    QWidget* parent = w->parentWidget();
    QRect bounds = parent->rect();
    if (qobject_cast<QFrame*>(parent) || parent->inherits("QGroupBox"))
        bounds.adjust(kGap, 0, -kGap, 0);
    int left = bounds.left();
    int right = bounds.right();
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == w || other->isWindow()
            || (other->isHidden() && other->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        const QRect g = other->geometry();
        if (g.intersects(at) || g.bottom() < at.top() || g.top() > at.bottom())
            continue;
        if (g.left() > at.right())
            right = std::min(right, g.left() - 1 - kGap);
        else if (g.right() < at.left())
            left = std::max(left, g.right() + 1 + kGap);
    }
    left = std::min(left, at.left());
    right = std::max(right, at.right());
    const Qt::Alignment way = growth(w);
    if (way & Qt::AlignRight)
        return QRect(QPoint(left, at.top()), at.bottomRight());
    if (way & Qt::AlignHCenter) {
        const int room = std::min(at.left() - left, right - at.right());
        return at.adjusted(-room, 0, room, 0);
    }
    return QRect(at.topLeft(), QPoint(right, at.bottom()));
}

// The control's rectangle grown by as much as it needs, within the widest.
QRect grownTo(QWidget* w, const QRect& widestRect, int need)
{
    const QRect at = w->geometry();
    const int extra = std::min(need, widestRect.width()) - at.width();
    if (extra <= 0)
        return at;
    const Qt::Alignment way = growth(w);
    if (way & Qt::AlignRight)
        return at.adjusted(-extra, 0, 0, 0);
    if (way & Qt::AlignHCenter)
        return at.adjusted(-extra / 2, 0, extra - extra / 2, 0);
    return at.adjusted(0, 0, extra, 0);
}

void fitControl(QWidget* w)
{
    int need = neededWidth(w);
    if (need <= w->width())
        return;
    // A layout places its own controls.
    if (QLayout* layout = w->parentWidget()->layout(); layout && layout->indexOf(w) >= 0)
        return;
    const QRect room = widest(w);
    QFont font = w->font();
    int pixels = pixelSize(font);
    while (need > room.width() && pixels > kSmallestPixels) {
        font.setPixelSize(--pixels);
        w->setFont(font);
        need = neededWidth(w);
    }
    w->setGeometry(grownTo(w, room, need));
}

// A tab bar whose tabs do not fit the tab widget's width takes a smaller font
// until they do, so no tab is scrolled out of sight.
void fitTabs(QTabWidget* tabs)
{
    QTabBar* bar = tabs->tabBar();
    const int available = tabs->width();
    QFont font = bar->font();
    int pixels = pixelSize(font);
    while (bar->sizeHint().width() > available && pixels > kSmallestPixels) {
        font.setPixelSize(--pixels);
        bar->setFont(font);
    }
}

bool isPage(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    return parent && qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget());
}

void fitUnder(QWidget* root);

// A page of a tab widget gets its size when its tab widget is first shown:
// its controls are fitted then, before it is painted.
class FitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* page = static_cast<QWidget*>(watched);
            page->removeEventFilter(this);
            page->setProperty(kPending, false);
            // The tab widget places its pages when it is shown itself, which
            // is after its pages are: it is asked to do so now.
            QEvent layout(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(page->parentWidget()->parentWidget(), &layout);
            deleteLater();
            fitUnder(page);
        }
        return false;
    }
};

void fitUnder(QWidget* root)
{
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        if (isPage(w) && !w->isVisible()) {
            if (!w->property(kPending).toBool()) {
                w->setProperty(kPending, true);
                w->installEventFilter(new FitOnShow(w));
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            fitTabs(tabs);
        fitControl(w);
        fitUnder(w);
    }
}

} // namespace

QString WithoutMnemonics(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QRect ButtonContents(QAbstractButton* button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return button->style()->subElementRect(element, &option, button);
}

void FitTexts(QWidget* root)
{
    if (fitting && root)
        fitUnder(root);
}

void SetTextFitting(bool on) { fitting = on; }

} // namespace platform
