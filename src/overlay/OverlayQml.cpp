#include "overlay/OverlayQml.h"

#include "overlay/NewBarToastViewModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/OverlayWarmUp.h"
#include "platform/screen/OverlayWindow.h"

#include <QCoreApplication>
#include <QHash>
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
// The compiled views of the current engine, kept so each compiles once.
QHash<QUrl, QPointer<QQmlComponent>> g_components;
int g_compilations = 0;
bool g_prepared = false;
bool g_warm = false;
const QUrl kToastView(QStringLiteral("qrc:/Tarrow/Overlay/NewBarToastView.qml"));

QQmlComponent* componentFor(const QUrl& url, QQmlComponent::CompilationMode mode)
{
    return OverlayWarmUp::cachedComponent(g_components[url], OverlayQml::engine(), url, mode, g_compilations);
}

void setUp(QQmlEngine& engine)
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
        setUp(*g_engine);
    }
    return *g_engine;
}

void OverlayQml::setEngine(QQmlEngine* engine)
{
    if (engine != g_engine) {
        g_components.clear();
        g_prepared = false;
        g_warm = false;
    }
    g_engine = engine;
    if (engine) setUp(*engine);
}

QQuickItem* OverlayQml::createContent(QQuickWindow& window, const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent* component = componentFor(url, QQmlComponent::PreferSynchronous);
    QObject* object = component->createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        tlog(
            QStringLiteral("[Overlay] Failed to build %1: %2").arg(url.toString(), component->errorString()));
        delete object;
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setParent(&window);
    return item;
}

} // namespace tarrow

namespace tarrow {

void OverlayQml::prepare()
{
    if (g_prepared) return;
    g_prepared = true;
    OverlayWarmUp::whenReady(
        componentFor(kToastView, QQmlComponent::Asynchronous), [](QQmlComponent& component) {
            // A toast nobody sees.
            OverlayWarmUp::renderOnceUnseen(
                QSize(368, 92),
                [&component](OverlayWindow& window) {
                    auto* model = new NewBarToastViewModel(QString(), QString(), NewBarToastType::info, 0, {},
                                                           Clock::shared());
                    model->setParent(&window);
                    return component.createWithInitialProperties(
                        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model)}});
                },
                [] { g_warm = true; });
        });
}

bool OverlayQml::isPrepared()
{
    return g_warm;
}

int OverlayQml::compilations()
{
    return g_compilations;
}

} // namespace tarrow
