/*
 * Keeps pasteboard content in memory. Every change goes through replace, which clears the frozen
 * owner and the unreadable types, bumps the counter and emits changed, just as a real change of
 * owner would.
 */
#include "platform/pasteboard/sim/SimPasteboard.h"

namespace tarrow {

QStringList SimPasteboard::types() const
{
    QStringList out;
    for (const auto& entry : m_content)
        out.append(entry.type);
    return out;
}

std::optional<QByteArray> SimPasteboard::data(const QString& type) const
{
    // An unreadable type is still listed by types() but yields none here.
    if (m_unreadable.contains(type)) return std::nullopt;
    for (const auto& entry : m_content) {
        // When a type appears twice, the first entry wins.
        if (entry.type == type) return entry.data;
    }
    return std::nullopt;
}

bool SimPasteboard::setContent(const PasteboardContent& content)
{
    ++m_writes;
    // A failing write still counts in writeCount and still changes the pasteboard, to empty, so
    // the counter moves.
    if (m_failingWrites > 0) {
        --m_failingWrites;
        replace({});
        return false;
    }
    replace(content);
    return true;
}

void SimPasteboard::clear()
{
    replace({});
}

void SimPasteboard::copyFromOtherApp(const PasteboardContent& content)
{
    replace(content);
}

QFuture<PasteboardRead> SimPasteboard::readContent(qint64 boundMs) const
{
    // A frozen owner makes the bounded read time out with no content.
    if (m_frozen) return QtFuture::makeReadyFuture(PasteboardRead{true, {}});
    return Pasteboard::readContent(boundMs);
}

void SimPasteboard::replace(const PasteboardContent& content)
{
    // Any change, whether a write from either side or a clear, unfreezes the owner.
    m_frozen = false;
    m_content = content;
    m_unreadable.clear();
    ++m_changeCount;
    Q_EMIT changed();
}

} // namespace tarrow
