#pragma once

#include "platform/pasteboard/Pasteboard.h"

namespace tarrow {

// In-memory pasteboard for tests and headless runs. Tests can make writes fail, make a type
// unreadable, and play another application copying something.
class SimPasteboard final : public Pasteboard
{
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    bool setContent(const PasteboardContent& content) override;
    void clear() override;
    bool setSelectionText(const QString& text) override
    {
        m_selection = text;
        return true;
    }
    std::optional<QString> selectionText() const { return m_selection; }

    // Another application takes the pasteboard (bumps the counter like any change).
    void copyFromOtherApp(const PasteboardContent& content);
    // The next n writes fail (the pasteboard is cleared but keeps nothing).
    void failNextWrites(int n) { m_failingWrites = n; }
    // A type that is declared but whose data cannot be read.
    void setUnreadable(const QString& type) { m_unreadable.append(type); }
    // The owner stops answering: bounded reads time out, until another write.
    void setOwnerFrozen(bool frozen) { m_frozen = frozen; }
    QFuture<PasteboardRead> readContent(qint64 boundMs) const override;
    int writeCount() const { return m_writes; }

private:
    void replace(const PasteboardContent& content);

    PasteboardContent m_content;
    std::optional<QString> m_selection;
    QStringList m_unreadable;
    qint64 m_changeCount = 0;
    int m_failingWrites = 0;
    int m_writes = 0;
    bool m_frozen = false;
};

} // namespace tarrow
