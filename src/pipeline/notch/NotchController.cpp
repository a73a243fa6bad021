/*
 * Builds the recording notch on the main thread. The constructor queues setUpNotch, which
 * registers the QML module's types, loads the notch content, wraps it in a DynamicNotch with the
 * view model passed as its "viewModel" property, schedules the panel's preparation a second later
 * and emits notchReady. Until that task has run, notch() is null and showUnderMouse and hide
 * return at once.
 */
#include "pipeline/notch/NotchController.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

void qml_register_types_Tarrow_RecordingNotch();

namespace tarrow {

namespace {
constexpr int kPreparePanelDelayMs = 1000;
}

NotchController::NotchController(Dependencies deps, QObject* parent)
    : QObject(parent), m_screens(deps.viewModel.screens),
      m_engine(deps.engine), m_notchServices{deps.viewModel.screens, deps.clock, deps.haptics, deps.engine,
                                             deps.compositing},
      m_viewModel(new NotchViewModel(deps.viewModel, this))
{
    // Deferred to a main-thread task, so the notch does not exist yet when the constructor
    // returns.
    runOnMain([this] { setUpNotch(); }, this);
}

NotchController::~NotchController() = default;

void NotchController::setUpNotch()
{
    // Keeps the module's type registration in the link, so the content finds NotchViewModel.
    static const bool registered = (qml_register_types_Tarrow_RecordingNotch(), true);
    Q_UNUSED(registered);
    // Checked first so qrc:/ is added to the engine's import paths only once, even when several
    // controllers share the engine.
    if (!m_engine.importPathList().contains(QStringLiteral("qrc:/")))
        m_engine.addImportPath(QStringLiteral("qrc:/"));
    m_content = new QQmlComponent(&m_engine, kContentUrl, QQmlComponent::PreferSynchronous, this);
    // A load error is only logged; the notch is still built around the failed component.
    if (m_content->isError()) tlog(QStringLiteral("Notch content failed: ") + m_content->errorString());
    m_notch = new DynamicNotch(QUuid::createUuid(), DynamicNotchHoverBehavior::PlainHover,
                               DynamicNotchStyle::automatic(), m_content, m_notchServices, this);
    m_notch->setContentProperties({{QStringLiteral("viewModel"), QVariant::fromValue(m_viewModel)}});
    // The panel's window, view and graphics, ready before the first press but after the launch.
    QTimer::singleShot(kPreparePanelDelayMs, m_notch, &DynamicNotch::preparePanel);
    Q_EMIT notchReady();
}

void NotchController::showUnderMouse()
{
    if (!m_notch) return;
    const QList<ScreenInfo> screens = m_screens.screens();
    if (screens.isEmpty()) return;
    const QPointF pointer = m_screens.pointerPosition();
    for (const ScreenInfo& screen : screens) {
        if (screen.contains(pointer)) {
            m_notch->show(screen, 0);
            return;
        }
    }
    m_notch->show(screens.first(), 0);
}

void NotchController::hide()
{
    if (m_notch) m_notch->hide();
}

} // namespace tarrow
