#pragma once

#include "platform/screen/ScreenService.h"

class QScreen;

namespace tarrow {

// Screens from QGuiApplication and the pointer from QCursor. No Linux display reports a camera
// housing. Bursts of screen signals (a monitor plugged in changes several properties at once) are
// folded into one screensChanged.
class QtScreenService final : public ScreenService
{
    Q_OBJECT
public:
    explicit QtScreenService(QObject* parent = nullptr);

    QList<ScreenInfo> screens() const override;
    QPointF pointerPosition() const override;

    static ScreenInfo describe(const QScreen* screen);

private:
    void watch(QScreen* screen);
    void announce();

    bool m_announcePending = false;
};

} // namespace tarrow
