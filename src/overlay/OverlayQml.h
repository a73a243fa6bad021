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

    // Gets the first toast ready ahead of time, off the path of the first dictation: compiles the
    // toast view in the loader thread, then builds one on a window that is never seen and renders
    // it once, which loads the effects, the fonts and the graphics stack. Call after the event loop
    // has started; later calls do nothing.
    static void prepare();
    // Whether prepare has finished: the view compiled, rendered and its window gone.
    static bool isPrepared();
    // How many times an overlay view has been compiled: once per view and engine.
    static int compilations();
};

} // namespace tarrow
