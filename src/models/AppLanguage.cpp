#include "models/AppLanguage.h"

#include "models/JsonReader.h"

#include <array>

namespace tarrow {

namespace {
constexpr std::array<AppLanguageInfo, 103> kLanguages{{
    {AppLanguage::autoDetect, "", u8"Auto-Detect"},
    {AppLanguage::english, "en", u8"English 🇺🇸"},
    {AppLanguage::britishEnglish, "en-gb", u8"British English 🇬🇧"},
    {AppLanguage::chineseTraditional, "zh-hant", u8"Chinese Traditional 🇹🇼"},
    {AppLanguage::chineseSimplified, "zh-hans", u8"Chinese Simplified 🇨🇳"},
    {AppLanguage::german, "de", u8"German 🇩🇪"},
    {AppLanguage::spanish, "es", u8"Spanish 🇪🇸"},
    {AppLanguage::russian, "ru", u8"Russian 🇷🇺"},
    {AppLanguage::korean, "ko", u8"Korean 🇰🇷"},
    {AppLanguage::french, "fr", u8"French 🇫🇷"},
    {AppLanguage::japanese, "ja", u8"Japanese 🇯🇵"},
    {AppLanguage::portuguese, "pt", u8"Portuguese 🇵🇹"},
    {AppLanguage::turkish, "tr", u8"Turkish 🇹🇷"},
    {AppLanguage::polish, "pl", u8"Polish 🇵🇱"},
    {AppLanguage::catalan, "ca", u8"Catalan 🏴"},
    {AppLanguage::dutch, "nl", u8"Dutch 🇳🇱"},
    {AppLanguage::arabic, "ar", u8"Arabic 🇸🇦"},
    {AppLanguage::swedish, "sv", u8"Swedish 🇸🇪"},
    {AppLanguage::italian, "it", u8"Italian 🇮🇹"},
    {AppLanguage::indonesian, "id", u8"Indonesian 🇮🇩"},
    {AppLanguage::hindi, "hi", u8"Hindi 🇮🇳"},
    {AppLanguage::finnish, "fi", u8"Finnish 🇫🇮"},
    {AppLanguage::vietnamese, "vi", u8"Vietnamese 🇻🇳"},
    {AppLanguage::hebrew, "he", u8"Hebrew 🇮🇱"},
    {AppLanguage::ukrainian, "uk", u8"Ukrainian 🇺🇦"},
    {AppLanguage::greek, "el", u8"Greek 🇬🇷"},
    {AppLanguage::malay, "ms", u8"Malay 🇲🇾"},
    {AppLanguage::czech, "cs", u8"Czech 🇨🇿"},
    {AppLanguage::romanian, "ro", u8"Romanian 🇷🇴"},
    {AppLanguage::danish, "da", u8"Danish 🇩🇰"},
    {AppLanguage::hungarian, "hu", u8"Hungarian 🇭🇺"},
    {AppLanguage::tamil, "ta", u8"Tamil 🇮🇳"},
    {AppLanguage::norwegian, "no", u8"Norwegian 🇳🇴"},
    {AppLanguage::thai, "th", u8"Thai 🇹🇭"},
    {AppLanguage::urdu, "ur", u8"Urdu 🇵🇰"},
    {AppLanguage::croatian, "hr", u8"Croatian 🇭🇷"},
    {AppLanguage::bulgarian, "bg", u8"Bulgarian 🇧🇬"},
    {AppLanguage::lithuanian, "lt", u8"Lithuanian 🇱🇹"},
    {AppLanguage::latin, "la", u8"Latin 🏛️"},
    {AppLanguage::maori, "mi", u8"Maori 🇳🇿"},
    {AppLanguage::malayalam, "ml", u8"Malayalam 🇮🇳"},
    {AppLanguage::welsh, "cy", u8"Welsh 🏴󠁧󠁢󠁷󠁬󠁳󠁿"},
    {AppLanguage::slovak, "sk", u8"Slovak 🇸🇰"},
    {AppLanguage::telugu, "te", u8"Telugu 🇮🇳"},
    {AppLanguage::persian, "fa", u8"Persian 🇮🇷"},
    {AppLanguage::latvian, "lv", u8"Latvian 🇱🇻"},
    {AppLanguage::bengali, "bn", u8"Bengali 🇧🇩"},
    {AppLanguage::serbian, "sr", u8"Serbian 🇷🇸"},
    {AppLanguage::azerbaijani, "az", u8"Azerbaijani 🇦🇿"},
    {AppLanguage::slovenian, "sl", u8"Slovenian 🇸🇮"},
    {AppLanguage::kannada, "kn", u8"Kannada 🇮🇳"},
    {AppLanguage::estonian, "et", u8"Estonian 🇪🇪"},
    {AppLanguage::macedonian, "mk", u8"Macedonian 🇲🇰"},
    {AppLanguage::breton, "br", u8"Breton 🏴"},
    {AppLanguage::basque, "eu", u8"Basque 🏴"},
    {AppLanguage::icelandic, "is", u8"Icelandic 🇮🇸"},
    {AppLanguage::armenian, "hy", u8"Armenian 🇦🇲"},
    {AppLanguage::nepali, "ne", u8"Nepali 🇳🇵"},
    {AppLanguage::mongolian, "mn", u8"Mongolian 🇲🇳"},
    {AppLanguage::bosnian, "bs", u8"Bosnian 🇧🇦"},
    {AppLanguage::kazakh, "kk", u8"Kazakh 🇰🇿"},
    {AppLanguage::albanian, "sq", u8"Albanian 🇦🇱"},
    {AppLanguage::swahili, "sw", u8"Swahili 🇹🇿"},
    {AppLanguage::galician, "gl", u8"Galician 🏴"},
    {AppLanguage::marathi, "mr", u8"Marathi 🇮🇳"},
    {AppLanguage::punjabi, "pa", u8"Punjabi 🇮🇳"},
    {AppLanguage::sinhala, "si", u8"Sinhala 🇱🇰"},
    {AppLanguage::khmer, "km", u8"Khmer 🇰🇭"},
    {AppLanguage::shona, "sn", u8"Shona 🇿🇼"},
    {AppLanguage::yoruba, "yo", u8"Yoruba 🇳🇬"},
    {AppLanguage::somali, "so", u8"Somali 🇸🇴"},
    {AppLanguage::afrikaans, "af", u8"Afrikaans 🇿🇦"},
    {AppLanguage::occitan, "oc", u8"Occitan 🏴"},
    {AppLanguage::georgian, "ka", u8"Georgian 🇬🇪"},
    {AppLanguage::belarusian, "be", u8"Belarusian 🇧🇾"},
    {AppLanguage::tajik, "tg", u8"Tajik 🇹🇯"},
    {AppLanguage::sindhi, "sd", u8"Sindhi 🇵🇰"},
    {AppLanguage::gujarati, "gu", u8"Gujarati 🇮🇳"},
    {AppLanguage::amharic, "am", u8"Amharic 🇪🇹"},
    {AppLanguage::yiddish, "yi", u8"Yiddish 🕎"},
    {AppLanguage::lao, "lo", u8"Lao 🇱🇦"},
    {AppLanguage::uzbek, "uz", u8"Uzbek 🇺🇿"},
    {AppLanguage::faroese, "fo", u8"Faroese 🇫🇴"},
    {AppLanguage::haitianCreole, "ht", u8"Haitian Creole 🇭🇹"},
    {AppLanguage::pashto, "ps", u8"Pashto 🇦🇫"},
    {AppLanguage::turkmen, "tk", u8"Turkmen 🇹🇲"},
    {AppLanguage::nynorsk, "nn", u8"Nynorsk 🇳🇴"},
    {AppLanguage::maltese, "mt", u8"Maltese 🇲🇹"},
    {AppLanguage::sanskrit, "sa", u8"Sanskrit 🕉️"},
    {AppLanguage::luxembourgish, "lb", u8"Luxembourgish 🇱🇺"},
    {AppLanguage::myanmar, "my", u8"Myanmar 🇲🇲"},
    {AppLanguage::tibetan, "bo", u8"Tibetan 🏔️"},
    {AppLanguage::tagalog, "tl", u8"Tagalog 🇵🇭"},
    {AppLanguage::malagasy, "mg", u8"Malagasy 🇲🇬"},
    {AppLanguage::assamese, "as", u8"Assamese 🇮🇳"},
    {AppLanguage::tatar, "tt", u8"Tatar 🇷🇺"},
    {AppLanguage::hawaiian, "haw", u8"Hawaiian 🌺"},
    {AppLanguage::lingala, "ln", u8"Lingala 🇨🇩"},
    {AppLanguage::hausa, "ha", u8"Hausa 🇳🇬"},
    {AppLanguage::bashkir, "ba", u8"Bashkir 🇷🇺"},
    {AppLanguage::javanese, "jw", u8"Javanese 🇮🇩"},
    {AppLanguage::sundanese, "su", u8"Sundanese 🇮🇩"},
    {AppLanguage::cantonese, "yue", u8"Cantonese 🇭🇰"}
}};
} // namespace

std::span<const AppLanguageInfo> allAppLanguages() { return kLanguages; }

QString languageCode(AppLanguage language)
{
    return QString::fromLatin1(kLanguages[std::size_t(language)].code);
}

QString displayName(AppLanguage language)
{
    const char8_t* name = kLanguages[std::size_t(language)].displayName;
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

std::optional<AppLanguage> appLanguageFromCode(const QString& code)
{
    for (const auto& info : kLanguages)
        if (code == QLatin1String(info.code)) return info.language;
    return std::nullopt;
}

QString requestCode(AppLanguage language)
{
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

Json toJson(AppLanguage language) { return Json(std::string(kLanguages[std::size_t(language)].code)); }

AppLanguage appLanguageFromJson(const Json& value, const char* key)
{
    const QString code = JsonReader::read<QString>(value, key);
    if (auto lang = appLanguageFromCode(code)) return *lang;
    throw DecodeError(QStringLiteral("\"%1\" is not a language code").arg(code));
}

} // namespace tarrow
