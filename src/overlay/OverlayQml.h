#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tarrow {

// The QML engine the overlay panels build their views with, made on first use on the main thread
// and released with the application. The application may hand in its own engine instead.
class OverlayQml
{
public:
    static QQmlEngine& engine();
    static void setEngine(QQmlEngine* engine);

    // Creates the component at url with initial properties as the content of window; the item
    // fills the window. Returns nullptr (and logs) when the component fails.
    static QQuickItem* createContent(QQuickWindow& window, const QUrl& url, const QVariantMap& properties);
};

} // namespace tarrow
