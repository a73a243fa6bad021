#include "platform/workspace/linux/X11TextProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarrow {

std::optional<QString> decodeX11Text(_XDisplay* display, unsigned long type, const QByteArray& bytes)
{
    if (type == XA_STRING) return QString::fromLatin1(bytes);
    if (type != XInternAtom(display, "COMPOUND_TEXT", False)) return QString::fromUtf8(bytes);

    XTextProperty property;
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
    property.encoding = type;
    property.format = 8;
    property.nitems = static_cast<unsigned long>(bytes.size());
    char** list = nullptr;
    int count = 0;
    // Xutf8 converts to UTF-8 whatever the process locale is; a negative result is a refusal,
    // a positive one counts characters it could not convert (they come back as '?').
    const int status = Xutf8TextPropertyToTextList(display, &property, &list, &count);
    if (status < 0 || !list) return std::nullopt;
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i) out += QLatin1Char('\n');
        out += QString::fromUtf8(list[i]);
    }
    XFreeStringList(list);
    return out;
}

} // namespace tarrow
