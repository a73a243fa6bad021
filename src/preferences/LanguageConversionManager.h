#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace tarrow {

// American-to-British spelling for British-English dictation, from the map shipped as
// "american_spellings.json". The map is read once; every pattern is compiled then and applied in
// the file's order. After a failed read every text comes back unchanged. Conversions may run on
// any thread once the instance exists.
class LanguageConversionManager
{
public:
    static LanguageConversionManager& shared();
    // resourcePath: the spelling map; read at once.
    explicit LanguageConversionManager(QString resourcePath);

    bool isLoaded() const { return m_isLoaded; }
    qsizetype size() const { return m_spellings.size(); }

    QString convertToBritish(const QString& text) const;

    // One pair's expression: the spelling taken literally, case-insensitive, not touching a word
    // character (letter, mark, decimal digit, connector) on either side.
    static QRegularExpression patternFor(const QString& american);
    // Replaces every match of pattern, last first, with british in the matched word's case.
    static QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& british);

private:
    void loadSpellings();

    QString m_resourcePath;
    QList<std::pair<QRegularExpression, QString>> m_spellings; // compiled American pattern, British
    bool m_isLoaded = false;
};

// The replacement in the case pattern of the matched word: all capitals when every character of a
// longer word is upper case, capitalised when only the first is, else lower case.
QString matchCasePattern(const QString& matched, const QString& replacement);

} // namespace tarrow
