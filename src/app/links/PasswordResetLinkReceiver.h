#pragma once

#include <QString>

namespace tarrow {

// Where a password-reset link goes: the sign-in flow, which knows whether it asked for a reset
// e-mail in this run that has not been used yet.
class PasswordResetLinkReceiver
{
public:
    virtual ~PasswordResetLinkReceiver() = default;
    virtual bool isAwaitingPasswordResetLink() const = 0;
    // Shows the set-new-password step with the link's token (empty when the link has none).
    virtual void handlePasswordResetLink(const QString& token) = 0;
};

} // namespace tarrow
