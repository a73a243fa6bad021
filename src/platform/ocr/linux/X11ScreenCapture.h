#pragma once

#include "platform/ocr/ScreenCapture.h"

#include <QByteArray>

namespace tarrow {

// Captures the top-level window that holds the keyboard focus, as shown on screen (read from the
// root window, so overlapping windows and the frame are what the user sees). X11 has no capture
// permission: access is granted whenever the display can be opened.
class X11ScreenCapture : public ScreenCapture
{
public:
    // displayName empty: $DISPLAY. Each call opens its own connection, so calls may overlap.
    explicit X11ScreenCapture(QByteArray displayName = {});

    bool preflightAccess() const override;
    std::optional<QImage> captureFocusedWindow() override;

private:
    QByteArray m_displayName;
};

} // namespace tarrow
