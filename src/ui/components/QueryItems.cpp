#include "ui/components/QueryItems.h"

#include <QUrlQuery>

namespace tarrow {

QVariantMap queryItemsDictionary(const QUrl& url)
{
    QVariantMap result;
    if (!url.isValid() || !url.hasQuery()) return result;
    // Split by hand: an item without '=' has no value at all (it removes its name), unlike "a=".
    const QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (const QString& item : items) {
        if (item.isEmpty()) continue;
        const qsizetype eq = item.indexOf(u'=');
        auto decode = [](const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
        if (eq < 0) {
            result.remove(decode(item));
            continue;
        }
        result.insert(decode(item.left(eq)), decode(item.mid(eq + 1)));
    }
    return result;
}

} // namespace tarrow
