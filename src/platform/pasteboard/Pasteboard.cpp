/*
 * Builds the shared read helpers on top of a backend's types() and data(): string decodes one
 * type, content gathers every readable entry, and the default readContent answers at once.
 */
#include "platform/pasteboard/Pasteboard.h"

namespace tarrow {

std::optional<QString> Pasteboard::string(const QString& type) const
{
    const auto bytes = data(type);
    if (!bytes) return std::nullopt;
    // The bytes are decoded as UTF-8 whatever the type holds.
    return QString::fromUtf8(*bytes);
}

PasteboardContent Pasteboard::content() const
{
    PasteboardContent out;
    for (const QString& type : types()) {
        if (auto bytes = data(type)) out.append({type, *bytes});
    }
    return out;
}

QFuture<PasteboardRead> Pasteboard::readContent(qint64) const
{
    // The bound is ignored here: the read is synchronous and never reports a timeout.
    return QtFuture::makeReadyFuture(PasteboardRead{false, content()});
}

} // namespace tarrow
