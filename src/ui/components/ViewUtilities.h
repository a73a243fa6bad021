#pragma once

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// The small helpers of the shared controls, callable from QML as `Utilities.xxx(...)`.
class ViewUtilities : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Utilities)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QColor colorFromHex(const QString& hex);
    Q_INVOKABLE static QString compactCountText(qint64 count);
    Q_INVOKABLE static QVariantMap queryItemsDictionary(const QUrl& url);
    Q_INVOKABLE static int activeLevelBarCount(const QVariantList& levels);
    // Whole percent of current over total, truncated; 0 when total < 1.
    Q_INVOKABLE static int progressPercent(int current, int total);
    // Width of one of count segments spaced gap apart across width; never negative.
    Q_INVOKABLE static double segmentWidth(double width, int count, double gap);
    // The scroll position that brings the span [top, top + height) of a scrolled content into a view
    // `viewHeight` high, moving as little as it can; its top wins when it is taller than the view.
    // Stays within the content.
    Q_INVOKABLE static double revealedContentY(double contentY, double viewHeight, double contentHeight,
                                               double top, double height);
    // Scrolls `flickable` as little as it can so that `item`, with `margin` around it, is in sight.
    Q_INVOKABLE static void bringIntoSight(QQuickItem* flickable, QQuickItem* item, double margin);
};

} // namespace tarrow
