#pragma once

#include "desktop/AXUIHelpers.h"

#include <QCoroTask>
#include <QString>
#include <utility>

namespace tarrow {

// Makes dictated text read as if typed where the caret is: reads the text on both sides of the
// caret and adapts spacing, the first letter's case and the closing full stop to it.
class SmartInsertions
{
public:
    using Around = std::pair<QString, QString>; // (before the caret, after the caret)

    // The focused text element's text before and after the caret (a selection is in neither);
    // ("", "") when no text field could be read.
    static QCoro::Task<Around> textBeforeCaret(AXUIHelpers& ax);
    static QString adaptToContext(const QString& text, const QString& before, const QString& after);
    // Whether text put at the caret needs a space in front: the text before it ends in a
    // character that is no space or break, and no line break follows the caret.
    static bool needsLeadingSpace(const QString& before, const QString& after);
    static QString cleanText(const QString& value);
    static QCoro::Task<bool> caretCharacterMismatch(AXUIHelpers& ax, AXElement element, QString value,
                                                    qint64 start);
    static int lineBreakCount(const QString& text);
};

} // namespace tarrow
