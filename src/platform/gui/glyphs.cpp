/*
 * Draws the button glyphs as vector paths through a QIconEngine. An icon is either painted
 * directly or asked for as a pixmap; pixmap() goes on to scaledPixmap(), and that to paint(), so
 * shape, colour and disabled look are settled in one place.
 */
#include "platform/gui/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(ButtonGlyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal side = qMin(rect.width(), rect.height());
        if (side <= 0)
            return;
        // The glyph is laid out in unit coordinates on a centred square: a rectangle of 24 by 16
        // gives side 16 and an origin 4 in from the left, so at(0.5, 0.5) is the rectangle's
        // middle.
        const QPointF origin(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        const auto at = [&](qreal x, qreal y) { return origin + QPointF(x * side, y * side); };
        QPainterPath path;
        if (glyph_ == ButtonGlyph::Ok) {
            path.moveTo(at(0.16, 0.54));
            path.lineTo(at(0.40, 0.78));
            path.lineTo(at(0.86, 0.24));
        } else {
            path.moveTo(at(0.24, 0.24));
            path.lineTo(at(0.76, 0.76));
            path.moveTo(at(0.76, 0.24));
            path.lineTo(at(0.24, 0.76));
        }
        QColor color = glyph_ == ButtonGlyph::Ok ? QColor(0x1f, 0x8a, 0x2f) : QColor(0xc4, 0x1f, 0x1f);
        if (mode == QIcon::Disabled)
            color = QColor(0x9b, 0x9b, 0x9b);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The stroke is 17 percent of the side, 2.72 at side 16, but no thinner than 1.6, which
        // takes over below a side of about 9.4.
        painter->setPen(QPen(color, qMax<qreal>(1.6, side * 0.17), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        // Size 16 by 16 at scale 2 makes 32 by 32 pixels; with the ratio set before the painter
        // opens, paint() still works in 16 by 16 units.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }
    QString key() const override { return QStringLiteral("oppsett-button-glyph"); }
    bool isNull() override { return false; }

private:
    ButtonGlyph glyph_;
};

} // namespace

// QIcon takes ownership of the engine.
QIcon ButtonGlyphIcon(ButtonGlyph glyph) { return QIcon(new GlyphEngine(glyph)); }

} // namespace platform
