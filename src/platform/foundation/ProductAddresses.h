#pragma once

#include <QString>
#include <QUrl>

namespace tarrow {

// The product's public addresses: the web site (sign-in return page, signature links) and the
// support mailbox. Read at run time; the defaults below are the only place these values live.
struct ProductAddresses
{
    QString websiteRoot;    // "https://tarrow.app", no trailing slash
    QString supportEmail;   // "support@tarrow.app"
    QString helpCenterRoot; // "https://help.tarrow.app", no trailing slash

    // A page of the web site: websiteRoot + path ("/success-open-app").
    QUrl page(const QString& path) const;

    // An article of the help centre: helpCenterRoot + path.
    QUrl helpArticle(const QString& path) const;

    // TARROW_WEBSITE_URL, TARROW_SUPPORT_EMAIL and TARROW_HELP_CENTER_URL, falling back to the defaults; read
    // once.
    static const ProductAddresses& current();
    static ProductAddresses fromEnvironment();
};

} // namespace tarrow
