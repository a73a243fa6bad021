#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tarrow {

class BackendClient;

// Whether the window may leave the sign-in flow: the backend holds a session whose user has a
// confirmed e-mail address. A session of an unconfirmed address never counts as signed in.
class AuthSessionGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)

public:
    explicit AuthSessionGate(BackendClient& backend, QObject* parent = nullptr);

    // QML's AuthSessionGate is the instance installed on its engine; an engine without one has none.
    static void install(QQmlEngine& engine, AuthSessionGate& instance);
    static AuthSessionGate* create(QQmlEngine* engine, QJSEngine*);

    bool isSignedIn() const { return m_isSignedIn; }

Q_SIGNALS:
    void isSignedInChanged();

private:
    void update();

    BackendClient& m_backend;
    bool m_isSignedIn = false;
};

} // namespace tarrow
