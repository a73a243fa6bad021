#pragma once

#include "audio/devices/IdentifiableAudioDevice.h"
#include "audio/meter/MicrophoneViewModel.h"

#include <QObject>
#include <QVariantList>
#include <optional>

namespace tarrow {

class MicrophoneManager;
class UserPreferences;

// Behind the "Preferred Microphone" card: the rows (the system default first, then every input),
// the selection that exists only inside the card, and the level test of the selected row. One per
// presentation; Save is the only thing that stores.
class MicrophoneSelectionViewModel : public QObject
{
    Q_OBJECT
    // Each row: "id", "title", "description", "preferred" (the description reads green).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(MicrophoneViewModel* meter READ meter CONSTANT)

public:
    MicrophoneSelectionViewModel(MicrophoneManager& manager, UserPreferences& preferences,
                                 MicrophoneViewModel* meter, QObject* parent = nullptr);

    QVariantList rows() const;
    QString selectedId() const { return m_selected ? m_selected->id() : QString(); }
    MicrophoneViewModel* meter() const { return m_meter; }

    // The description of an entry by its display name, first matching keyword.
    static QString descriptionFor(const QString& displayName);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void disappear();

Q_SIGNALS:
    void rowsChanged();
    void selectedIdChanged();
    // The card asks its host to close it.
    void dismissRequested();

private:
    void setSelection(std::optional<IdentifiableAudioDevice> device);
    QString titleFor(const IdentifiableAudioDevice& device) const;

    MicrophoneManager& m_manager;
    UserPreferences& m_preferences;
    MicrophoneViewModel* m_meter;
    std::optional<IdentifiableAudioDevice> m_selected;
};

} // namespace tarrow
