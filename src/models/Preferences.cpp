/*
 * Reads and writes the preferences record. fromJson treats every key as optional, handling absent
 * and null alike, and fills each field with its own default; a present value of the wrong type
 * still throws. toJson writes every key back. A process-wide flag supplies the default for
 * fastTranscriptionEnabled, so it must be set before decoding any record that lacks that key.
 */
#include "models/Preferences.h"

#include "models/JsonReader.h"

#include <atomic>

namespace tarrow {

namespace {

// Called only for a present, non-null value, so a null never reaches the array check.
std::vector<AppLanguage> languagesFromJson(const Json& v)
{
    if (!v.is_array()) throw DecodeError(QStringLiteral("\"selectedLanguages\" is not an array"));
    std::vector<AppLanguage> out;
    for (const auto& e : v)
        out.push_back(appLanguageFromJson(e, "selectedLanguages"));
    return out;
}

// Mirrors JsonReader::optional for nested records: absent or null gives nullptr, so the caller
// falls back to a default instead of decoding.
const Json* present(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

namespace {
// Atomic, so it can be set and read from different threads without a data race.
std::atomic<bool> g_fastTranscriptionDefault{false};
} // namespace

bool Preferences::fastTranscriptionDefault()
{
    return g_fastTranscriptionDefault.load();
}

void Preferences::setFastTranscriptionDefault(bool on)
{
    g_fastTranscriptionDefault = on;
}

Preferences Preferences::fromJson(const Json& object)
{
    JsonReader r(object);
    Preferences p;
    // Keys in file order; the first failure fails the record.
    p.hasCompletedOnboarding = r.optional<bool>("hasCompletedOnboarding").value_or(false);
    p.velkVideoFinished = r.optional<bool>("velkVideoFinished").value_or(false);
    p.dorranVideoFinished = r.optional<bool>("dorranVideoFinished").value_or(false);
    p.tutorialCompleted = r.optional<bool>("tutorialCompleted").value_or(false);
    // Defaults to true, as do audioRecordingSounds, cursorFileReference, personalizationEnabled,
    // privacyMode and contextAwareness.
    p.launchAtLogin = r.optional<bool>("launchAtLogin").value_or(true);
    p.ocrEnabled = r.optional<bool>("ocrEnabled").value_or(false);
    p.selectedHotkey = r.optional<QString>("selectedHotkey").value_or(QStringLiteral("Fn"));
    const Json* hk = present(object, "hotkeyData");
    // The default is a copy of the shared Fn record.
    p.hotkeyData = hk ? HotkeyData::fromJson(*hk) : defaultFnHotkey();
    const Json* hkList = present(object, "hotkeyDataArray");
    // Depends on hotkeyData being decoded first: a file without the list gets a one-element list
    // holding that shortcut.
    p.hotkeyDataArray = hkList ? hotkeyListFromJson(*hkList, "hotkeyDataArray") : std::vector{p.hotkeyData};
    p.selectedMicrophoneUID = r.optional<QString>("selectedMicrophoneUID").value_or(QString());
    p.audioRecordingSounds = r.optional<bool>("audioRecordingSounds").value_or(true);
    p.hideBar = r.optional<bool>("hideBar").value_or(false);
    p.finalStepOfOnboardingCompleted = r.optional<bool>("finalStepOfOnboardingCompleted").value_or(false);
    const Json* lang = present(object, "appLanguage");
    // A missing or null language means English.
    p.appLanguage = lang ? appLanguageFromJson(*lang, "appLanguage") : AppLanguage::english;
    const Json* langs = present(object, "selectedLanguages");
    p.selectedLanguages = langs ? languagesFromJson(*langs) : std::vector<AppLanguage>{};
    p.isAutoDetectLanguage = r.optional<bool>("isAutoDetectLanguage").value_or(false);
    p.cursorFileReference = r.optional<bool>("cursorFileReference").value_or(true);
    p.cursorAutomaticEnter = r.optional<bool>("cursorAutomaticEnter").value_or(false);
    p.referralEmailSignatureEnabled = r.optional<bool>("referralEmailSignatureEnabled").value_or(false);
    p.messagesLowercase = r.optional<bool>("messagesLowercase").value_or(false);
    p.personalizationEnabled = r.optional<bool>("personalizationEnabled").value_or(true);
    p.selectedUseCase = r.optional<QString>("selectedUseCase").value_or(QString());
    p.selectedSource = r.optional<QString>("selectedSource").value_or(QString());
    p.privacyMode = r.optional<bool>("privacyMode").value_or(true);
    const Json* cmd = present(object, "commandModeHotkeyDataArray");
    p.commandModeHotkeyDataArray =
        cmd ? hotkeyListFromJson(*cmd, "commandModeHotkeyDataArray") : std::vector<HotkeyData>{};
    const Json* hf = present(object, "handsFreeModeHotkeyDataArray");
    p.handsFreeModeHotkeyDataArray =
        hf ? hotkeyListFromJson(*hf, "handsFreeModeHotkeyDataArray") : std::vector<HotkeyData>{};
    p.autoMuteAudio = r.optional<bool>("autoMuteAudio").value_or(false);
    p.fastTranscriptionEnabled =
        r.optional<bool>("fastTranscriptionEnabled").value_or(fastTranscriptionDefault());
    p.muteNotifications = r.optional<bool>("muteNotifications").value_or(false);
    p.contextAwareness = r.optional<bool>("contextAwareness").value_or(true);
    p.creatorMode = r.optional<bool>("creatorMode").value_or(false);
    p.customToastText = r.optional<QString>("customToastText").value_or(QString());
    return p;
}

Json Preferences::toJson() const
{
    Json languages = Json::array();
    // Qualified so that the free function for AppLanguage is called; unqualified, the member
    // Preferences::toJson would hide it.
    for (auto l : selectedLanguages)
        languages.push_back(tarrow::toJson(l));
    Json j = Json::object();
    j["hasCompletedOnboarding"] = hasCompletedOnboarding;
    j["velkVideoFinished"] = velkVideoFinished;
    j["dorranVideoFinished"] = dorranVideoFinished;
    j["tutorialCompleted"] = tutorialCompleted;
    j["launchAtLogin"] = launchAtLogin;
    j["ocrEnabled"] = ocrEnabled;
    j["selectedHotkey"] = selectedHotkey;
    j["hotkeyData"] = hotkeyData.toJson();
    // The list is written separately from hotkeyData, so reading it back never falls into the
    // one-element default.
    j["hotkeyDataArray"] = hotkeyListToJson(hotkeyDataArray);
    j["selectedMicrophoneUID"] = selectedMicrophoneUID;
    j["audioRecordingSounds"] = audioRecordingSounds;
    j["hideBar"] = hideBar;
    j["finalStepOfOnboardingCompleted"] = finalStepOfOnboardingCompleted;
    j["appLanguage"] = tarrow::toJson(appLanguage);
    j["selectedLanguages"] = languages;
    j["isAutoDetectLanguage"] = isAutoDetectLanguage;
    j["cursorFileReference"] = cursorFileReference;
    j["cursorAutomaticEnter"] = cursorAutomaticEnter;
    j["referralEmailSignatureEnabled"] = referralEmailSignatureEnabled;
    j["messagesLowercase"] = messagesLowercase;
    j["personalizationEnabled"] = personalizationEnabled;
    j["selectedUseCase"] = selectedUseCase;
    j["selectedSource"] = selectedSource;
    j["privacyMode"] = privacyMode;
    j["commandModeHotkeyDataArray"] = hotkeyListToJson(commandModeHotkeyDataArray);
    j["handsFreeModeHotkeyDataArray"] = hotkeyListToJson(handsFreeModeHotkeyDataArray);
    j["autoMuteAudio"] = autoMuteAudio;
    j["fastTranscriptionEnabled"] = fastTranscriptionEnabled;
    j["muteNotifications"] = muteNotifications;
    j["contextAwareness"] = contextAwareness;
    j["creatorMode"] = creatorMode;
    // Every field is written, so a saved file always carries all keys and no default applies on
    // reload.
    j["customToastText"] = customToastText;
    return j;
}

} // namespace tarrow
