#pragma once

#include "models/HotkeyData.h"
#include "platform/input/KeyEvent.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <optional>
#include <vector>

namespace tarrow {

class HotkeyRecorderHub;

// Records the next key combination the user holds: one to three modifier keys (the first one
// pressed is the main key), any ordinary keys; releasing the first key ends it after 0.1 s, when a
// combination already in use is refused. Rule breaks show an error toast and end the recording
// 0.5 s later. A finished recording posts "HotkeyDidChange". Escape before any other key cancels:
// the recording stops with nothing written and nothing posted. Main thread only; times from the
// hub's Clock.
class HotkeyRecorderModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentDisplay READ currentDisplay NOTIFY currentDisplayChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString hotkeyType READ hotkeyType WRITE setHotkeyType NOTIFY hotkeyTypeChanged)
    Q_PROPERTY(QVariantList existingHotkeys READ existingHotkeysVariant WRITE setExistingHotkeysVariant NOTIFY
                   existingHotkeysChanged)
    Q_PROPERTY(HotkeyRecorderHub* hub READ hub WRITE setHub NOTIFY hubChanged)

public:
    static constexpr qint64 kDuplicateCheckMs = 100;
    static constexpr qint64 kStopAfterErrorMs = 500;

    explicit HotkeyRecorderModel(QObject* parent = nullptr);
    HotkeyRecorderModel(HotkeyRecorderHub* hub, QObject* parent = nullptr);
    ~HotkeyRecorderModel() override;

    QString currentDisplay() const { return m_currentDisplay; }
    bool isRecording() const { return m_isRecording; }
    QString hotkeyType() const { return m_hotkeyType; }
    void setHotkeyType(const QString& type);
    const std::vector<HotkeyData>& existingHotkeys() const { return m_existing; }
    void setExistingHotkeys(std::vector<HotkeyData> hotkeys);
    QVariantList existingHotkeysVariant() const;
    void setExistingHotkeysVariant(const QVariantList& hotkeys);
    HotkeyRecorderHub* hub() const { return m_hub; }
    void setHub(HotkeyRecorderHub* hub);
    std::optional<HotkeyData> recordedHotkey() const { return m_recorded; }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    // Stops without a result: the binding keeps what it held and nothing is announced.
    Q_INVOKABLE void cancelRecording();
    // The display text of a hotkey held in a QVariant ("" when it holds none).
    Q_INVOKABLE static QString displayText(const QVariant& hotkey);

    // One key event from the shared tap.
    void handleKeyEvent(const KeyEvent& event);

Q_SIGNALS:
    void currentDisplayChanged();
    void isRecordingChanged();
    void hotkeyTypeChanged();
    void existingHotkeysChanged();
    void hubChanged();
    // The combination built so far (a HotkeyData in the QVariant): the view writes its binding.
    void hotkeyUpdated(const QVariant& hotkey);
    // A combination was refused.
    void invalidCombination();
    // The recording was cancelled (Escape) before any key was recorded.
    void recordingCancelled();

private:
    bool takeModifierChange(const KeyEvent& event);
    void handleFlagsChanged(quint16 key, bool down);
    void handleKeyDown(quint16 key);
    void handleKeyUp(quint16 key);
    void addModifier(quint16 key);
    void buildRecordedHotkey();
    void updateDisplay();
    void scheduleDuplicateCheck();
    void checkDuplicate();
    bool isDuplicate(const HotkeyData& candidate) const;
    void showBindingError(const QString& title, const QString& message);
    void setRecording(bool recording);
    void setDisplay(const QString& text);

    QPointer<HotkeyRecorderHub> m_hub;
    QString m_currentDisplay;
    bool m_isRecording = false;
    QString m_hotkeyType;
    std::vector<HotkeyData> m_existing;
    QList<quint16> m_activeModifiers;       // in press order
    QList<quint16> m_activeNonModifierKeys; // in press order
    QSet<quint16> m_heldModifiers;          // modifier keys down now, as this recording saw them
    std::optional<quint16> m_firstKeyPressed;
    std::optional<HotkeyData> m_recorded;
    quint64 m_generation = 0; // delayed checks and stops of an earlier recording do nothing
};

} // namespace tarrow

Q_DECLARE_METATYPE(tarrow::HotkeyData)
