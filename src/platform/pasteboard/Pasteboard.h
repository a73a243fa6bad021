#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarrow {

// Type names of pasteboard entries. The first four are MIME types; the markers are the names
// clipboard managers look for to leave an entry alone (a backend maps them to what its system speaks).
namespace PasteboardType {
inline const QString plainText = QStringLiteral("text/plain");
inline const QString html = QStringLiteral("text/html");
inline const QString rtf = QStringLiteral("text/rtf");
inline const QString png = QStringLiteral("image/png");
inline const QString transient = QStringLiteral("org.nspasteboard.TransientType");
inline const QString securityTransient = QStringLiteral("com.apple.security.transient");
inline const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
// The Linux desktops' own hint (KDE's name, honoured by other clipboard histories too); its value
// is "secret". Travels under exactly this name.
inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace PasteboardType

// One declared type and its data. A type may be declared with no data (a marker).
struct PasteboardEntry
{
    QString type;
    QByteArray data;
    friend bool operator==(const PasteboardEntry&, const PasteboardEntry&) = default;
};
using PasteboardContent = QList<PasteboardEntry>;

// The outcome of a bounded read of the whole pasteboard.
struct PasteboardRead
{
    bool timedOut = false;     // the owner did not answer in time: content is unknown
    PasteboardContent content; // every readable type, in order
};

// The system's general pasteboard: several types at once and a counter that moves on every
// change, ours or another application's. Main thread only.
class Pasteboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 changeCount() const = 0;
    // Declared types, in their order.
    virtual QStringList types() const = 0;
    // The data under a type; none when it is not declared or cannot be read.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // Replaces the whole content with these entries (declaring clears what was there).
    // False when the pasteboard refused the write.
    virtual bool setContent(const PasteboardContent& content) = 0;
    virtual void clear() = 0;
    // Offers the text as the primary selection too (what Shift+Insert and the middle button paste
    // on X11). False where there is none.
    virtual bool setSelectionText(const QString& text)
    {
        Q_UNUSED(text);
        return false;
    }

    std::optional<QString> string(const QString& type = PasteboardType::plainText) const;
    // Every declared type whose data could be read, in order.
    PasteboardContent content() const;
    // The same without holding up the calling thread: another application that owns the
    // pasteboard may answer slowly or never, so the read gives up after `boundMs`.
    virtual QFuture<PasteboardRead> readContent(qint64 boundMs) const;

Q_SIGNALS:
    void changed();
};

} // namespace tarrow
