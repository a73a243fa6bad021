/*
 * Drives a notch-shaped overlay panel. show and hide only change a target visibility, which a
 * queued call copies into isVisible for the QML view to animate on. An auto-hide timer calls hide,
 * and a close timer parks the panel once the longest animation is over. Each panel is an
 * OverlayWindow holding a root view compiled once per engine. A hidden panel is kept as a spare
 * (window, view and style) and reused by the next show whose style matches, and preparePanel can
 * build a spare ahead of time. Services come from the constructor or, for instances declared in
 * QML, from the engine in classBegin; without them, show does nothing.
 */
#include "overlay/notch/DynamicNotch.h"

#include "overlay/notch/NotchSymbolProvider.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/InstalledOn.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/OverlayWarmUp.h"
#include "platform/screen/OverlayWindow.h"
#include "platform/screen/ScreenService.h"

#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <cmath>

// Generated with the Tarrow.Notch module; referenced so the static library keeps the registration.
void qml_register_types_Tarrow_Notch();

namespace tarrow {

namespace {

const QUrl kRootViewUrl(QStringLiteral("qrc:/Tarrow/Notch/NotchContentView.qml"));

// The compiled root view per engine, kept so it compiles once.
QHash<QQmlEngine*, QPointer<QQmlComponent>> g_rootViews;
// Counts compilations across every engine, since it is passed by reference to cachedComponent;
// rootViewCompilations reports it.
int g_rootViewCompilations = 0;
// Engines whose prepared panel has rendered and gone.
QSet<QQmlEngine*> g_preparedEngines;

// Runs before every panel build as well as in prepare, so the import path is added only when it is
// missing.
void setUpEngine(QQmlEngine& engine)
{
    if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
        engine.addImportPath(QStringLiteral("qrc:/"));
    NotchSymbolProvider::installOn(engine);
}

// g_rootViews[&engine] creates an empty slot the first time an engine asks, and that slot becomes
// the engine's cache entry.
QQmlComponent* rootViewOn(QQmlEngine& engine, QQmlComponent::CompilationMode mode)
{
    return OverlayWarmUp::cachedComponent(g_rootViews[&engine], engine, kRootViewUrl, mode,
                                          g_rootViewCompilations);
}

// Half-open, unlike QRectF::contains, which counts the edges. For a frame spanning x 860 to 1060,
// x = 1060 lies outside, so a pointer on the right or bottom edge is not in the notch.
bool containsHalfOpen(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

// Has a fresh content ID and the automatic style, but no services until classBegin adopts them.
DynamicNotch::DynamicNotch(QObject* parent)
    : QObject(parent), m_contentID(QUuid::createUuid()), m_style(DynamicNotchStyle::automatic())
{
}

DynamicNotch::DynamicNotch(QUuid contentID, DynamicNotchHoverBehavior hoverBehavior, DynamicNotchStyle style,
                           QQmlComponent* content, NotchServices services, QObject* parent)
    : QObject(parent), m_content(content), m_contentID(contentID), m_style(style),
      m_hoverBehavior(hoverBehavior)
{
    adopt(services);
}

void DynamicNotch::installServices(NotchServices services)
{
    // Stored under the engine, so a DynamicNotch declared later on that engine finds them in
    // classBegin.
    installOn<NotchServices>(services.engine, services);
}

void DynamicNotch::classBegin()
{
    // A set clock means services were already adopted through the constructor.
    if (m_clock) return;
    if (const NotchServices* installed = installedOn<NotchServices>(qmlEngine(this)))
        adopt(*installed);
    else
        tlog(QStringLiteral("[DynamicNotch] Declared on an engine without notch services: it stays hidden"));
}

void DynamicNotch::adopt(const NotchServices& services)
{
    // Keeps the module's type registration in the link, so "import Tarrow.Notch" finds our types.
    volatile auto keepRegistration = &qml_register_types_Tarrow_Notch;
    Q_UNUSED(keepRegistration);
    m_screens = &services.screens;
    m_clock = &services.clock;
    m_haptics = &services.haptics;
    m_engine = &services.engine;
    m_compositing = &services.compositing;
    // Both timers are single-shot and come from the clock: the hide timer calls hide, and the
    // close timer calls parkPanel.
    m_hideTimer = m_clock->createTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &ClockTimer::timeout, this, &DynamicNotch::hide);
    m_closeTimer = m_clock->createTimer(this);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &ClockTimer::timeout, this, &DynamicNotch::parkPanel);
    // Needs m_screens, so it must come after the services are stored.
    observeScreenChanges();
}

DynamicNotch::~DynamicNotch()
{
    // Releases both the visible panel and the spare.
    closePanel();
    dropSparePanel();
}

OverlayWindow* DynamicNotch::window() const
{
    return m_window.get();
}

QRectF DynamicNotch::notchFrame(const ScreenInfo& screen)
{
    // With a camera housing, the frame is the housing centred at the top. For example, a 1920-wide
    // screen at x 0 with a 200 × 32 housing gives x 860, width 200, height 32.
    const QRectF frame(screen.geometry);
    if (screen.hasCameraHousing) {
        const QSizeF housing = screen.cameraHousingSize;
        return {frame.center().x() - housing.width() / 2, frame.top(), housing.width(), housing.height()};
    }
    // No top panel (or an auto-hidden one) would clip the notch away, a thin one leave no room for
    // its rounded corners.
    const double height = std::max<double>(screen.menuBarThickness(), minimumNotchHeight);
    return {frame.center().x() - notchlessWidth / 2, frame.top(), notchlessWidth, height};
}

void DynamicNotch::show(const ScreenInfo& screen, double duration)
{
    if (!m_clock) return;
    // Durations under one second mean no auto-hide, and others are floored: 2.7 gives 2 s and 0.5
    // gives 0.
    const double seconds = duration >= 1 ? std::floor(duration) : 0;
    // When already shown, only the auto-hide is rescheduled; a duration of 0 leaves any existing
    // schedule as it is.
    if (m_targetVisible) {
        if (seconds >= 1) scheduleHide(seconds);
        return;
    }
    // Stops a pending park from an earlier hide, so the current window is kept.
    m_closeTimer->stop();
    // The auto-hide of an earlier showing, ended by hide(), must not cut this one short.
    m_hideTimer->stop();
    // A panel whose isVisible is still true (a hide not yet applied) is reused as it is; otherwise
    // a spare or new panel is placed on the screen.
    if (!m_isVisible || !m_window) initializeWindow(screen);
    m_targetVisible = true;
    queueVisibility();
    if (seconds >= 1) scheduleHide(seconds);
}

void DynamicNotch::show(double duration)
{
    if (!m_screens) return;
    auto screen = m_screens->screenWithPointer();
    // Falls back to the main screen; with no screen at all, nothing is shown.
    if (!screen) screen = m_screens->mainScreen();
    if (screen) show(*screen, duration);
}

void DynamicNotch::toggle()
{
    // show(0) sets no auto-hide.
    if (m_targetVisible)
        hide();
    else
        show(0);
}

void DynamicNotch::hide()
{
    if (!m_targetVisible) return;
    m_targetVisible = false;
    queueVisibility();
    // Clears hovering, then parks the panel once the longest animation has had time to finish.
    setIsHovering(false);
    m_closeTimer->start(maxAnimationDurationMs);
}

void DynamicNotch::scheduleHide(double seconds)
{
    m_hideTimer->stop();
    // Restarting replaces any earlier schedule.
    m_hideTimer->start(qint64(seconds * 1000));
}

void DynamicNotch::queueVisibility()
{
    // Queued like a main-queue block, so a panel built just now first lays out its hidden state
    // and then animates into the visible one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Several calls before this runs collapse into one, and only a real change emits. For
            // example, show followed by hide in the same turn emits nothing.
            if (m_isVisible == m_targetVisible) return;
            m_isVisible = m_targetVisible;
            Q_EMIT isVisibleChanged();
        },
        Qt::QueuedConnection);
}

