#pragma once

#include <QColor>
#include <QString>

namespace tarrow {

// A toast description's inline Markdown (emphasis, links) as rich text for the view: raw HTML is
// not interpreted, images become plain links, paragraphs get no extra margins, links take linkColor
// (on linkBackground when it is valid, for links on a coloured ground).
QString toastDescriptionHtml(const QString& markdown, const QColor& linkColor,
                             const QColor& linkBackground = {});

} // namespace tarrow
