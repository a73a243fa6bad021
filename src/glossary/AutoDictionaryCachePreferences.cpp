/*
 * Reads and writes the auto-dictionary cache, a JSON object of string keys mapped to CachedWord
 * records. Construction loads it at once. When the load does not report Loaded, the map is emptied
 * and an empty object is written, so the next start finds a file. Every replacement of the map
 * goes through setCachedWords, which emits cachedWordsChanged.
 */
#include "glossary/AutoDictionaryCachePreferences.h"

#include "models/JsonReader.h"
#include "platform/foundation/Logger.h"
#include "preferences/JsonFileStore.h"

#include <QDir>

namespace tarrow {

namespace {
using WordMap = QMap<QString, CachedWord>;

WordMap decodeCache(const Json& object)
{
    // A top-level value other than an object is rejected here; a malformed entry throws from
    // CachedWord::fromJson.
    if (!object.is_object()) throw DecodeError(QStringLiteral("expected an object"));
    WordMap words;
    for (const auto& [key, value] : object.items())
        words.insert(QString::fromStdString(key), CachedWord::fromJson(value));
    return words;
}
} // namespace

AutoDictionaryCachePreferences::AutoDictionaryCachePreferences(QString preferencesDir, QObject* parent)
    : QObject(parent), m_preferencesDir(std::move(preferencesDir))
{
    loadCache();
}

QString AutoDictionaryCachePreferences::fileUrl() const
{
    return QDir(m_preferencesDir).filePath(cacheFileName());
}

void AutoDictionaryCachePreferences::loadCache()
{
    const JsonFileStore file(fileUrl(), QStringLiteral("Error saving auto-dictionary cache: "));
    const auto result =
        file.load<WordMap>(decodeCache, [this](WordMap words) { setCachedWords(std::move(words)); });
    if (result == JsonFileStore::LoadResult::Loaded) {
        tlog(QStringLiteral("Loaded %1 cached words from auto-dictionary cache").arg(m_cachedWords.size()));
        return;
    }
    // Any result other than Loaded empties the map, so a file that did not decode is overwritten
    // by an empty object once the save succeeds.
    setCachedWords({});
    tlog(QStringLiteral("No existing auto-dictionary cache found, creating new cache file"));
    saveCache();
}

void AutoDictionaryCachePreferences::saveCache()
{
    Json object = Json::object();
    for (auto it = m_cachedWords.cbegin(); it != m_cachedWords.cend(); ++it)
        object[it.key().toStdString()] = it.value().toJson();
    // Creates the folder first, so that the save can write on a first start.
    QDir().mkpath(m_preferencesDir);
    const JsonFileStore file(fileUrl(), QStringLiteral("Error saving auto-dictionary cache: "));
    if (file.save(object))
        tlog(QStringLiteral("Saved %1 words to auto-dictionary cache").arg(m_cachedWords.size()));
}

void AutoDictionaryCachePreferences::setCachedWords(QMap<QString, CachedWord> words)
{
    m_cachedWords = std::move(words);
    Q_EMIT cachedWordsChanged();
}

} // namespace tarrow
