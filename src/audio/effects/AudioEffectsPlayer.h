#pragma once

#include "platform/audio/SystemSounds.h"

#include <QString>
#include <mutex>
#include <optional>

namespace tarrow {

// The start, end and limit sounds, each loaded once on first use. Reads may come from any thread.
class AudioEffectsPlayer
{
public:
    // Sounds are "<directory>/<name>.wav"; the application's are compiled in under ":/sounds".
    explicit AudioEffectsPlayer(SystemSounds& sounds, QString directory = QStringLiteral(":/sounds"));

    std::optional<quint32> startSound() { return load(m_startSound, QStringLiteral("start-4")); }
    std::optional<quint32> endSound() { return load(m_endSound, QStringLiteral("end-4")); }
    std::optional<quint32> premiumSound()
    {
        return load(m_premiumSound, QStringLiteral("premium-reached-4"));
    }

    // An empty id plays nothing.
    void play(std::optional<quint32> soundId);

private:
    using Slot = std::optional<std::optional<quint32>>; // not loaded / loaded (possibly nothing)
    std::optional<quint32> load(Slot& slot, const QString& name);

    SystemSounds& m_sounds;
    QString m_directory;
    std::mutex m_mutex;
    Slot m_startSound;
    Slot m_endSound;
    Slot m_premiumSound;
};

} // namespace tarrow
