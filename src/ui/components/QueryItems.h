#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tarrow {

// The query of a URL as a map from item name to its percent-decoded value. A later item replaces an
// earlier one of the same name; an item without a value removes its name.
QVariantMap queryItemsDictionary(const QUrl& url);

} // namespace tarrow
