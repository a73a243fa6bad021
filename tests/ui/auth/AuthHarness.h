#pragma once

#include "FakeAuthServices.h"
#include "platform/foundation/Clock.h"
#include "ui/auth/AuthVisualCoordinator.h"

#include <QObject>

namespace tarrow::test {

// What the sign-in pages' QML tests and pictures drive: a coordinator over the recording fake of
// the account services, in virtual time.
class AuthHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tarrow::AuthVisualCoordinator* coordinator READ coordinator CONSTANT)
    Q_PROPERTY(tarrow::test::FakeAuthServices* services READ services CONSTANT)
public:
    explicit AuthHarness(QObject* parent = nullptr) : QObject(parent) {}

    AuthVisualCoordinator* coordinator() { return &m_coordinator; }
    FakeAuthServices* services() { return &m_services; }

    Q_INVOKABLE void advance(int ms) { m_clock.advance(ms); }
    Q_INVOKABLE void openResetLink(const QString& token) { m_coordinator.handlePasswordResetLink(token); }
    // A fresh start for the next test: the flow on the e-mail page, the fake emptied.
    Q_INVOKABLE void restart()
    {
        m_services.hold = false;
        m_services.offline = false;
        m_services.release();
        m_services.calls.clear();
        m_services.failures.clear();
        m_services.toasts.clear();
        m_services.emailConfirmed = true;
        m_services.connectionId = QStringLiteral("conn_123");
        m_coordinator.setCurrentStep(AuthVisualCoordinator::AuthPages::emailPage);
        m_coordinator.setEmail(QString());
        m_coordinator.setResetPasswordToken(std::nullopt);
        m_coordinator.noteResetLinkUsed();
    }

private:
    FakeAuthServices m_services;
    VirtualClock m_clock;
    AuthVisualCoordinator m_coordinator{m_services, m_clock};
};

} // namespace tarrow::test
