#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <QThreadPool>

namespace tarrow {

// The desktop clipboard through QClipboard. Type names without a slash (the markers) travel as
// custom MIME types "application/x-<name>"; X11 bookkeeping targets (TARGETS, TIMESTAMP…) are
// not content and are left out of types().
class QtPasteboard final : public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    bool setContent(const PasteboardContent& content) override;
    void clear() override;
    bool setSelectionText(const QString& text) override;
    // Our own content is read at once; another owner's on a worker with its own X connection.
    QFuture<PasteboardRead> readContent(qint64 boundMs) const override;

    static QString mimeForType(const QString& type);
    static std::optional<QString> typeForMime(const QString& mime);

private:
    qint64 m_changeCount = 0;
    QThreadPool* m_readers;
};

} // namespace tarrow
