#pragma once

#include "models/AppLanguage.h"
#include "models/HotkeyData.h"
#include "platform/foundation/Json.h"

#include <QString>
#include <vector>

namespace tarrow {

// The application settings: the content of preferences.json. Field defaults are those of a new
// record; a file that lacks a key gets the "missing" default (see fromJson).
struct Preferences
{
    bool velkVideoFinished = true;
    bool dorranVideoFinished = true;
    bool tutorialCompleted = false;
    bool finalStepOfOnboardingCompleted = false;
    bool hasCompletedOnboarding = false;
    bool launchAtLogin = true;
    bool ocrEnabled = false;
    QString selectedHotkey = QStringLiteral("Fn");
    HotkeyData hotkeyData = defaultFnHotkey();
    std::vector<HotkeyData> hotkeyDataArray{defaultFnHotkey()};
    QString selectedMicrophoneUID;
    bool audioRecordingSounds = true;
    bool hideBar = false;
    AppLanguage appLanguage = AppLanguage::english;
    std::vector<AppLanguage> selectedLanguages;
    bool isAutoDetectLanguage = false;
    bool cursorFileReference = true;
    bool cursorAutomaticEnter = false;
    bool referralEmailSignatureEnabled = false;
    bool messagesLowercase = false;
    bool personalizationEnabled = true;
    bool autoMuteAudio = false;
    // Streamed recognition while the user speaks. Its default is set once at start (off with a
    // hosted backend, on with the offline one, which can recognise a long dictation in time only
    // while it is spoken); a value in the file is the user's own choice and wins.
    bool fastTranscriptionEnabled = fastTranscriptionDefault();
    bool muteNotifications = false;
    bool creatorMode = false;
    QString customToastText;
    QString selectedUseCase;
    QString selectedSource;
    bool privacyMode = true;
    bool contextAwareness = true;
    std::vector<HotkeyData> commandModeHotkeyDataArray;
    std::vector<HotkeyData> handsFreeModeHotkeyDataArray;

    // Every key optional; a present key of the wrong type, an unknown language code or a rejected
    // hotkey throws DecodeError (the whole record fails).
    static Preferences fromJson(const Json& object);
    // The switch's default (see fastTranscriptionEnabled); set before any settings are read.
    static bool fastTranscriptionDefault();
    static void setFastTranscriptionDefault(bool on);
    // All 32 keys, always, in the file's key order.
    Json toJson() const;

    bool operator==(const Preferences&) const = default;
};

} // namespace tarrow
