/*
 * Builds the overlay's QML views on the application's engine. componentFor looks up the compiled
 * component for a URL in a per-URL cache through OverlayWarmUp and counts each compilation, and
 * createContent makes an item from it inside a window. prepare compiles the toast view
 * asynchronously, then builds one throwaway toast on an unseen window and renders it once. The
 * constructor registers the overlay types only once per process and makes sure the qrc root is an
 * import path. m_warm turns true only after that unseen render has finished, well after prepare
 * has returned.
 */
#include "overlay/OverlayQml.h"

#include "overlay/NewBarToastViewModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/OverlayWarmUp.h"
#include "platform/screen/OverlayWindow.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The shared controls come from a static plugin; the overlay's own types register without one.
Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
void qml_register_types_Tarrow_Overlay();

namespace tarrow {
namespace {
const QUrl kToastView(QStringLiteral("qrc:/Tarrow/Overlay/NewBarToastView.qml"));
} // namespace

OverlayQml::OverlayQml(QQmlEngine& engine, CompositingWatch& compositing, QObject* parent)
    : QObject(parent), m_engine(engine), m_compositing(compositing)
{
    // A function-local static makes the registration run once even if several OverlayQml objects
    // are built; the comma expression calls the void function and then yields true.
    static const bool registered = (qml_register_types_Tarrow_Overlay(), true);
    Q_UNUSED(registered);
    // The check keeps repeated constructions from adding the same import path again.
    if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
        engine.addImportPath(QStringLiteral("qrc:/"));
}

QQmlComponent* OverlayQml::componentFor(const QUrl& url, QQmlComponent::CompilationMode mode)
{
    // m_components[url] inserts an empty slot the first time a URL is asked for; that slot is the
    // cache entry handed over by reference.
    return OverlayWarmUp::cachedComponent(m_components[url], m_engine, url, mode, m_compilations);
}

QQuickItem* OverlayQml::createContent(QQuickWindow& window, const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent* component = componentFor(url, QQmlComponent::PreferSynchronous);
    // A component that is not ready yields no object, which then takes the failure path below.
    QObject* object = component->isReady() ? component->createWithInitialProperties(properties) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        tlog(
            QStringLiteral("[Overlay] Failed to build %1: %2").arg(url.toString(), component->errorString()));
        // Deletes an object that was made but is not a QQuickItem; when nothing was made, this
        // deletes a null pointer, which does nothing.
        delete object;
        return nullptr;
    }
    // The visual parent puts the item into the window's scene, and the QObject parent ties the
    // item's lifetime to the window.
    item->setParentItem(window.contentItem());
    item->setParent(&window);
    return item;
}

void OverlayQml::prepare(Clock& clock)
{
    // m_prepared stops a second warm-up from starting; m_warm is separate because the work only
    // ends later.
    if (m_prepared) return;
    m_prepared = true;
    // The callbacks run later, so they use this guard to see whether the OverlayQml has been
    // destroyed in the meantime.
    QPointer<OverlayQml> self(this);
    OverlayWarmUp::whenReady(
        componentFor(kToastView, QQmlComponent::Asynchronous), [self, &clock](QQmlComponent& component) {
            // A toast nobody sees.
            if (!self) return;
            OverlayWarmUp::renderOnceUnseen(
                self->m_compositing, QSize(368, 92),
                [&component, &clock](OverlayWindow& window) {
                    // The model has empty texts and a duration of 0, and its parent is the window,
                    // so it goes away together with the unseen window.
                    auto* model =
                        new NewBarToastViewModel(QString(), QString(), NewBarToastType::info, 0, {}, clock);
                    model->setParent(&window);
                    return component.createWithInitialProperties(
                        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model)}});
                },
                [self] {
                    if (self) self->m_warm = true;
                });
        });
}

} // namespace tarrow
