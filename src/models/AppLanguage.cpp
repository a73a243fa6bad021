/*
 * Holds one static table mapping each AppLanguage to its code, display name and case name, and
 * derives every conversion from it. Lookups from a language index the table by the enum's numeric
 * value; lookups from text scan it in order. The code is the only form stored or sent: toJson
 * writes it, appLanguageFromJson reads it back, and requestCode narrows it for recognition
 * requests. A round trip such as britishEnglish to "en-gb" and back holds only while table and
 * enum list the languages in the same order.
 */
#include "models/AppLanguage.h"

#include "models/JsonReader.h"

#include <array>

namespace tarrow {

namespace {
// Row i must describe the enumerator with value i, because the functions below index this array by
// std::size_t(language) without checking its language field; a reordered or missing row would
// return another language's data. Codes must stay unique, since appLanguageFromCode returns the
// first match.
constexpr std::array<AppLanguageInfo, 103> kLanguages{
    {{AppLanguage::autoDetect, "", u8"Auto-Detect", "autoDetect"},
     {AppLanguage::english, "en", u8"English 🇺🇸", "english"},
     {AppLanguage::britishEnglish, "en-gb", u8"British English 🇬🇧", "britishEnglish"},
     {AppLanguage::chineseTraditional, "zh-hant", u8"Chinese Traditional 🇹🇼", "chineseTraditional"},
     {AppLanguage::chineseSimplified, "zh-hans", u8"Chinese Simplified 🇨🇳", "chineseSimplified"},
     {AppLanguage::german, "de", u8"German 🇩🇪", "german"},
     {AppLanguage::spanish, "es", u8"Spanish 🇪🇸", "spanish"},
     {AppLanguage::russian, "ru", u8"Russian 🇷🇺", "russian"},
     {AppLanguage::korean, "ko", u8"Korean 🇰🇷", "korean"},
     {AppLanguage::french, "fr", u8"French 🇫🇷", "french"},
     {AppLanguage::japanese, "ja", u8"Japanese 🇯🇵", "japanese"},
     {AppLanguage::portuguese, "pt", u8"Portuguese 🇵🇹", "portuguese"},
     {AppLanguage::turkish, "tr", u8"Turkish 🇹🇷", "turkish"},
     {AppLanguage::polish, "pl", u8"Polish 🇵🇱", "polish"},
     {AppLanguage::catalan, "ca", u8"Catalan 🏴", "catalan"},
     {AppLanguage::dutch, "nl", u8"Dutch 🇳🇱", "dutch"},
     {AppLanguage::arabic, "ar", u8"Arabic 🇸🇦", "arabic"},
     {AppLanguage::swedish, "sv", u8"Swedish 🇸🇪", "swedish"},
     {AppLanguage::italian, "it", u8"Italian 🇮🇹", "italian"},
     {AppLanguage::indonesian, "id", u8"Indonesian 🇮🇩", "indonesian"},
     {AppLanguage::hindi, "hi", u8"Hindi 🇮🇳", "hindi"},
     {AppLanguage::finnish, "fi", u8"Finnish 🇫🇮", "finnish"},
     {AppLanguage::vietnamese, "vi", u8"Vietnamese 🇻🇳", "vietnamese"},
     {AppLanguage::hebrew, "he", u8"Hebrew 🇮🇱", "hebrew"},
     {AppLanguage::ukrainian, "uk", u8"Ukrainian 🇺🇦", "ukrainian"},
     {AppLanguage::greek, "el", u8"Greek 🇬🇷", "greek"},
     {AppLanguage::malay, "ms", u8"Malay 🇲🇾", "malay"},
     {AppLanguage::czech, "cs", u8"Czech 🇨🇿", "czech"},
     {AppLanguage::romanian, "ro", u8"Romanian 🇷🇴", "romanian"},
     {AppLanguage::danish, "da", u8"Danish 🇩🇰", "danish"},
     {AppLanguage::hungarian, "hu", u8"Hungarian 🇭🇺", "hungarian"},
     {AppLanguage::tamil, "ta", u8"Tamil 🇮🇳", "tamil"},
     {AppLanguage::norwegian, "no", u8"Norwegian 🇳🇴", "norwegian"},
     {AppLanguage::thai, "th", u8"Thai 🇹🇭", "thai"},
     {AppLanguage::urdu, "ur", u8"Urdu 🇵🇰", "urdu"},
     {AppLanguage::croatian, "hr", u8"Croatian 🇭🇷", "croatian"},
     {AppLanguage::bulgarian, "bg", u8"Bulgarian 🇧🇬", "bulgarian"},
     {AppLanguage::lithuanian, "lt", u8"Lithuanian 🇱🇹", "lithuanian"},
     {AppLanguage::latin, "la", u8"Latin 🏛️", "latin"},
     {AppLanguage::maori, "mi", u8"Maori 🇳🇿", "maori"},
     {AppLanguage::malayalam, "ml", u8"Malayalam 🇮🇳", "malayalam"},
     {AppLanguage::welsh, "cy", u8"Welsh 🏴󠁧󠁢󠁷󠁬󠁳󠁿", "welsh"},
     {AppLanguage::slovak, "sk", u8"Slovak 🇸🇰", "slovak"},
     {AppLanguage::telugu, "te", u8"Telugu 🇮🇳", "telugu"},
     {AppLanguage::persian, "fa", u8"Persian 🇮🇷", "persian"},
     {AppLanguage::latvian, "lv", u8"Latvian 🇱🇻", "latvian"},
     {AppLanguage::bengali, "bn", u8"Bengali 🇧🇩", "bengali"},
     {AppLanguage::serbian, "sr", u8"Serbian 🇷🇸", "serbian"},
     {AppLanguage::azerbaijani, "az", u8"Azerbaijani 🇦🇿", "azerbaijani"},
     {AppLanguage::slovenian, "sl", u8"Slovenian 🇸🇮", "slovenian"},
     {AppLanguage::kannada, "kn", u8"Kannada 🇮🇳", "kannada"},
     {AppLanguage::estonian, "et", u8"Estonian 🇪🇪", "estonian"},
     {AppLanguage::macedonian, "mk", u8"Macedonian 🇲🇰", "macedonian"},
     {AppLanguage::breton, "br", u8"Breton 🏴", "breton"},
     {AppLanguage::basque, "eu", u8"Basque 🏴", "basque"},
     {AppLanguage::icelandic, "is", u8"Icelandic 🇮🇸", "icelandic"},
     {AppLanguage::armenian, "hy", u8"Armenian 🇦🇲", "armenian"},
     {AppLanguage::nepali, "ne", u8"Nepali 🇳🇵", "nepali"},
     {AppLanguage::mongolian, "mn", u8"Mongolian 🇲🇳", "mongolian"},
     {AppLanguage::bosnian, "bs", u8"Bosnian 🇧🇦", "bosnian"},
     {AppLanguage::kazakh, "kk", u8"Kazakh 🇰🇿", "kazakh"},
     {AppLanguage::albanian, "sq", u8"Albanian 🇦🇱", "albanian"},
     {AppLanguage::swahili, "sw", u8"Swahili 🇹🇿", "swahili"},
     {AppLanguage::galician, "gl", u8"Galician 🏴", "galician"},
     {AppLanguage::marathi, "mr", u8"Marathi 🇮🇳", "marathi"},
     {AppLanguage::punjabi, "pa", u8"Punjabi 🇮🇳", "punjabi"},
     {AppLanguage::sinhala, "si", u8"Sinhala 🇱🇰", "sinhala"},
     {AppLanguage::khmer, "km", u8"Khmer 🇰🇭", "khmer"},
     {AppLanguage::shona, "sn", u8"Shona 🇿🇼", "shona"},
     {AppLanguage::yoruba, "yo", u8"Yoruba 🇳🇬", "yoruba"},
     {AppLanguage::somali, "so", u8"Somali 🇸🇴", "somali"},
     {AppLanguage::afrikaans, "af", u8"Afrikaans 🇿🇦", "afrikaans"},
     {AppLanguage::occitan, "oc", u8"Occitan 🏴", "occitan"},
     {AppLanguage::georgian, "ka", u8"Georgian 🇬🇪", "georgian"},
     {AppLanguage::belarusian, "be", u8"Belarusian 🇧🇾", "belarusian"},
     {AppLanguage::tajik, "tg", u8"Tajik 🇹🇯", "tajik"},
     {AppLanguage::sindhi, "sd", u8"Sindhi 🇵🇰", "sindhi"},
     {AppLanguage::gujarati, "gu", u8"Gujarati 🇮🇳", "gujarati"},
     {AppLanguage::amharic, "am", u8"Amharic 🇪🇹", "amharic"},
     {AppLanguage::yiddish, "yi", u8"Yiddish 🕎", "yiddish"},
     {AppLanguage::lao, "lo", u8"Lao 🇱🇦", "lao"},
     {AppLanguage::uzbek, "uz", u8"Uzbek 🇺🇿", "uzbek"},
     {AppLanguage::faroese, "fo", u8"Faroese 🇫🇴", "faroese"},
     {AppLanguage::haitianCreole, "ht", u8"Haitian Creole 🇭🇹", "haitianCreole"},
     {AppLanguage::pashto, "ps", u8"Pashto 🇦🇫", "pashto"},
     {AppLanguage::turkmen, "tk", u8"Turkmen 🇹🇲", "turkmen"},
     {AppLanguage::nynorsk, "nn", u8"Nynorsk 🇳🇴", "nynorsk"},
     {AppLanguage::maltese, "mt", u8"Maltese 🇲🇹", "maltese"},
     {AppLanguage::sanskrit, "sa", u8"Sanskrit 🕉️", "sanskrit"},
     {AppLanguage::luxembourgish, "lb", u8"Luxembourgish 🇱🇺", "luxembourgish"},
     {AppLanguage::myanmar, "my", u8"Myanmar 🇲🇲", "myanmar"},
     {AppLanguage::tibetan, "bo", u8"Tibetan 🏔️", "tibetan"},
     {AppLanguage::tagalog, "tl", u8"Tagalog 🇵🇭", "tagalog"},
     {AppLanguage::malagasy, "mg", u8"Malagasy 🇲🇬", "malagasy"},
     {AppLanguage::assamese, "as", u8"Assamese 🇮🇳", "assamese"},
     {AppLanguage::tatar, "tt", u8"Tatar 🇷🇺", "tatar"},
     {AppLanguage::hawaiian, "haw", u8"Hawaiian 🌺", "hawaiian"},
     {AppLanguage::lingala, "ln", u8"Lingala 🇨🇩", "lingala"},
     {AppLanguage::hausa, "ha", u8"Hausa 🇳🇬", "hausa"},
     {AppLanguage::bashkir, "ba", u8"Bashkir 🇷🇺", "bashkir"},
     {AppLanguage::javanese, "jw", u8"Javanese 🇮🇩", "javanese"},
     {AppLanguage::sundanese, "su", u8"Sundanese 🇮🇩", "sundanese"},
     {AppLanguage::cantonese, "yue", u8"Cantonese 🇭🇰", "cantonese"}}};
} // namespace

std::span<const AppLanguageInfo> allAppLanguages()
{
    // A view of the static table in enum order, autoDetect first, valid for the whole program.
    return kLanguages;
}

QString languageCode(AppLanguage language)
{
    // Codes are ASCII, so Latin-1 decoding is exact; autoDetect gives the empty text.
    return QString::fromLatin1(kLanguages[std::size_t(language)].code);
}

QString displayName(AppLanguage language)
{
    const char8_t* name = kLanguages[std::size_t(language)].displayName;
    // The name is UTF-8 held as char8_t; the cast only changes the pointer type so
    // QString::fromUtf8 accepts it, keeping the emoji intact.
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

std::optional<AppLanguage> appLanguageFromCode(const QString& code)
{
    // Linear scan in table order: "en-gb" stops at the third row and gives britishEnglish, while
    // "EN-GB" or "en_gb" match no row and give nullopt.
    for (const auto& info : kLanguages)
        if (code == QLatin1String(info.code)) return info.language;
    return std::nullopt;
}

QString requestCode(AppLanguage language)
{
    // English variants and Chinese scripts share one request code: britishEnglish gives "en" where
    // languageCode gives "en-gb". Every other language, autoDetect included, passes its own code
    // through.
    switch (language) {
    case AppLanguage::english:
    case AppLanguage::britishEnglish:
        return QStringLiteral("en");
    case AppLanguage::chineseTraditional:
    case AppLanguage::chineseSimplified:
        return QStringLiteral("zh");
    default:
        return languageCode(language);
    }
}

QString caseName(AppLanguage language)
{
    // Reads the table's caseName column, whose spelling is kept in step with the enumerator by
    // hand, not derived from the enum.
    return QString::fromLatin1(kLanguages[std::size_t(language)].caseName);
}

Json toJson(AppLanguage language)
{
    // Writes the code only: chineseSimplified becomes "zh-hans" and autoDetect an empty string.
    return Json(std::string(kLanguages[std::size_t(language)].code));
}

AppLanguage appLanguageFromJson(const Json& value, const char* key)
{
    // Reader failures propagate; a readable text that is no listed code throws DecodeError naming
    // it, so "en-US" fails instead of falling back to english.
    const QString code = JsonReader::read<QString>(value, key);
    if (auto lang = appLanguageFromCode(code)) return *lang;
    throw DecodeError(QStringLiteral("\"%1\" is not a language code").arg(code));
}

} // namespace tarrow
