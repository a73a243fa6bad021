#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tarrow {

class Clock;
class CompositingWatch;

// Builds the overlay panels' views with the application's QML engine, each view compiled once, and
// hands the panels the compositing watch. Main thread only.
class OverlayQml : public QObject
{
    Q_OBJECT
public:
    OverlayQml(QQmlEngine& engine, CompositingWatch& compositing, QObject* parent = nullptr);

    QQmlEngine& engine() const { return m_engine; }
    CompositingWatch& compositing() const { return m_compositing; }

    // Creates the component at url with initial properties as the content of window; the item
    // fills the window. Returns nullptr (and logs) when the component fails.
    QQuickItem* createContent(QQuickWindow& window, const QUrl& url, const QVariantMap& properties);

    // Gets the first toast ready ahead of time, off the path of the first dictation: compiles the
    // toast view in the loader thread, then builds one on a window that is never seen and renders
    // it once, which loads the effects, the fonts and the graphics stack. Call after the event loop
    // has started; later calls do nothing.
    void prepare(Clock& clock);
    // Whether prepare has finished: the view compiled, rendered and its window gone.
    bool isPrepared() const { return m_warm; }
    // How many times an overlay view has been compiled: once per view.
    int compilations() const { return m_compilations; }

private:
    QQmlComponent* componentFor(const QUrl& url, QQmlComponent::CompilationMode mode);

    QQmlEngine& m_engine;
    CompositingWatch& m_compositing;
    QHash<QUrl, QPointer<QQmlComponent>> m_components;
    int m_compilations = 0;
    bool m_prepared = false;
    bool m_warm = false;
};

} // namespace tarrow
