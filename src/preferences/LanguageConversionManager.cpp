#include "preferences/LanguageConversionManager.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/TextCharacters.h"

#include <QFileInfo>
#include <algorithm>

namespace tarrow {

namespace {

// A single scalar that is upper case (letters of category Lu), or a cased character that
// upper-casing leaves alone and lower-casing changes (also Ⓐ, Ⅻ and clusters such as "É" written
// with a combining accent).
bool isUppercase(const QString& character)
{
    const auto scalars = character.toUcs4();
    if (scalars.size() == 1 && QChar::category(scalars[0]) == QChar::Letter_Uppercase) return true;
    return character.toUpper() == character && character.toLower() != character;
}

bool allWordCharacters(const QString& text)
{
    const auto scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](char32_t c) { return isWordCharacter(c); });
}

// Simple case folding, one scalar at a time: the same characters a case-insensitive pattern
// treats as equal (the Kelvin sign is "k", the long s is "s").
QString folded(QStringView word)
{
    QString out;
    out.reserve(word.size());
    for (char32_t c : word.toUcs4())
        out.append(QStringView(QChar::fromUcs4(QChar::toCaseFolded(c))));
    return out;
}

} // namespace

bool isWordCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

QString matchCasePattern(const QString& matched, const QString& replacement)
{
    if (matched.isEmpty() || replacement.isEmpty()) return replacement;
    const QStringList chars = graphemeClusters(matched);
    if (chars.isEmpty() || !isUppercase(chars.first())) return replacement.toLower();
    const bool allUpper = chars.size() > 1 && std::all_of(chars.begin() + 1, chars.end(), isUppercase);
    if (allUpper) return replacement.toUpper();
    const QStringList replacementChars = graphemeClusters(replacement);
    const QString first = replacementChars.isEmpty() ? QString() : replacementChars.first();
    return first.toUpper() + replacement.mid(first.size()).toLower();
}

LanguageConversionManager::LanguageConversionManager(QString resourcePath)
    : m_resourcePath(std::move(resourcePath))
{
    loadSpellings();
}

QRegularExpression LanguageConversionManager::patternFor(const QString& american)
{
    // Lookarounds instead of \b: PCRE2's \b takes combining marks and connectors other than "_"
    // for non-word characters and superscript digits for word characters.
    static const QString word = QStringLiteral("[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]");
    return QRegularExpression(
        QStringLiteral("(?<!%1)%2(?!%1)").arg(word, QRegularExpression::escape(american)),
        QRegularExpression::CaseInsensitiveOption);
}

QString LanguageConversionManager::replaceAll(const QString& text, const QRegularExpression& pattern,
                                              const QString& british)
{
    QList<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    if (matches.isEmpty()) return text;
    QString out = text;
    for (auto m = matches.crbegin(); m != matches.crend(); ++m)
        out.replace(m->capturedStart(), m->capturedLength(), matchCasePattern(m->captured(), british));
    return out;
}

void LanguageConversionManager::loadSpellings()
{
    if (m_isLoaded) return;
    if (!QFileInfo::exists(m_resourcePath)) {
        tlog(QStringLiteral("Could not find american_spellings.json file"));
        return;
    }
    QHash<QString, QString> words;
    QList<std::pair<QRegularExpression, QString>> spellings;
    try {
        const auto bytes = fileio::readAll(m_resourcePath);
        if (!bytes) throw std::runtime_error("The file couldn’t be opened.");
        const Json map = json::decode(*bytes);
        if (!map.is_object()) throw std::runtime_error("The data isn’t a map of texts.");
        for (const auto& [american, british] : map.items()) {
            if (!british.is_string()) throw std::runtime_error("The data isn’t a map of texts.");
            const QString key = QString::fromStdString(american);
            // An empty spelling would match between every two words.
            if (key.isEmpty()) continue;
            const QString value = QString::fromStdString(british.get<std::string>());
            if (allWordCharacters(key)) {
                // The first of two spellings that differ only in case wins, as it did in order.
                const QString fold = folded(key);
                if (!words.contains(fold)) words.insert(fold, value);
                continue;
            }
            QRegularExpression pattern = patternFor(key);
            if (!pattern.isValid()) continue;
            pattern.optimize();
            spellings.append({std::move(pattern), value});
        }
    } catch (const std::exception& e) {
        tlog(QStringLiteral("Error loading american_spellings.json: ") + QString::fromUtf8(e.what()));
        return;
    }
    m_words = std::move(words);
    m_spellings = std::move(spellings);
    m_isLoaded = true;
    tlog(QStringLiteral("Loaded %1 American to British spelling mappings").arg(size()));
}

QString LanguageConversionManager::convertToBritish(const QString& text) const
{
    if (!m_isLoaded || size() == 0) return text;
    QString out;
    if (m_words.isEmpty()) {
        out = text;
    } else {
        // Each maximal run of word characters is one candidate: a spelling of word characters
        // matches exactly such a run, nothing shorter and nothing across its edges.
        out.reserve(text.size() + text.size() / 8);
        const qsizetype n = text.size();
        qsizetype copied = 0;
        qsizetype i = 0;
        auto scalarAt = [&](qsizetype at, qsizetype* width) {
            const QChar c = text.at(at);
            if (c.isHighSurrogate() && at + 1 < n && text.at(at + 1).isLowSurrogate()) {
                *width = 2;
                return QChar::surrogateToUcs4(c, text.at(at + 1));
            }
            *width = 1;
            return char32_t(c.unicode());
        };
        while (i < n) {
            qsizetype width = 1;
            if (!isWordCharacter(scalarAt(i, &width))) {
                i += width;
                continue;
            }
            const qsizetype start = i;
            while (i < n && isWordCharacter(scalarAt(i, &width)))
                i += width;
            const QStringView word = QStringView(text).mid(start, i - start);
            const auto found = m_words.constFind(folded(word));
            if (found == m_words.constEnd()) continue;
            out += QStringView(text).mid(copied, start - copied);
            out += matchCasePattern(word.toString(), *found);
            copied = i;
        }
        out += QStringView(text).mid(copied);
    }
    for (const auto& [pattern, british] : m_spellings)
        out = replaceAll(out, pattern, british);
    return out;
}

} // namespace tarrow
