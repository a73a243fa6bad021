#pragma once

#include <QString>

namespace tarrow {

// The inline styling of the flow's texts as Qt's StyledText: _x_ in italics, **x** in bold and
// each "\n" a line break (Markdown would join a lone line break into a blank). Everything else is
// shown literally: markup characters of the text itself are escaped.
QString onboardingStyledText(const QString& text);

} // namespace tarrow
