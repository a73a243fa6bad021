/*
 * An account error holding just one case, whose message carries that case's number in place of any
 * other detail.
 */
#pragma once

#include "platform/foundation/Errors.h"

namespace tarrow {

// The account errors without payload.
class AuthError : public Error
{
public:
    enum class Case { signUpFailed, signInFailed, signOutFailed, userNotFound, invalidCodeReceived };

    // The number is the case's position in the enum, starting at zero, so signInFailed reads as
    // error 1.
    explicit AuthError(Case c)
        : Error(QStringLiteral("The operation couldn’t be completed. (TarrowMac.AuthError error %1.)")
                    .arg(static_cast<int>(c))),
          m_case(c)
    {
    }
    Case errorCase() const noexcept { return m_case; }

private:
    Case m_case;
};

} // namespace tarrow
