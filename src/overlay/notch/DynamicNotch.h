#pragma once

#include "overlay/notch/DynamicNotchHoverBehavior.h"
#include "overlay/notch/DynamicNotchStyle.h"
#include "platform/screen/ScreenInfo.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QQuickItem;

namespace tarrow {

class Clock;
class ClockTimer;
class CompositingWatch;
class HapticFeedback;
class OverlayWindow;
class ScreenService;

// What a notch uses, from its creator.
struct NotchServices
{
    ScreenService& screens;
    Clock& clock;
    HapticFeedback& haptics;
    QQmlEngine& engine; // builds the panels; hosted components must come from it
    CompositingWatch& compositing;
};

// Shows one hosted QML view at the top centre of a screen, in a transparent overlay panel, drawn
// as a black shape grown out of the camera housing or as a pill hanging from the top edge. Owns
// the panel's life: builds it, animates it in and out, hides it after a number of whole seconds,
// tracks hovering and rebuilds the panel when the screens change. A notch declared in QML takes the
// services installed on its engine (installServices). Main thread only.
class DynamicNotch : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent* content READ content WRITE setContentComponent NOTIFY contentChanged)
    Q_PROPERTY(QString contentID READ contentIDString NOTIFY contentIDChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(tarrow::DynamicNotchStyle style READ style CONSTANT)
    Q_PROPERTY(
        qint64 hoverBehavior READ hoverBehaviorRaw WRITE setHoverBehaviorRaw NOTIFY hoverBehaviorChanged)
    // Initial properties of every hosted view made from content (its view model, for instance).
    Q_PROPERTY(QVariantMap contentProperties READ contentProperties WRITE setContentProperties NOTIFY
                   contentPropertiesChanged)

public:
    // Hover options for QML (the raw values of DynamicNotchHoverBehavior).
    enum HoverOption { PlainHover = 1, HapticOnHover = 2, StrongShadowOnHover = 4 };
    Q_ENUM(HoverOption)

    // The animation of every visibility change: a cubic curve through (0.16, 1) and (0.3, 1).
    static constexpr int animationDurationMs = 550;
    // How long the panel outlives a hide before it is closed.
    static constexpr int maxAnimationDurationMs = 800;
    // Least notch height without a camera housing: used when the top panel is thinner or missing.
    static constexpr double minimumNotchHeight = 32;
    static constexpr double notchlessWidth = 300;

    // For QML: auto style, plain hover, no content until set; the services of its engine.
    explicit DynamicNotch(QObject* parent = nullptr);
    DynamicNotch(QUuid contentID, DynamicNotchHoverBehavior hoverBehavior, DynamicNotchStyle style,
                 QQmlComponent* content, NotchServices services, QObject* parent = nullptr);
    ~DynamicNotch() override;

    // The services of the notches declared in QML on services.engine (and of its prepared panel).
    static void installServices(NotchServices services);

    void classBegin() override;
    void componentComplete() override {}

    // Shows the notch on screen for the whole seconds of duration (fraction dropped; 0: until
    // hide()). While shown (or about to be), only reschedules the hide and stays where it is.
    void show(const ScreenInfo& screen, double duration = 0);
    // On the screen under the pointer, else the main screen; nothing without screens.
    Q_INVOKABLE void show(double duration = 0);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void toggle();
    void setContent(QUuid contentID, QQmlComponent* content);
    // From the view: the pointer entered (true) or left (false) the notch.
    Q_INVOKABLE void updateHoverStatus(bool hovering);
    // Whether the pointer lies in the notch rectangle of the screen under it.
    Q_INVOKABLE bool isMouseInsideNotch() const;

    // The rectangle of the notch on a screen: the camera housing with the inset beside it, or a
    // 300-wide strip as tall as the top panel (at least minimumNotchHeight), top centre.
    static QRectF notchFrame(const ScreenInfo& screen);

    QQmlComponent* content() const { return m_content; }
    QUuid contentID() const { return m_contentID; }
    QString contentIDString() const { return m_contentID.toString(QUuid::WithoutBraces); }
    bool isVisible() const { return m_isVisible; }
    QSizeF notchSize() const { return m_notchSize; }
    bool isHovering() const { return m_isHovering; }
    DynamicNotchStyle style() const { return m_style; }
    DynamicNotchHoverBehavior hoverBehavior() const { return m_hoverBehavior; }
    qint64 hoverBehaviorRaw() const { return m_hoverBehavior.rawValue(); }
    void setHoverBehaviorRaw(qint64 raw);
    void setContentComponent(QQmlComponent* content) { setContent(QUuid::createUuid(), content); }
    QVariantMap contentProperties() const { return m_contentProperties; }
    void setContentProperties(const QVariantMap& properties);
    // The engine that builds the panels; hosted components must come from it. Null for a notch
    // declared in QML on an engine without services.
    QQmlEngine* qmlEngineForPanel();

    // Gets the first show on engine ready ahead of time: compiles the panel's view in the loader
    // thread, then builds one on a window that is never seen and renders it once (effects, fonts,
    // the graphics stack). Call once the event loop runs, off the path of the first dictation, after
    // installServices for the engine. The unseen window follows the given compositing watch.
    static void prepare(QQmlEngine& engine, CompositingWatch& compositing);
    // Builds this notch's own panel for the main screen ahead of its first show, renders it once
    // in its hidden state (nothing drawn) and keeps it unmapped: the first show then only maps a window whose
    // view and graphics already exist. A panel closed after a hide is kept the same way for the next show.
    // Call on the main thread once the event loop runs; nothing while a panel exists.
    void preparePanel();
    // Whether a hidden panel is kept for the next show (built by preparePanel or closed after a hide).
    bool hasSparePanel() const { return m_spareWindow != nullptr; }

    // Whether prepare has finished on engine: the view compiled, rendered and its window gone.
    static bool isPrepared(QQmlEngine& engine);
    // How many times the panel's view has been compiled: once per engine.
    static int rootViewCompilations();

    // The current panel (null while none exists), its root view and the style it resolved.
    OverlayWindow* window() const;
    QQuickItem* rootView() const { return m_rootView; }
    DynamicNotchStyle resolvedStyle() const { return m_resolvedStyle; }
    // The screen the panel was last built on.
    const ScreenInfo& panelScreen() const { return m_panelScreen; }

Q_SIGNALS:
    void contentChanged();
    void contentIDChanged();
    void isVisibleChanged();
    void notchSizeChanged();
    void isHoveringChanged();
    void hoverBehaviorChanged();
    void contentPropertiesChanged();
    // A panel was built or closed.
    void windowChanged();

private:
    void scheduleHide(double seconds);
    void queueVisibility();
    void setIsHovering(bool hovering);
    void initializeWindow(const ScreenInfo& screen);
    void closePanel();
    // The root view for style, in window; sets m_rootView (null and logged when it fails).
    bool buildRootView(OverlayWindow& window, const DynamicNotchStyle& style);
    void buildSparePanel(const ScreenInfo& screen);
    // After the hide animation: the panel leaves the screen but is kept for the next show.
    void parkPanel();
    void dropSparePanel();
    void observeScreenChanges();
    void adopt(const NotchServices& services);

    // Null only for a notch declared in QML on an engine without services (it stays inert).
    ScreenService* m_screens = nullptr;
    Clock* m_clock = nullptr;
    HapticFeedback* m_haptics = nullptr;
    QQmlEngine* m_engine = nullptr;
    CompositingWatch* m_compositing = nullptr;

    QPointer<QQmlComponent> m_content;
    QVariantMap m_contentProperties;
    QUuid m_contentID;
    DynamicNotchStyle m_style;
    DynamicNotchHoverBehavior m_hoverBehavior = DynamicNotchHoverBehavior::PlainHover;
    bool m_isVisible = false;
    // Where the queued visibility changes lead: the last show() or hide() wins.
    bool m_targetVisible = false;
    QSizeF m_notchSize{0, 0};
    bool m_isHovering = false;

    std::unique_ptr<OverlayWindow> m_window;
    QPointer<QQuickItem> m_rootView;
    DynamicNotchStyle m_resolvedStyle;
    ScreenInfo m_panelScreen;
    // A hidden panel, with its view built for m_spareStyle, that the next show maps again.
    std::unique_ptr<OverlayWindow> m_spareWindow;
    QPointer<QQuickItem> m_spareRootView;
    DynamicNotchStyle m_spareStyle;
    ClockTimer* m_hideTimer = nullptr;
    ClockTimer* m_closeTimer = nullptr;
};

} // namespace tarrow
