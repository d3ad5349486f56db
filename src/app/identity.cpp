#include "app/identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QString>

#include <memory>
#include <utility>

namespace app {

const char kApplicationId[] = OPPSETT_APP_ID;

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The program's icon, whose PNGs are read when a window first asks for a
// picture of it rather than at start-up: reading and unpacking all eight
// sizes costs the start a few milliseconds, and a window is shown before the
// desktop asks for its icon (the offscreen and minimal platforms never do).
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("oppsett-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    // The same PNGs as the installed hicolor icons, built into the program so
    // that it shows its icon when started from the build tree too.
    const QIcon& icon()
    {
        if (!icon_) {
            icon_ = std::make_shared<QIcon>();
            for (const int size : kIconSizes)
                icon_->addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
        }
        return *icon_;
    }

    std::shared_ptr<QIcon> icon_; // read once, shared by the copies
};

} // namespace

void SetApplicationIdentity()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    QGuiApplication::setWindowIcon(QIcon(new ProgramIconEngine));
}

} // namespace app
