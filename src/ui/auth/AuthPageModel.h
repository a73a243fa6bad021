#pragma once

#include "ui/auth/AuthVisualCoordinator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tarrow {

class AuthServices;

// What every sign-in page model shares: the coordinator it was made from, the loading flag, the
// error line, and the page's delayed first focus. A model is made by its page (QML sets
// `coordinator` once) or by a test with the coordinator in the constructor.
class AuthPageModel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tarrow::AuthVisualCoordinator* coordinator READ coordinator WRITE setCoordinator NOTIFY
                   coordinatorChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)

public:
    AuthVisualCoordinator* coordinator() const { return m_coordinator; }
    // Only the first coordinator counts: the model belongs to one flow for its whole life.
    void setCoordinator(AuthVisualCoordinator* coordinator);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value() && !m_errorMessage->isEmpty(); }

    // The page was shown: after the page's delay, focusRequested names the field to focus.
    Q_INVOKABLE void scheduleFirstFocus();

Q_SIGNALS:
    void coordinatorChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    // A field name of the page ("email", "password", ...).
    void focusRequested(const QString& field);

protected:
    explicit AuthPageModel(QObject* parent = nullptr) : QObject(parent) {}

    // Reads what the model takes from the coordinator when it is made.
    virtual void initialize() {}
    // The first-focus delay and rule of the page; an empty field name moves nothing.
    virtual int firstFocusDelayMs() const = 0;
    virtual QString firstFocusField() const = 0;

    void setLoading(bool loading);
    void setError(std::optional<QString> message);
    AuthServices& services() const;

private:
    QPointer<AuthVisualCoordinator> m_coordinator;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace tarrow