void DynamicNotch::setContent(QUuid contentID, QQmlComponent* content)
{
    // The content is set and signalled before the ID.
    m_content = content;
    Q_EMIT contentChanged();
    m_contentID = contentID;
    Q_EMIT contentIDChanged();
}

void DynamicNotch::setContentProperties(const QVariantMap& properties)
{
    m_contentProperties = properties;
    Q_EMIT contentPropertiesChanged();
}

void DynamicNotch::setHoverBehaviorRaw(qint64 raw)
{
    // Setting the same raw value again emits nothing.
    if (raw == m_hoverBehavior.rawValue()) return;
    m_hoverBehavior = DynamicNotchHoverBehavior(raw);
    Q_EMIT hoverBehaviorChanged();
}

void DynamicNotch::updateHoverStatus(bool hovering)
{
    // Ignored while hidden or when the state is unchanged, so the haptic fires only on a real
    // change.
    if (!m_isVisible || m_isHovering == hovering) return;
    setIsHovering(hovering);
    if (m_hoverBehavior.contains(DynamicNotchHoverBehavior::HapticOnHover)) m_haptics->performAlignment();
}

void DynamicNotch::setIsHovering(bool hovering)
{
    if (m_isHovering == hovering) return;
    m_isHovering = hovering;
    Q_EMIT isHoveringChanged();
}

