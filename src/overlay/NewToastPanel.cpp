/*
 * A frameless overlay window that shows one bar toast. It owns its view model and the QML view
 * built for it. It first sits centred at the bottom of the main screen's area, and
 * placeUnderPointer later moves it to the top right of the pointer's screen, pushed below
 * rectangles it must keep clear. A lasting panel can be covered by newer panels, and its model
 * pauses until each of those is closing or dismissing. close marks the model dismissing and runs
 * the shared toast exit, which ends by dismissing the model.
 */
#include "overlay/NewToastPanel.h"

#include "overlay/OverlayQml.h"
#include "overlay/ToastExit.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"

#include <QPointer>
#include <QQuickItem>
#include <algorithm>

namespace tarrow {

NewToastPanel::NewToastPanel(std::unique_ptr<NewBarToastViewModel> viewModel, OverlayQml& qml, Clock& clock,
                             ScreenService& screens)
    : OverlayWindow(qml.compositing()), m_viewModel(std::move(viewModel)), m_qml(qml), m_clock(clock),
      m_screens(screens)
{
    setObjectName(QStringLiteral("NewToastPanel"));
    // Close requests from the trailing button or a custom view go through close, which ignores
    // repeats.
    connect(m_viewModel.get(), &NewBarToastViewModel::closeRequested, this, [this] { close(); });
}

// The view binds to the model: it goes first.
NewToastPanel::~NewToastPanel()
{
    delete m_content;
}

void NewToastPanel::setupContent()
{
    m_content = m_qml.createContent(
        *this, QUrl(QStringLiteral("qrc:/Tarrow/Overlay/NewBarToastView.qml")),
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_viewModel.get())}});
    // Without content the panel falls back to a 344 by 68 card plus the margin on each side.
    const QSize size = m_content ? QSizeF(m_content->implicitWidth(), m_content->implicitHeight()).toSize()
                                 : QSize(344 + 2 * margin, 68 + 2 * margin);
    if (const auto screen = m_screens.mainScreen()) {
        // An empty available area falls back to the screen's full geometry.
        const QRect frame =
            screen->availableGeometry.isEmpty() ? screen->geometry : screen->availableGeometry;
        m_area = frame;
        // With a frame at x 0, 1440 wide and bottom 899, a 400 by 100 panel lands at x 520, y 800.
        placeOn(*screen, keptInside(QRect(QPoint(frame.x() + (frame.width() - size.width()) / 2,
                                                 frame.bottom() + 1 - size.height()),
                                          size),
                                    frame));
    } else {
        resize(size);
    }
    if (!m_content) return;
    m_content->setSize(size);
    // Text lays out after the first measure: follow the content, keeping the top-right corner.
    auto fit = [this] {
        const QSize wanted = QSizeF(m_content->implicitWidth(), m_content->implicitHeight()).toSize();
        // An unchanged size needs no move, and an empty one is ignored so the window never
        // collapses.
        if (wanted == this->size() || wanted.isEmpty()) return;
        const QPoint topRight = geometry().topRight();
        // The right edge stays fixed: with the top-right at x 1439 and a wanted width of 420, the
        // new left edge is 1020.
        const QRect placed = QRect(QPoint(topRight.x() + 1 - wanted.width(), topRight.y()), wanted);
        setGeometry(m_area.isEmpty() ? placed : keptInside(placed, m_area));
        m_content->setSize(this->size());
    };
    connect(m_content, &QQuickItem::implicitWidthChanged, this, fit);
    connect(m_content, &QQuickItem::implicitHeightChanged, this, fit);
}

void NewToastPanel::showToast()
{
    // The content starts transparent and fades in over 300 ms as the window shows; the countdown
    // starts at the same moment.
    if (m_content) m_content->setOpacity(0.0);
    showWithoutFocus();
    fadeItem(m_content, 1.0, 300);
    m_viewModel->start();
}

void NewToastPanel::placeUnderPointer(const QList<QRect>& keepClear)
{
    auto screen = m_screens.screenWithPointer();
    if (!screen) screen = m_screens.mainScreen();
    if (!screen) return;
    const QRect frame = screen->availableGeometry.isEmpty() ? screen->geometry : screen->availableGeometry;
    m_area = frame;
    // The toast aims at the area's top-right corner, clamped inside, before moving clear of the
    // kept rectangles.
    const QRect wanted = keptInside(QRect(QPoint(frame.right() + 1 - width(), frame.top()), size()), frame);
    placeOn(*screen, clearOf(wanted, frame, keepClear));
    raise();
}

QRect NewToastPanel::keptInside(const QRect& wanted, const QRect& area)
{
    if (area.isEmpty()) return wanted;
    // A panel larger than the area is shrunk first, so the clamp's upper bound never falls below
    // its lower one. Example: in an area 1440 wide, a 400 wide panel asked at x 1200 is clamped to
    // x 1040.
    const QSize size = wanted.size().boundedTo(area.size());
    const int x = std::clamp(wanted.x(), area.left(), area.right() + 1 - size.width());
    const int y = std::clamp(wanted.y(), area.top(), area.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QRect NewToastPanel::clearOf(const QRect& wanted, const QRect& area, const QList<QRect>& keepClear)
{
    QRect at = wanted;
    // Each round passes one more rectangle; the card's margin may overlap, the card may not.
    for (qsizetype round = 0; round <= keepClear.size(); ++round) {
        const QRect card = at.marginsRemoved(QMargins(margin, margin, margin, margin));
        int below = -1;
        for (const QRect& r : keepClear)
            if (r.intersects(card)) below = std::max(below, r.bottom() + 1 - margin);
        if (below < 0) return at;
        at.moveTop(below);
        if (!area.isEmpty() && at.bottom() > area.bottom()) return wanted;
    }
    return wanted;
}

void NewToastPanel::coverWith(NewToastPanel& newer)
{
    // Only a lasting panel that is neither closing nor leaving pauses, and a panel cannot cover
    // itself.
    if (!m_lasting || m_closing || m_viewModel->isDismissing() || &newer == this) return;
    m_coveredBy.append(&newer);
    m_viewModel->setCovered(true);
    // A card that slides out no longer hides this one, whether its panel has gone yet or not.
    connect(newer.viewModel(), &NewBarToastViewModel::isDismissingChanged, this,
            &NewToastPanel::uncoverOnceClear);
    connect(&newer, &QObject::destroyed, this, &NewToastPanel::uncoverOnceClear);
}

void NewToastPanel::uncoverOnceClear()
{
    // Covering panels that are gone, closing or leaving are dropped; the pause ends only when none
    // remain, and raise brings the warning back in front.
    m_coveredBy.removeIf([](const QPointer<NewToastPanel>& newer) {
        return !newer || newer->isClosing() || newer->viewModel()->isDismissing();
    });
    if (!m_coveredBy.isEmpty() || m_closing || !m_viewModel->isCovered()) return;
    m_viewModel->setCovered(false);
    raise();
}

void NewToastPanel::close()
{
    // m_closing makes close run once; coverWith and presentToast also read it to skip leaving
    // panels.
    if (m_closing) return;
    m_closing = true;
    m_viewModel->setDismissing(true);
    runToastExit(*this, m_clock, [model = m_viewModel.get()] {
        // A running timer must not fire on a panel that is leaving.
        model->onHide = nullptr;
        // With onHide cleared, dismiss only stops the timer and does not call back into close.
        model->dismiss();
    });
}

} // namespace tarrow
