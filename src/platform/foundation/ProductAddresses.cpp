/*
 * Holds the product's website, help-centre and support-mail roots, filled from environment
 * variables with built-in defaults. It builds URLs by appending a path to a root, and current()
 * reads the environment once and keeps the result.
 */
#include "platform/foundation/ProductAddresses.h"

#include <QtGlobal>

namespace tarrow {

namespace {
constexpr const char* kDefaultWebsite = "https://tarrow.app";
constexpr const char* kDefaultSupportEmail = "support@tarrow.app";
constexpr const char* kDefaultHelpCenter = "https://help.tarrow.app";
} // namespace

QUrl ProductAddresses::page(const QString& path) const
{
    return QUrl(websiteRoot + path);
}

QUrl ProductAddresses::helpArticle(const QString& path) const
{
    return QUrl(helpCenterRoot + path);
}

ProductAddresses ProductAddresses::fromEnvironment()
{
    ProductAddresses a;
    a.websiteRoot = qEnvironmentVariable("TARROW_WEBSITE_URL", QString::fromLatin1(kDefaultWebsite));
    // Trailing slashes are stripped so that page("/x") does not produce a doubled slash.
    while (a.websiteRoot.endsWith(QLatin1Char('/')))
        a.websiteRoot.chop(1);
    a.helpCenterRoot =
        qEnvironmentVariable("TARROW_HELP_CENTER_URL", QString::fromLatin1(kDefaultHelpCenter));
    while (a.helpCenterRoot.endsWith(QLatin1Char('/')))
        a.helpCenterRoot.chop(1);
    a.supportEmail = qEnvironmentVariable("TARROW_SUPPORT_EMAIL", QString::fromLatin1(kDefaultSupportEmail));
    return a;
}

const ProductAddresses& ProductAddresses::current()
{
    // Built on the first call; later changes to the environment are not seen.
    static const ProductAddresses addresses = fromEnvironment();
    return addresses;
}

} // namespace tarrow
