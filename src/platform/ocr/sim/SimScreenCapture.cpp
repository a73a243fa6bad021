/*
 * Keeps a scripted access flag and a fixture image behind one mutex and hands them back on
 * request, counting every capture attempt.
 */
#include "platform/ocr/sim/SimScreenCapture.h"

namespace tarrow {

void SimScreenCapture::setAccess(bool allowed)
{
    QMutexLocker lock(&m_mutex);
    m_access = allowed;
}

void SimScreenCapture::setImage(std::optional<QImage> image)
{
    QMutexLocker lock(&m_mutex);
    m_image = std::move(image);
}

bool SimScreenCapture::preflightAccess() const
{
    QMutexLocker lock(&m_mutex);
    return m_access;
}

std::optional<QImage> SimScreenCapture::captureFocusedWindow()
{
    // The counter is atomic, so it is bumped outside the lock and also counts calls that return no
    // image.
    ++m_captures;
    QMutexLocker lock(&m_mutex);
    return m_image;
}

} // namespace tarrow
