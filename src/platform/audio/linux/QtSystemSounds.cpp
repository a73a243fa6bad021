/*
 * Plays WAV files through QSoundEffect objects kept on the main thread: create() and play() hand
 * their work to runOnMainNow with this object as context, and create() takes its id from an atomic
 * counter beforehand so it can return the id at once.
 */
#include "platform/audio/linux/QtSystemSounds.h"

#include "platform/foundation/MainThread.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace tarrow {

QtSystemSounds::QtSystemSounds()
{
    // Moved to the application's thread so the effects parented to it live there too.
    if (auto* app = QCoreApplication::instance()) moveToThread(app->thread());
}

std::optional<quint32> QtSystemSounds::create(const QString& path)
{
    // Only existing files with a .wav suffix are accepted; anything else gets no id.
    if (!QFileInfo(path).isFile() || !path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        return std::nullopt;
    const quint32 id = m_next++;
    runOnMainNow(
        [this, id, path] {
            auto* effect = new QSoundEffect(this);
            // Sounds compiled into the binary (":/...") are qrc URLs for QSoundEffect.
            effect->setSource(path.startsWith(u':') ? QUrl(QStringLiteral("qrc") + path)
                                                    : QUrl::fromLocalFile(path));
            m_effects[id] = effect;
        },
        this);
    return id;
}

void QtSystemSounds::play(quint32 soundId)
{
    runOnMainNow(
        [this, soundId] {
            // An id that create() never registered plays nothing.
            if (auto it = m_effects.find(soundId); it != m_effects.end()) it->second->play();
        },
        this);
}

} // namespace tarrow
