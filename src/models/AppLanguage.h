#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

namespace tarrow {

// The recognition languages the user can choose: automatic detection first, then 102 languages.
// The code is the identity and the stored JSON form ("en-gb"; empty for automatic detection).
enum class AppLanguage : std::uint8_t {
    autoDetect,
    english,
    britishEnglish,
    chineseTraditional,
    chineseSimplified,
    german,
    spanish,
    russian,
    korean,
    french,
    japanese,
    portuguese,
    turkish,
    polish,
    catalan,
    dutch,
    arabic,
    swedish,
    italian,
    indonesian,
    hindi,
    finnish,
    vietnamese,
    hebrew,
    ukrainian,
    greek,
    malay,
    czech,
    romanian,
    danish,
    hungarian,
    tamil,
    norwegian,
    thai,
    urdu,
    croatian,
    bulgarian,
    lithuanian,
    latin,
    maori,
    malayalam,
    welsh,
    slovak,
    telugu,
    persian,
    latvian,
    bengali,
    serbian,
    azerbaijani,
    slovenian,
    kannada,
    estonian,
    macedonian,
    breton,
    basque,
    icelandic,
    armenian,
    nepali,
    mongolian,
    bosnian,
    kazakh,
    albanian,
    swahili,
    galician,
    marathi,
    punjabi,
    sinhala,
    khmer,
    shona,
    yoruba,
    somali,
    afrikaans,
    occitan,
    georgian,
    belarusian,
    tajik,
    sindhi,
    gujarati,
    amharic,
    yiddish,
    lao,
    uzbek,
    faroese,
    haitianCreole,
    pashto,
    turkmen,
    nynorsk,
    maltese,
    sanskrit,
    luxembourgish,
    myanmar,
    tibetan,
    tagalog,
    malagasy,
    assamese,
    tatar,
    hawaiian,
    lingala,
    hausa,
    bashkir,
    javanese,
    sundanese,
    cantonese
};

struct AppLanguageInfo
{
    AppLanguage language;
    const char* code;
    const char8_t* displayName;
    const char* caseName;
};

std::span<const AppLanguageInfo> allAppLanguages();
QString languageCode(AppLanguage language);
// English name, a blank and a flag or symbol; "Auto-Detect" alone for automatic detection.
QString displayName(AppLanguage language);
// Exact, case-sensitive match of the whole code; the empty text gives autoDetect.
std::optional<AppLanguage> appLanguageFromCode(const QString& code);
// The code a recognition request uses: "en" for both Englishes, "zh" for both Chineses.
QString requestCode(AppLanguage language);

// The enumeration's case name ("britishEnglish"), as diagnostics print it.
QString caseName(AppLanguage language);

// JSON form: the code as a string. Decoding an unknown code throws DecodeError.
Json toJson(AppLanguage language);
AppLanguage appLanguageFromJson(const Json& value, const char* key = "language");

} // namespace tarrow
