#pragma once

#include "audio/recording/AudioLevelSource.h"
#include "pipeline/TranscriptionStatus.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class KeyMonitor;
class RecordingControls;
class ScreenService;
class TranscriptionPipeline;
class Workspace;

// Behind the recording notch: ties the dictation hotkey to the pipeline and gives the notch view
// what it draws. Its creation installs the key monitor's press, release and cancel handlers
// (replacing any before); `status` mirrors the pipeline's, the current value first. Main thread.
class NotchViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(Status status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(Mode mode READ modeValue NOTIFY modeChanged)
    Q_PROPERTY(QList<qreal> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
    Q_PROPERTY(double mainScreenWidth READ mainScreenWidth NOTIFY mainScreenWidthChanged)
    Q_PROPERTY(QImage appLogo READ appLogo NOTIFY appLogoChanged)
    Q_PROPERTY(bool hasAppLogo READ hasAppLogo NOTIFY appLogoChanged)

public:
    // The pipeline's status and mode for the view, in the order of their C++ kinds.
    enum Status { Error, Idle, Initializing, Recording, Transcribing, Completed };
    Q_ENUM(Status)
    enum Mode { Normal, HandsFree, Copilot };
    Q_ENUM(Mode)

    // Used when no main screen is known.
    static constexpr double kFallbackScreenWidth = 1512;
    static constexpr int kLevelCount = 8;

    struct Dependencies
    {
        KeyMonitor& keyMonitor;
        TranscriptionPipeline& pipeline;
        RecordingControls& recording;
        ScreenService& screens;
        Workspace& workspace;
    };

    explicit NotchViewModel(Dependencies deps, QObject* parent = nullptr);

    const TranscriptionStatus& status() const { return m_status; }
    Status statusValue() const { return Status(int(m_status.kind())); }
    Mode modeValue() const;
    QList<qreal> audioLevels() const { return m_audioLevels; }
    double mainScreenWidth() const;
    QImage appLogo() const { return m_appLogo; }
    bool hasAppLogo() const { return !m_appLogo.isNull(); }

    // Follows the capture's level bars; the view reads the first five. Null stops following.
    void setAudioLevelSource(AudioLevelSource* source);
    // The frontmost application's icon, fetched afresh each time the notch content comes on screen.
    Q_INVOKABLE void refreshAppLogo();

    // The three hotkey handlers, as installed on the key monitor.
    void handlePress();
    void handleRelease();
    void handleCancel();

Q_SIGNALS:
    void statusChanged();
    void modeChanged();
    void audioLevelsChanged();
    void mainScreenWidthChanged();
    void appLogoChanged();

private:
    void readAudioLevels();

    KeyMonitor& m_keyMonitor;
    TranscriptionPipeline& m_pipeline;
    RecordingControls& m_recording;
    ScreenService& m_screens;
    Workspace& m_workspace;
    TranscriptionStatus m_status = TranscriptionStatus::idle();
    QList<qreal> m_audioLevels;
    QPointer<AudioLevelSource> m_levelSource;
    QMetaObject::Connection m_levelConnection;
    QImage m_appLogo;
};

} // namespace tarrow
