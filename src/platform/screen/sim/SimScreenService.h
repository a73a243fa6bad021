#pragma once

#include "platform/screen/ScreenService.h"

namespace tarrow {

// Scriptable screens and pointer for tests and headless runs. Starts with one built-in display
// that has a camera housing, the pointer in its middle.
class SimScreenService final : public ScreenService
{
    Q_OBJECT
public:
    explicit SimScreenService(QObject* parent = nullptr);

    QList<ScreenInfo> screens() const override { return m_screens; }
    QPointF pointerPosition() const override { return m_pointer; }

    // Each change announces itself through screensChanged, as a display reconfiguration does.
    void setScreens(const QList<ScreenInfo>& screens);
    void addScreen(const ScreenInfo& screen);
    void removeScreen(const QString& name);
    void setPointerPosition(const QPointF& point) { m_pointer = point; }

    // A laptop panel with a camera housing of housing.width() in the middle of its top edge and a
    // menu bar as tall as the housing.
    static ScreenInfo screenWithHousing(const QString& name, const QRect& geometry,
                                        const QSizeF& housing = {200, 32});
    // A display without housing, with a top panel of the given thickness (0 for none).
    static ScreenInfo plainScreen(const QString& name, const QRect& geometry, int menuBarThickness = 24);

private:
    QList<ScreenInfo> m_screens;
    QPointF m_pointer;
};

} // namespace tarrow
