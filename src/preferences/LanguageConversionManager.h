#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace tarrow {

// American-to-British spelling for British-English dictation, from the map shipped as
// "american_spellings.json". The map is read once. A spelling made of word characters only (all of
// the shipped map) can only match a whole word, so the text is converted in one pass over its words
// with a table lookup; any other spelling keeps its own pattern, applied afterwards in the file's
// order. After a failed read every text comes back unchanged. Conversions may run on any thread
// once the instance exists.
class LanguageConversionManager
{
public:
    // resourcePath: the spelling map; read at once.
    explicit LanguageConversionManager(QString resourcePath);

    bool isLoaded() const { return m_isLoaded; }
    qsizetype size() const { return m_words.size() + m_spellings.size(); }

    QString convertToBritish(const QString& text) const;

    // One pair's expression: the spelling taken literally, case-insensitive, not touching a word
    // character (letter, mark, decimal digit, connector) on either side.
    static QRegularExpression patternFor(const QString& american);
    // Replaces every match of pattern, last first, with british in the matched word's case.
    static QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& british);

private:
    void loadSpellings();

    QString m_resourcePath;
    QHash<QString, QString> m_words;                           // case-folded American word, British
    QList<std::pair<QRegularExpression, QString>> m_spellings; // compiled American pattern, British
    bool m_isLoaded = false;
};

// A letter, mark, decimal digit or connector: what a whole-word match may not touch.
bool isWordCharacter(char32_t c);

// The replacement in the case pattern of the matched word: all capitals when every character of a
// longer word is upper case, capitalised when only the first is, else lower case.
QString matchCasePattern(const QString& matched, const QString& replacement);

} // namespace tarrow
