#include "ui/components/ViewUtilities.h"

#include "models/ColorFromHex.h"
#include "ui/components/CompactCountText.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/QueryItems.h"

#include <QCoreApplication>
#include <QFont>

#include <algorithm>

namespace tarrow {

namespace {

// Emoji the interface font lacks go to fontconfig's fallbacks, where black-and-white text fonts
// (DejaVu Sans, Noto Sans Symbols2) come before the colour one: a transcript's smileys, hearts and
// thumbs would come out monochrome. Naming the colour font as the interface font's substitute puts
// it first among the fallbacks; a system without it falls through to the others as before.
void preferColourEmoji()
{
    QFont::insertSubstitution(QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(preferColourEmoji)

QColor ViewUtilities::colorFromHex(const QString& hex)
{
    return tarrow::colorFromHex(hex);
}

QString ViewUtilities::compactCountText(qint64 count)
{
    return tarrow::compactCountText(count);
}

QVariantMap ViewUtilities::queryItemsDictionary(const QUrl& url)
{
    return tarrow::queryItemsDictionary(url);
}

int ViewUtilities::activeLevelBarCount(const QVariantList& levels)
{
    QList<float> values;
    values.reserve(levels.size());
    for (const QVariant& level : levels)
        values.append(level.toFloat());
    return tarrow::activeLevelBarCount(values);
}

int ViewUtilities::progressPercent(int current, int total)
{
    if (total < 1) return 0;
    return int(double(current) / double(total) * 100.0);
}

double ViewUtilities::segmentWidth(double width, int count, double gap)
{
    if (count < 1) return 0.0;
    return std::max(0.0, (width - gap * (count - 1)) / count);
}

double ViewUtilities::revealedContentY(double contentY, double viewHeight, double contentHeight, double top,
                                       double height)
{
    double y = contentY;
    if (top + height > y + viewHeight) y = top + height - viewHeight;
    if (top < y) y = top;
    return std::clamp(y, 0.0, std::max(0.0, contentHeight - viewHeight));
}

void ViewUtilities::bringIntoSight(QQuickItem* flickable, QQuickItem* item, double margin)
{
    if (!flickable || !item) return;
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content) return;
    const double top = item->mapToItem(content, QPointF(0, 0)).y() - margin;
    flickable->setProperty("contentY",
                           revealedContentY(flickable->property("contentY").toDouble(), flickable->height(),
                                            flickable->property("contentHeight").toDouble(), top,
                                            item->height() + 2 * margin));
}

} // namespace tarrow