bool DynamicNotch::isMouseInsideNotch() const
{
    if (!m_screens) return false;
    const QPointF pointer = m_screens->pointerPosition();
    const auto screen = m_screens->screenAt(pointer);
    // No screen under the pointer counts as outside.
    return screen && containsHalfOpen(notchFrame(*screen), pointer);
}

void DynamicNotch::observeScreenChanges()
{
    // Whenever the screens change, the panel is rebuilt on the main screen.
    connect(m_screens, &ScreenService::screensChanged, this, [this] {
        if (const auto first = m_screens->mainScreen()) initializeWindow(*first);
    });
}

QQmlEngine* DynamicNotch::qmlEngineForPanel()
{
    // Sets up the engine again on each call, before the engine is handed out for a panel build.
    if (m_engine) setUpEngine(*m_engine);
    return m_engine;
}

void DynamicNotch::prepare(QQmlEngine& engine, CompositingWatch& compositing)
{
    // Engines whose warm-up has started. Removing an engine from both sets when it is destroyed
    // lets a later engine at the same address warm up again.
    static QSet<QQmlEngine*> prepared;
    if (prepared.contains(&engine)) return;
    prepared.insert(&engine);
    QObject::connect(&engine, &QObject::destroyed, [e = &engine] {
        prepared.remove(e);
        g_preparedEngines.remove(e);
    });
    setUpEngine(engine);
    auto e = QPointer<QQmlEngine>(&engine);
    OverlayWarmUp::whenReady(
        rootViewOn(engine, QQmlComponent::Asynchronous), [e, &compositing](QQmlComponent& component) {
            // A panel nobody sees.
            OverlayWarmUp::renderOnceUnseen(
                compositing, QSize(600, 200),
                [&component](OverlayWindow& window) {
                    // The notch's parent is the window, so it goes away with the window. It adopts
                    // services only when they are installed on the engine.
                    auto* notch = new DynamicNotch(&window);
                    if (const NotchServices* installed = installedOn<NotchServices>(component.engine()))
                        notch->adopt(*installed);
                    return component.createWithInitialProperties(
                        {{QStringLiteral("notch"), QVariant::fromValue(notch)},
                         {QStringLiteral("style"), QVariant::fromValue(DynamicNotchStyle::floating())}});
                },
                [e] {
                    // The engine may have been destroyed before the render finished.
                    if (e) g_preparedEngines.insert(e);
                });
        });
}

bool DynamicNotch::isPrepared(QQmlEngine& engine)
{
    return g_preparedEngines.contains(&engine);
}

int DynamicNotch::rootViewCompilations()
{
    return g_rootViewCompilations;
}

void DynamicNotch::initializeWindow(const ScreenInfo& screen)
{
    closePanel();
    // notchSizeChanged is emitted only when the size differs.
    const QSizeF size = notchFrame(screen).size();
    if (size != m_notchSize) {
        m_notchSize = size;
        Q_EMIT notchSizeChanged();
    }
    // The style is resolved against whether this screen has a camera housing.
    m_resolvedStyle = m_style.resolved(screen.hasCameraHousing);
    m_panelScreen = screen;

    const QRect g = screen.geometry;
    // The window is half the screen's size, centred at the top edge. A 1920 × 1080 screen at the
    // origin gives x 480, y 0, 960 × 540.
    const int w = g.width() / 2, h = g.height() / 2;
    // The spare is reused only when both its window and view exist and its style matches;
    // otherwise it is dropped and a new panel is built.
    if (m_spareWindow && m_spareRootView && m_spareStyle == m_resolvedStyle) {
        // The kept panel's view already lays out the hidden state this show starts from.
        m_window = std::move(m_spareWindow);
        m_rootView = m_spareRootView;
        m_spareRootView = nullptr;
        m_window->placeOn(screen, QRect(g.x() + (g.width() - w) / 2, g.y(), w, h));
        m_window->showWithoutFocus();
        Q_EMIT windowChanged();
        return;
    }
    dropSparePanel();
    m_window = std::make_unique<OverlayWindow>(*m_compositing);
    m_window->setTitle(QStringLiteral("Notch"));
    m_window->placeOn(screen, QRect(g.x() + (g.width() - w) / 2, g.y(), w, h));
    buildRootView(*m_window, m_resolvedStyle);
    m_window->showWithoutFocus();
    Q_EMIT windowChanged();
}

