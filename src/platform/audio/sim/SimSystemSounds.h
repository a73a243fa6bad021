/*
 * Stands in for system sounds without loading audio: a sound is created only when its path names
 * an existing file, and each play is logged by path for tests to read back; one mutex guards both
 * lists.
 */
#pragma once

#include "platform/audio/SystemSounds.h"

#include <QFileInfo>
#include <QStringList>
#include <mutex>
#include <vector>

namespace tarrow {

// Loads nothing: a sound exists when its file does; plays are recorded for tests.
class SimSystemSounds final : public SystemSounds
{
public:
    std::optional<quint32> create(const QString& path) override
    {
        if (!QFileInfo(path).isFile()) return std::nullopt;
        std::lock_guard lock(m_mutex);
        m_paths.push_back(path);
        // Ids are 1-based positions: the first path gets 1, so 0 never names a sound.
        return quint32(m_paths.size());
    }
    void play(quint32 soundId) override
    {
        std::lock_guard lock(m_mutex);
        if (soundId >= 1 && soundId <= m_paths.size()) m_played.push_back(m_paths[soundId - 1]);
    }
    QStringList played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }
    int createdCount() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_paths.size());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QString> m_paths;
    QStringList m_played;
};

} // namespace tarrow
