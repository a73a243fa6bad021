/*
 * Makes the random PKCE verifier, its S256 challenge and the state value, all as base64url text
 * without padding; 32 random bytes give the 43-character verifier.
 */
#include "platform/backend/internal/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tarrow::backend {

namespace {
QString randomBase64Url(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // generate() fills whole 32-bit words, so bytes must be a multiple of 4, as 32 and 16 are.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + bytes));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

QString makeCodeVerifier()
{
    return randomBase64Url(32);
}

QString codeChallengeS256(const QString& verifier)
{
    // The verifier is base64url, so its Latin-1 bytes are exactly its characters.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString makeState()
{
    return randomBase64Url(16);
}

} // namespace tarrow::backend