bool DynamicNotch::buildRootView(OverlayWindow& window, const DynamicNotchStyle& style)
{
    // The root view receives this notch and the resolved style as initial properties.
    QQmlComponent& component = *rootViewOn(*qmlEngineForPanel(), QQmlComponent::PreferSynchronous);
    QObject* root =
        !component.isReady()
            ? nullptr
            : component.createWithInitialProperties({{QStringLiteral("notch"), QVariant::fromValue(this)},
                                                     {QStringLiteral("style"), QVariant::fromValue(style)}});
    m_rootView = qobject_cast<QQuickItem*>(root);
    if (!m_rootView) {
        // Deletes an object that was made but is not a QQuickItem.
        delete root;
        tlog(
            QStringLiteral("[DynamicNotch] Could not build the notch view: %1").arg(component.errorString()));
        return false;
    }
    // The QObject parent ties the view's lifetime to the window, and the visual parent puts it
    // into the window's scene.
    m_rootView->setParent(&window);
    m_rootView->setParentItem(window.contentItem());
    return true;
}

void DynamicNotch::preparePanel()
{
    // Does nothing without screens, or when a panel or spare already exists.
    if (!m_screens || m_window || m_spareWindow) return;
    const auto screen = m_screens->mainScreen();
    if (!screen) return;
    // Compiled in the loader thread (once per engine); built once that is done.
    QPointer<DynamicNotch> self(this);
    OverlayWarmUp::whenReady(rootViewOn(*qmlEngineForPanel(), QQmlComponent::Asynchronous),
                             [self, screen = *screen](QQmlComponent&) {
                                 // Checked again because a show may have built a panel while the
                                 // view was compiling.
                                 if (!self || self->m_window || self->m_spareWindow) return;
                                 self->buildSparePanel(screen);
                             });
}

void DynamicNotch::buildSparePanel(const ScreenInfo& screen)
{
    auto window = std::make_unique<OverlayWindow>(*m_compositing);
    window->setTitle(QStringLiteral("Notch"));
    // Where it will show: X exposes (and so renders) no window that lies off every screen, and the
    // hidden state draws nothing there, as at the start of every show.
    const QRect g = screen.geometry;
    const int w = g.width() / 2, h = g.height() / 2;
    window->placeOn(screen, QRect(g.x() + (g.width() - w) / 2, g.y(), w, h));
    const DynamicNotchStyle style = m_style.resolved(screen.hasCameraHousing);
    // buildRootView writes m_rootView, so the view is moved to the spare and m_rootView is cleared
    // again.
    if (!buildRootView(*window, style)) return;
    m_spareWindow = std::move(window);
    m_spareRootView = m_rootView;
    m_rootView = nullptr;
    m_spareStyle = style;
    // Rendered once (drawing nothing), so its graphics exist; unmapped unless a show took it meanwhile.
    OverlayWindow* spare = m_spareWindow.get();
    // Hides the window only if it is still the spare, that is, if no show has taken it.
    auto unmap = [this, spare = QPointer<OverlayWindow>(spare)] {
        if (spare && spare == m_spareWindow.get()) spare->hide();
    };
    // Unmaps after the first frame swap or after 2 s, whichever comes first. The connection is
    // single-shot, and a second run does nothing once the window is hidden.
    connect(spare, &QQuickWindow::frameSwapped, this, unmap,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(2000, this, unmap);
    spare->showWithoutFocus();
}

void DynamicNotch::parkPanel()
{
    // Without a window or view there is nothing to keep, so the panel is just closed.
    if (!m_window || !m_rootView) return closePanel();
    // Any older spare is dropped, and the hidden panel becomes the spare together with its style,
    // ready for the next initializeWindow.
    dropSparePanel();
    m_window->hide();
    m_spareWindow = std::move(m_window);
    m_spareRootView = m_rootView;
    m_rootView = nullptr;
    m_spareStyle = m_resolvedStyle;
    Q_EMIT windowChanged();
}

void DynamicNotch::dropSparePanel()
{
    if (!m_spareWindow) return;
    delete m_spareRootView.data(); // before the objects it binds to, which the window owns
    m_spareWindow->hide();
    m_spareWindow.reset();
}

void DynamicNotch::closePanel()
{
    if (!m_window) return;
    m_window->hide();
    // Resetting destroys the window, and with it the view it owns.
    m_window.reset();
    Q_EMIT windowChanged();
}

} // namespace tarrow
