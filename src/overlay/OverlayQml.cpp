#include "overlay/OverlayQml.h"

#include "overlay/NewBarToastViewModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/OverlayWindow.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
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
    QPointer<QQmlComponent>& slot = g_components[url];
    // One still compiling in the loader thread is waited for by a synchronous load of the same url.
    if (slot && (!slot->isLoading() || mode == QQmlComponent::Asynchronous)) return slot;
    ++g_compilations;
    slot = new QQmlComponent(&OverlayQml::engine(), url, mode, &OverlayQml::engine());
    return slot;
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
    QQmlComponent* component = componentFor(kToastView, QQmlComponent::Asynchronous);
    auto build = [component = QPointer<QQmlComponent>(component)] {
        if (!component || !component->isReady()) return;
        // A toast nobody sees: a window cut to nothing, shown until its first frame, then dropped.
        auto* window = new OverlayWindow();
        window->setGeometry(-10000, -10000, 368, 92);
        auto* model =
            new NewBarToastViewModel(QString(), QString(), NewBarToastType::info, 0, {}, Clock::shared());
        model->setParent(window);
        QObject* view = component->createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model)}});
        if (auto* item = qobject_cast<QQuickItem*>(view)) item->setParentItem(window->contentItem());
        auto done = [window, view = QPointer<QObject>(view)] {
            delete view; // before the model it binds to
            window->hide();
            window->deleteLater();
            QObject::connect(window, &QObject::destroyed, [] { g_warm = true; });
        };
        QObject::connect(window, &QQuickWindow::frameSwapped, window, done, Qt::QueuedConnection);
        // A platform that never renders (offscreen without frames) still lets it go.
        QTimer::singleShot(2000, window, done);
        window->showWithoutFocus();
        window->setShapes({});
        window->setMaskRects({});
    };
    if (component->isLoading())
        QObject::connect(component, &QQmlComponent::statusChanged, component, build,
                         Qt::SingleShotConnection);
    else
        build();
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
