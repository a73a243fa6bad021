/*
 * Builds the constant style catalogue for the three categories and applies a stored style key to
 * text. Each list is a function-local static built on first call, so the references and pointers
 * handed out stay valid. findStyleChoice searches a category's list, and applyStyle runs the
 * transform of the entry it finds, if that entry has one.
 */
#include "pipeline/styles/StyleChoice.h"

#include "pipeline/styles/RegexPresets.h"
#include "pipeline/styles/internal/StyleText.h"

namespace tarrow {

namespace {

// Key, title and description are fixed per style, and only the example differs by category. No
// transform is set, so applying "formal" returns the text unchanged.
StyleChoice formal(const char* example)
{
    return {QStringLiteral("formal"), QStringLiteral("Formal"), QStringLiteral("Professional (default)"),
            QString::fromUtf8(example), nullptr};
}

StyleChoice excited(const char* example)
{
    return {QStringLiteral("excited"), QStringLiteral("Excited"), QStringLiteral("More exclamation marks"),
            QString::fromUtf8(example), &RegexPresets::applyExcitedStyle};
}

StyleChoice casual(const char* example)
{
    return {QStringLiteral("casual"), QStringLiteral("Casual"), QStringLiteral("Less punctuation"),
            QString::fromUtf8(example), &StyleChoice::removeTrailingPunctuation};
}

} // namespace

// The "?" check looks at the last grapheme. "Done!!" becomes "Done", "Really?" stays as it is, and
// "Really?!" becomes "Really?" because only "." and "!" are stripped.
QString StyleChoice::removeTrailingPunctuation(const QString& text)
{
    if (styletext::endsWithCharacter(text, QStringLiteral("?"))) return text;
    return styletext::removeTrailingRun(text, u".!");
}

// Email offers formal, excited and casual; it has no genz entry.
const QList<StyleChoice>& emailStyleChoices()
{
    static const QList<StyleChoice> list{
        formal("Hi Hollis,\n\nHope you're doing well. I wanted to update you here. Let me know your "
               "thoughts.\n\nBest,\nTamsin"),
        excited("Hi Hollis,\n\nHope you're doing well! I wanted to update you here. Let me know your "
                "thoughts!\n\nBest,\nTamsin"),
        casual("Hi Hollis - hope you're doing well. I wanted to update you here, let me know your "
               "thoughts.\n\nBest,\nTamsin"),
    };
    return list;
}

const QList<StyleChoice>& workMessagingStyleChoices()
{
    static const QList<StyleChoice> list{
        formal("Hey, how's it going? Just checking in."),
        excited("Hey! How's it going? Just checking in!"),
        casual("Hey how's it going? Just checking in"),
    };
    return list;
}

const QList<StyleChoice>& casualMessagingStyleChoices()
{
    // This list has no excited entry, and genz is built inline because no helper builds it.
    static const QList<StyleChoice> list{
        formal("Hey, are we still on for dinner? Thinking 7 works, unless you need to change it."),
        casual("Hey are we still on for dinner later? Thinking 7 works unless you need to change it"),
        {QStringLiteral("genz"), QStringLiteral("Extremely Casual"),
         QStringLiteral("Less punctuation & no caps"),
         QStringLiteral("hey are we still on for dinner later? thinking 7 works unless u need to change it"),
         &RegexPresets::applyGenZStyle},
    };
    return list;
}

// Email breaks to the shared return, so a value outside the enumerators also gets the email list.
const QList<StyleChoice>& styleChoices(PersonalizationOptions category)
{
    switch (category) {
    case PersonalizationOptions::casualMessaging:
        return casualMessagingStyleChoices();
    case PersonalizationOptions::workMessaging:
        return workMessagingStyleChoices();
    case PersonalizationOptions::email:
        break;
    }
    return emailStyleChoices();
}

const StyleChoice* findStyleChoice(PersonalizationOptions category, const QString& storedKey)
{
    if (storedKey.isEmpty()) return nullptr;
    // Keys are distinct within each list, so the first match is the only match.
    for (const StyleChoice& choice : styleChoices(category))
        if (choice.key == storedKey) return &choice;
    return nullptr;
}

QString applyStyle(PersonalizationOptions category, const QString& storedKey, const QString& text)
{
    const StyleChoice* choice = findStyleChoice(category, storedKey);
    // A key missing from this category (for example "genz" under email) and "formal" both return
    // the text as given.
    if (!choice || !choice->function) return text;
    return choice->function(text);
}

} // namespace tarrow
