#pragma once

// One whole dictation road on the sim platform against the stand-in: sim keyboard and key monitor,
// sim microphone playing a speech fixture, the real recorder, capture front end, recording control,
// recogniser clients, styler, assistant, result stage, paste coordinator on a sim pasteboard with a
// focused field that takes Ctrl+V, the transcript store, the interaction log and recording analytics.
#include "MiddlewareFixture.h"
#include "SpeechStandin.h"
#include "account/InteractionLogger.h"
#include "audio/recording/AudioCaptureManager.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineServices.h"
#include "pipeline/RecordingManager.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptionPipeline.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/input/sim/SimKeyboardLayout.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/PersonalizationPreferences.h"

#include <QDir>

namespace tarrow::test {

// The text field of the application in front: a Ctrl+V puts the pasteboard's text at its end.
class FocusedField final : public KeySynthesizer
{
public:
    explicit FocusedField(SimPasteboard& board) : m_board(board) {}
    bool postKey(quint16, bool down, quint64 flags) override
    {
        if (down && (flags & ModifierFlag::Control)) text += m_board.string().value_or(QString());
        return true;
    }
    bool postKeyStroke(quint16 keyCode, quint64 flags) override
    {
        return postKey(keyCode, true, flags) && postKey(keyCode, false, flags);
    }
    bool postMouseButton(QPointF, bool) override { return true; }
    bool warpPointer(QPointF) override { return true; }
    std::optional<QPointF> pointerPosition() const override { return QPointF(); }

    QString text;

private:
    SimPasteboard& m_board;
};

class DictationTest : public MiddlewareTest
{
protected:
    static constexpr quint16 Fn = VirtualKey::Function, RCmd = VirtualKey::RightCommand,
                             ROpt = VirtualKey::RightOption, Esc = VirtualKey::Escape;

    void SetUp() override;
    void TearDown() override;

    // The styler answers with the text itself (the stand-in's own answer echoes the hint block).
    void scriptStyler();
    // Plays the speech fixture into the microphone for ms of virtual time.
    void speak(qint64 ms);
    // Presses a key; a press that starts a dictation waits (real time) until the capture runs.
    void press(quint16 key);
    // Holds the dictation key while speaking.
    void hold(quint16 key, qint64 ms);
    // Until the dictation has ended and the pasteboard is the user's again.
    bool settle();
    QStringList toastTitles() const;
    std::optional<ToastRequest> toastTitled(const QString& title) const;
    int predictions() { return int(speech->status()["predictions"].size()); }
    std::vector<TranscriptItem> saved() const { return saver->transcripts(); }

    static QString recordingsDirOf(const QString& root) { return root + QStringLiteral("/Recordings"); }

    // The services are the program's own offline backend rather than a configured one; set before
    // SetUp.
    bool embeddedBackend = false;
    std::unique_ptr<SpeechStandin> speech;
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    AudioDeviceID mic = 0;
    std::optional<IdentifiableAudioDevice> input = IdentifiableAudioDevice::defaultInput();
    std::unique_ptr<OpusRecorder2> recorder;
    std::unique_ptr<AudioLevelMonitor> meter;
    std::unique_ptr<AudioCaptureManager> capture;
    std::unique_ptr<RecordingManager> recording;

    SimPasteboard board;
    FocusedField field{board};
    SimKeyboardLayout keyboard;
    std::unique_ptr<KeyboardLayoutDetector> layout;
    std::unique_ptr<PasteCoordinator> paste;
    std::unique_ptr<PersonalizationPreferences> personalization;
    std::unique_ptr<LanguageConversionManager> languages;
    std::unique_ptr<InteractionLogger> interactionLogger;
    std::unique_ptr<LocalTranscriptSaver> saver;
    std::vector<GlossaryItem> glossary; // the personal dictionary the result stage reads
    std::unique_ptr<ResultManager> result;
    std::unique_ptr<PipelineServices> services;
    std::unique_ptr<TranscriptionPipeline> pipeline;

    TranscriptionState flags;
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
    QList<Hotkey> hotkeys = {{{Fn}, Hotkey::Kind::dictation, true},
                             {{ROpt}, Hotkey::Kind::handsFreeToggle, true},
                             {{RCmd}, Hotkey::Kind::commandMode, true}};

    QStringList statuses;
    std::vector<ToastRequest> shown;
    std::optional<QString> activeInput; // the microphone's name the first start shows; none by default
    QStringList sounds;
    int dictationsCounted = 0;
    int capturesStarted = 0;
    int capturesFailed = 0;
    int toastsAtCaptureStart = -1; // how many toasts had shown when the last capture started
};

} // namespace tarrow::test
