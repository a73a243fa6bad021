#pragma once

#include "overlay/NewBarToastViewModel.h"
#include "platform/screen/OverlayWindow.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace tarrow {

class Clock;
class OverlayQml;
class ScreenService;

// The borderless, never-focused floating window of one bar toast. It owns its view model; once its
// exit has run it is hidden and released.
class NewToastPanel : public OverlayWindow
{
    Q_OBJECT
public:
    // The transparent margin around the card.
    static constexpr int margin = 12;

    NewToastPanel(std::unique_ptr<NewBarToastViewModel> viewModel, OverlayQml& qml, Clock& clock,
                  ScreenService& screens);
    ~NewToastPanel() override;

    NewBarToastViewModel* viewModel() const { return m_viewModel.get(); }
    QQuickItem* content() const { return m_content; }

    // Builds the view and puts the panel provisionally at the bottom centre of the main screen.
    void setupContent();
    // Fades the panel in and starts the toast's time.
    void showToast();
    // Moves the panel's top-right corner onto the top-right corner of the available area (without
    // panels) of the screen under the pointer (the main screen when the pointer is on none);
    // without screens it stays put. Moved down past what `keepClear` holds where the area has room.
    void placeUnderPointer(const QList<QRect>& keepClear = {});
    // `wanted` moved, then cut if it must be, so that it lies inside `area`.
    static QRect keptInside(const QRect& wanted, const QRect& area);
    // `wanted` moved down below every rectangle of `keepClear` it would cover, while it still fits
    // in `area`; `wanted` itself when there is no such room.
    static QRect clearOf(const QRect& wanted, const QRect& area, const QList<QRect>& keepClear);
    // The exit: the card slides out, 0.4 s later the panel fades for 0.3 s and is ordered out.
    // A toast closes once; later calls do nothing.
    void close();
    bool isClosing() const { return m_closing; }

    // A lasting toast is one the user must read: later toasts are placed below it; while one still
    // lies over it (no room below), its time stands still, and once every such one has left it
    // comes to the front again with the time it had.
    void setLasting(bool lasting) { m_lasting = lasting; }
    bool isLasting() const { return m_lasting; }
    // newer was shown after this one and lies over it.
    void coverWith(NewToastPanel& newer);

private:
    void uncoverOnceClear();

    std::unique_ptr<NewBarToastViewModel> m_viewModel;
    OverlayQml& m_qml;
    Clock& m_clock;
    ScreenService& m_screens;
    QPointer<QQuickItem> m_content;
    // The available area of the screen the panel was put on.
    QRect m_area;
    bool m_closing = false;
    bool m_lasting = false;
    // The later toasts that lie over this one and have not begun to leave.
    QList<QPointer<NewToastPanel>> m_coveredBy;
};

} // namespace tarrow
