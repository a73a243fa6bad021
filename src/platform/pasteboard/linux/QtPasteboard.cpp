/*
 * Adapts the Qt clipboard to the Pasteboard interface on Linux, turning type names into MIME
 * formats on write and back on read. A handler on QClipboard::changed counts changes in clipboard
 * mode and re-emits them, and that count is what changeCount reports. When another X client owns
 * the clipboard, whole-content reads go through a small thread pool running X11SelectionReader, so
 * a slow owner cannot block the caller. Otherwise the synchronous base read serves.
 */
#include "platform/pasteboard/linux/QtPasteboard.h"

#include "platform/pasteboard/linux/X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <memory>

namespace tarrow {

namespace {
const QString kCustomPrefix = QStringLiteral("application/x-");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}
} // namespace

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent), m_readers(new QThreadPool(this))
{
    // At most two bounded reads run at once; any more wait in the pool's queue.
    m_readers->setMaxThreadCount(2);
    // Fires for our own writes and, through XFixes, when any other client takes the clipboard.
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Changes to the primary selection and the find buffer are ignored, so the counter follows
        // only the clipboard.
        if (mode != QClipboard::Clipboard) return;
        ++m_changeCount;
        Q_EMIT changed();
    });
}

QString QtPasteboard::mimeForType(const QString& type)
{
    // The hint keeps its bare name, because other clipboard histories look for exactly that name.
    if (type == PasteboardType::passwordManagerHint) return type;
    // Example: "org.nspasteboard.ConcealedType" becomes
    // "application/x-org.nspasteboard.ConcealedType", while "text/html" passes through unchanged.
    return type.contains(QLatin1Char('/')) ? type : kCustomPrefix + type;
}

std::optional<QString> QtPasteboard::typeForMime(const QString& mime)
{
    if (mime == PasteboardType::passwordManagerHint) return mime;
    // Formats without a slash are X11 bookkeeping targets, not content, so they yield none.
    if (!mime.contains(QLatin1Char('/'))) return std::nullopt;
    if (mime.startsWith(kCustomPrefix)) {
        const QString name = mime.mid(kCustomPrefix.size());
        // Only a dotted name after the prefix is unwrapped, which reverses mimeForType for the
        // markers; an ordinary "application/x-foo" stays a MIME type.
        if (name.contains(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))) return name;
    }
    return mime;
}

QStringList QtPasteboard::types() const
{
    QStringList out;
    const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime) return out;
    for (const QString& format : mime->formats()) {
        // Two formats can map to one type, so a repeat is dropped and the first position is kept.
        if (auto type = typeForMime(format); type && !out.contains(*type)) out.append(*type);
    }
    return out;
}

std::optional<QByteArray> QtPasteboard::data(const QString& type) const
{
    const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
    // The type is translated the same way as on write, so a marker stored by setContent is found
    // again.
    const QString format = mimeForType(type);
    if (!mime || !mime->hasFormat(format)) return std::nullopt;
    return mime->data(format);
}

bool QtPasteboard::setContent(const PasteboardContent& content)
{
    // setMimeData hands this object to the clipboard, which takes ownership of it.
    auto* mime = new QMimeData;
    for (const auto& entry : content)
        mime->setData(mimeForType(entry.type), entry.data);
    clipboard()->setMimeData(mime, QClipboard::Clipboard);
    // Qt reports a refused selection only as a warning; our data is there when we own it.
    return clipboard()->mimeData(QClipboard::Clipboard) == mime || clipboard()->ownsClipboard();
}

QFuture<PasteboardRead> QtPasteboard::readContent(qint64 boundMs) const
{
    // Other platforms, and content we own ourselves, are read synchronously through the base
    // class.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || clipboard()->ownsClipboard())
        return Pasteboard::readContent(boundMs);
    // The promise is shared with the worker so that it outlives this call; the future is returned
    // at once and resolves when the worker finishes.
    auto promise = std::make_shared<QPromise<PasteboardRead>>();
    QFuture<PasteboardRead> future = promise->future();
    promise->start();
    // The worker opens its own connection to $DISPLAY instead of using Qt's.
    m_readers->start([promise, display = qgetenv("DISPLAY"), boundMs] {
        const auto read = X11SelectionReader::readClipboard(display, std::chrono::milliseconds(boundMs));
        promise->addResult(
            PasteboardRead{read.outcome == X11SelectionReader::Outcome::timedOut, read.content});
        promise->finish();
    });
    return future;
}

bool QtPasteboard::setSelectionText(const QString& text)
{
    if (!clipboard()->supportsSelection()) return false;
    clipboard()->setText(text, QClipboard::Selection);
    // Success means Qt now owns the primary selection.
    return clipboard()->ownsSelection();
}

void QtPasteboard::clear()
{
    clipboard()->clear(QClipboard::Clipboard);
}

} // namespace tarrow
