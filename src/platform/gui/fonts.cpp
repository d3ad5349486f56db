/*
 * Builds fonts from a family name and a pixel size, with a Liberation family behind the Windows
 * one it can replace, and reads a font's bare family name back.
 */
#include "platform/gui/fonts.h"

#include <QStringList>

namespace platform {

namespace {
QStringList standIns(const QString& family)
{
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0
        || family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Sans")};
    if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Serif")};
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Mono")};
    return {};
}
} // namespace

QFont FormFont(const QString& family, int pixels, bool bold)
{
    QFont font;
    font.setFamilies(QStringList{family} + standIns(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace platform

namespace platform {

QString FamilyName(const QFont& font)
{
    QString family = font.family().trimmed();
    if (family.endsWith(u']')) {
        // "Courier [Abc]" gives open = 7 and becomes "Courier"; without " [" open is -1 and the
        // name stays whole.
        const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
        if (open > 0)
            family = family.left(open).trimmed();
    }
    return family;
}

} // namespace platform
