#include "overlay/OverlayQml.h"

#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The shared controls come from a static plugin; the overlay's own types register without one.
Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
void qml_register_types_Tarrow_Overlay();

namespace tarrow {
namespace {
QPointer<QQmlEngine> g_engine;

void prepare(QQmlEngine& engine)
{
    static const bool registered = (qml_register_types_Tarrow_Overlay(), true);
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/"));
}
} // namespace

QQmlEngine& OverlayQml::engine()
{
    if (!g_engine) {
        g_engine = new QQmlEngine(QCoreApplication::instance());
        prepare(*g_engine);
    }
    return *g_engine;
}

void OverlayQml::setEngine(QQmlEngine* engine)
{
    g_engine = engine;
    if (engine) prepare(*engine);
}

QQuickItem* OverlayQml::createContent(QQuickWindow& window, const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(&engine(), url);
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        tlog(QStringLiteral("[Overlay] Failed to build %1: %2").arg(url.toString(), component.errorString()));
        delete object;
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setParent(&window);
    return item;
}

} // namespace tarrow
