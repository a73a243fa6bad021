#pragma once

#include <QByteArray>
#include <QString>

namespace tarrow::backend {

// RFC 7636 S256: a random verifier of 43 base64url characters and its challenge.
QString makeCodeVerifier();
QString codeChallengeS256(const QString& verifier);
// A random value to tie a callback to the attempt that started it.
QString makeState();

} // namespace tarrow::backend
