#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace tarrow {

namespace Notifications {
inline constexpr auto UserDataDidChange = "UserDataDidChange";
inline constexpr auto SessionExpired = "SessionExpired";
inline constexpr auto SessionRestored = "SessionRestored";
inline constexpr auto HotkeyDidChange = "HotkeyDidChange";
inline constexpr auto AppLanguageDidChange = "AppLanguageDidChange";
inline constexpr auto WordsSpokenUpdated = "WordsSpokenUpdated";
inline constexpr auto AlertControllerDismissed = "AlertControllerDismissed";
inline constexpr auto ActiveInputChanged = "activeInputChanged";
} // namespace Notifications

// The in-process notification centre: named notifications with a user-info map. Observers are
// called synchronously on the posting thread, in the order they were added; an observer tied to a
// context object is dropped when that object is destroyed.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;

    static NotificationCenter& shared();

    // Returns a token for removeObserver.
    quint64 addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(quint64 token);
    void post(const QString& name, const QVariantMap& userInfo = {});

Q_SIGNALS:
    // Emitted after the observers ran; handy for QML and for tests.
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    bool isRegistered(quint64 token);

    struct Entry
    {
        quint64 token;
        QString name;
        QPointer<QObject> context;
        bool hasContext;
        Handler handler;
    };
    QMutex m_mutex;
    std::vector<Entry> m_entries;
    quint64 m_next = 1;
};

} // namespace tarrow
