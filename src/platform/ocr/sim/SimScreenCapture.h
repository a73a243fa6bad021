#pragma once

#include "platform/ocr/ScreenCapture.h"

#include <QMutex>
#include <atomic>

namespace tarrow {

// A scripted screen: returns the fixture image it was given (or nothing) and counts captures.
class SimScreenCapture : public ScreenCapture
{
public:
    void setAccess(bool allowed);
    void setImage(std::optional<QImage> image);
    int captureCount() const { return m_captures.load(); }

    bool preflightAccess() const override;
    std::optional<QImage> captureFocusedWindow() override;

private:
    mutable QMutex m_mutex;
    bool m_access = true;
    std::optional<QImage> m_image;
    std::atomic<int> m_captures{0};
};

} // namespace tarrow
