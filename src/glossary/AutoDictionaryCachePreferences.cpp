#include "glossary/AutoDictionaryCachePreferences.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>

namespace tarrow {

namespace {
std::optional<QMap<QString, CachedWord>> decodeCache(const QByteArray& bytes)
{
    auto parsed = json::tryDecode(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    QMap<QString, CachedWord> words;
    try {
        for (const auto& [key, value] : parsed->items()) words.insert(QString::fromStdString(key), CachedWord::fromJson(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return words;
}
} // namespace

AutoDictionaryCachePreferences::AutoDictionaryCachePreferences(QString preferencesDir, QObject* parent)
    : QObject(parent), m_preferencesDir(std::move(preferencesDir))
{
    loadCache();
}

QString AutoDictionaryCachePreferences::fileUrl() const { return QDir(m_preferencesDir).filePath(cacheFileName()); }

void AutoDictionaryCachePreferences::loadCache()
{
    const QString path = fileUrl();
    if (QFileInfo::exists(path)) {
        const auto bytes = fileio::readAll(path);
        if (bytes) {
            if (auto words = decodeCache(*bytes)) {
                setCachedWords(std::move(*words));
                tlog(QStringLiteral("Loaded %1 cached words from auto-dictionary cache").arg(m_cachedWords.size()));
                return;
            }
        }
        // Keep what was there for the user instead of overwriting it.
        fileio::moveAside(path);
    }
    setCachedWords({});
    tlog(QStringLiteral("No existing auto-dictionary cache found, creating new cache file"));
    saveCache();
}

void AutoDictionaryCachePreferences::saveCache()
{
    Json object = Json::object();
    for (auto it = m_cachedWords.cbegin(); it != m_cachedWords.cend(); ++it) object[it.key().toStdString()] = it.value().toJson();
    QDir().mkpath(m_preferencesDir);
    const QString err = fileio::writeAtomically(fileUrl(), json::encode(object));
    if (!err.isEmpty()) {
        tlog(QStringLiteral("Error saving auto-dictionary cache: ") + err);
        return;
    }
    tlog(QStringLiteral("Saved %1 words to auto-dictionary cache").arg(m_cachedWords.size()));
}

void AutoDictionaryCachePreferences::setCachedWords(QMap<QString, CachedWord> words)
{
    m_cachedWords = std::move(words);
    Q_EMIT cachedWordsChanged();
}

} // namespace tarrow
