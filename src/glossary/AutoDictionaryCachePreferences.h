#pragma once

#include "glossary/CachedWord.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace tarrow {

// The local word-candidate cache "auto_dictionary_cache.json" and the two parameters of the
// learning rule. It loads (or creates) its file and publishes the content; nothing records words yet.
class AutoDictionaryCachePreferences : public QObject
{
    Q_OBJECT
public:
    // preferencesDir: the "Preferences" folder holding the file.
    explicit AutoDictionaryCachePreferences(QString preferencesDir, QObject* parent = nullptr);

    static QString cacheFileName() { return QStringLiteral("auto_dictionary_cache.json"); }
    QString fileUrl() const;

    const QMap<QString, CachedWord>& cachedWords() const { return m_cachedWords; }
    qint64 occurrenceThreshold() const { return 2; }
    double timeWindowHours() const { return 24.0; }

    void loadCache();
    void saveCache();

Q_SIGNALS:
    void cachedWordsChanged();

private:
    void setCachedWords(QMap<QString, CachedWord> words);

    QString m_preferencesDir;
    QMap<QString, CachedWord> m_cachedWords;
};

} // namespace tarrow
