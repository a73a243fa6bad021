/*
 * Serves the module's SVG symbols in any colour. requestImage splits the id at its first slash
 * into a six-hex-digit colour and a symbol name and checks both. It then puts "#" plus the colour
 * in place of every currentColor in the SVG text and renders the result into a transparent image.
 * Any failed check returns that transparent image untouched. installOn registers one provider per
 * engine under the id string.
 */
#include "overlay/notch/NotchSymbolProvider.h"

#include <QFile>
#include <QPainter>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace tarrow {

namespace {
QString symbolPath(const QString& name)
{
    return QStringLiteral(":/Tarrow/Notch/symbols/%1.svg").arg(name);
}
} // namespace

bool NotchSymbolProvider::hasSymbol(const QString& name)
{
    // A name with a slash is refused, so a name can only pick a file directly inside the symbols
    // folder.
    return !name.contains(QLatin1Char('/')) && QFile::exists(symbolPath(name));
}

QImage NotchSymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // An invalid or empty requested size (for example 0x0) falls back to 64x64, and the caller is
    // told the size actually used.
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(64, 64);
    if (size) *size = target;
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // With no slash, indexOf gives -1, so both halves come out as the whole id; the slash < 0 test
    // below rejects that case. "ff0000/mic" gives colour "ff0000" and name "mic". A second slash
    // stays in the name, and hasSymbol refuses it.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString color = id.left(slash);
    const QString name = id.mid(slash + 1);
    // The colour goes into the SVG text: only hex digits.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    if (slash < 0 || !hex.match(color).hasMatch() || !hasSymbol(name)) return image;
    QFile file(symbolPath(name));
    if (!file.open(QIODevice::ReadOnly)) return image;
    QByteArray svg = file.readAll();
    // Every occurrence is replaced, for example currentColor becomes "#ff0000".
    svg.replace(QByteArrayLiteral("currentColor"), QByteArray("#").append(color.toLatin1()));
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    // The symbol keeps its proportions inside the target, so a non-square request leaves
    // transparent margins.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter);
    return image;
}

void NotchSymbolProvider::installOn(QQmlEngine& engine)
{
    if (!engine.imageProvider(QString::fromLatin1(id)))
        engine.addImageProvider(QString::fromLatin1(id), new NotchSymbolProvider);
}

} // namespace tarrow
