#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct _XDisplay;

namespace tarrow {

// Decodes an 8-bit text property by its type, as ICCCM defines them: STRING is Latin-1,
// UTF8_STRING is UTF-8 and COMPOUND_TEXT goes through Xlib's converter (it carries ISO 2022
// escape sequences). Other types are taken as UTF-8. None when the converter refuses the bytes.
std::optional<QString> decodeX11Text(_XDisplay* display, unsigned long type, const QByteArray& bytes);

} // namespace tarrow
