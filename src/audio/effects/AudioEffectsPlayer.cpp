/*
 * Loads each sound effect file through SystemSounds at most once and plays it by id; the
 * constructor loads the start sound at once.
 */
#include "audio/effects/AudioEffectsPlayer.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

namespace {
constexpr auto kExtension = "wav";
}

AudioEffectsPlayer::AudioEffectsPlayer(SystemSounds& sounds, QString directory)
    : m_sounds(sounds), m_directory(std::move(directory))
{
    // Loads the start sound now so the first dictation does not wait for it.
    const auto start = startSound();
    tlog(QStringLiteral("AudioEffectsPlayer startSound: %1")
             .arg(start ? QStringLiteral("Optional(%1)").arg(*start) : QStringLiteral("nil")));
}

std::optional<quint32> AudioEffectsPlayer::load(Slot& slot, const QString& name)
{
    std::lock_guard lock(m_mutex);
    // The lock covers both the check and the create, so concurrent callers never load the same
    // sound twice. A failed load is remembered as loaded but empty, so it is neither retried nor
    // logged again.
    if (slot) return *slot;
    const QString file = name + u'.' + QLatin1String(kExtension);
    slot = m_sounds.create(m_directory + u'/' + file);
    if (!*slot) tlog(QStringLiteral("Failed to load audio file: %1").arg(file));
    return *slot;
}

void AudioEffectsPlayer::play(std::optional<quint32> soundId)
{
    if (soundId) m_sounds.play(*soundId);
}

} // namespace tarrow
