#pragma once

#include <QColor>
#include <QString>

namespace tarrow {

// A toast description's inline Markdown (emphasis, links) as rich text for the view: raw HTML is
// not interpreted, images become plain links, paragraphs get no extra margins, links take linkColor
// and are underlined.
QString toastDescriptionHtml(const QString& markdown, const QColor& linkColor);

} // namespace tarrow
