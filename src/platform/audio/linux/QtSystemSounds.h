#pragma once

#include "platform/audio/SystemSounds.h"

#include <QObject>
#include <atomic>
#include <map>

class QSoundEffect;

namespace tarrow {

// WAV sounds through QSoundEffect, which plays a short clip whole. The effects live on the main
// thread; play() may be called from any thread.
class QtSystemSounds final : public QObject, public SystemSounds
{
    Q_OBJECT
public:
    QtSystemSounds();
    std::optional<quint32> create(const QString& path) override;
    void play(quint32 soundId) override;

private:
    std::map<quint32, QSoundEffect*> m_effects;
    std::atomic<quint32> m_next{1};
};

} // namespace tarrow
