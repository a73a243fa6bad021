#pragma once

#include "pipeline/styles/PersonalizationOptions.h"

#include <QList>
#include <QString>

namespace tarrow {

// A text transform of a writing style: takes the final text, returns the styled text.
using TextTransform = QString (*)(const QString&);

// One writing style of the catalogue, shown as a card and applied to dictated text.
struct StyleChoice
{
    QString key;   // what the personalization store keeps
    QString title; // unique within a list; identifies the card
    QString description;
    QString example;                  // fixed sample shown on the card, not produced by the transform
    TextTransform function = nullptr; // absent: the text is left unchanged

    // Transforms cannot be compared, and the key takes no part either.
    friend bool operator==(const StyleChoice& a, const StyleChoice& b)
    {
        return a.title == b.title && a.description == b.description && a.example == b.example;
    }

    // The "casual" transform: drops the run of "." and "!" that ends the text, unless it ends in "?".
    static QString removeTrailingPunctuation(const QString& text);
};

// The catalogue: three constant lists, in card order; "formal" (no transform) first in each.
const QList<StyleChoice>& emailStyleChoices();
const QList<StyleChoice>& workMessagingStyleChoices();
const QList<StyleChoice>& casualMessagingStyleChoices();
const QList<StyleChoice>& styleChoices(PersonalizationOptions category);

// The first entry of the category's list whose key equals storedKey exactly; null when none
// (an empty key never matches). The pointer stays valid for the life of the process.
const StyleChoice* findStyleChoice(PersonalizationOptions category, const QString& storedKey);

// The text through the transform of the entry found for storedKey; unchanged when there is no entry
// or the entry has no transform.
QString applyStyle(PersonalizationOptions category, const QString& storedKey, const QString& text);

} // namespace tarrow
