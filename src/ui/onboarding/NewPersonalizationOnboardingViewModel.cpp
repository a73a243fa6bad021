/*
 * Runs a three-page style picker in a fixed order: work messages, then e-mail, then casual
 * messages. Each page maps to a personalization category, lists that category's catalogue cards,
 * and reads and writes that category's stored style key in the shared PersonalizationPreferences.
 * Picking a card writes its key and saves at once. handleContinue walks the pages, and on the last
 * page it sets the completion flag, saves and emits ended(). The selectedChoice flag is worked out
 * again from storage whenever the page moves.
 */
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"

#include "pipeline/styles/StyleChoice.h"
#include "preferences/PersonalizationPreferences.h"

#include <QVariantMap>

namespace tarrow {

NewPersonalizationOnboardingViewModel::NewPersonalizationOnboardingViewModel(
    PersonalizationPreferences& preferences, std::optional<Page> initialStep, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_currentStep(initialStep.value_or(Page::workMessaging))
{
    // Every preferences change, including the one selectCard makes, re-notifies selectedKey so
    // views read it again. This connection does not recompute selectedChoice.
    connect(&m_preferences, &PersonalizationPreferences::preferencesChanged, this,
            &NewPersonalizationOnboardingViewModel::selectedKeyChanged);
    // Seeds selectedChoice from storage, so a page whose category already holds a catalogue key
    // starts out as chosen.
    updateSelectedChoice();
}

// A one-to-one map from page to category. The trailing return is reached only for an out-of-range
// enum value.
PersonalizationOptions NewPersonalizationOnboardingViewModel::categoryOf(Page page)
{
    switch (page) {
    case Page::workMessaging:
        return PersonalizationOptions::workMessaging;
    case Page::email:
        return PersonalizationOptions::email;
    case Page::casualMessaging:
        return PersonalizationOptions::casualMessaging;
    }
    return PersonalizationOptions::workMessaging;
}

// Returns the raw stored string, which may be empty or not in the catalogue. Both selectedKey and
// updateSelectedChoice pass it through findStyleChoice first.
QString NewPersonalizationOnboardingViewModel::storedKey() const
{
    const auto& p = m_preferences.preferences();
    switch (categoryOf(m_currentStep)) {
    case PersonalizationOptions::workMessaging:
        return p.workMessagingStyle;
    case PersonalizationOptions::email:
        return p.emailStyle;
    case PersonalizationOptions::casualMessaging:
        return p.casualMessagingStyle;
    }
    return {};
}

QString NewPersonalizationOnboardingViewModel::selectedKey() const
{
    const StyleChoice* choice = findStyleChoice(categoryOf(m_currentStep), storedKey());
    // Returns the catalogue entry's key, so a stored key the catalogue doesn't know reads as "".
    return choice ? choice->key : QString();
}

QVariantList NewPersonalizationOnboardingViewModel::choices() const
{
    QVariantList out;
    // Builds a fresh list on every read. Views are told to re-read it through currentStepChanged,
    // because the cards depend only on the page.
    for (const StyleChoice& c : styleChoices(categoryOf(m_currentStep)))
        out << QVariantMap{{QStringLiteral("key"), c.key},
                           {QStringLiteral("title"), c.title},
                           {QStringLiteral("description"), c.description},
                           {QStringLiteral("example"), c.example}};
    return out;
}

void NewPersonalizationOnboardingViewModel::updateSelectedChoice()
{
    // True only when the stored key names a card of this page's category. For example, an empty
    // stored e-mail style gives false.
    setSelectedChoice(findStyleChoice(categoryOf(m_currentStep), storedKey()) != nullptr);
}

void NewPersonalizationOnboardingViewModel::moveToNextStep()
{
    // On the last page the page stays as it is, and only the selection state is recomputed.
    if (m_currentStep == Page::workMessaging)
        setPage(Page::email);
    else if (m_currentStep == Page::email)
        setPage(Page::casualMessaging);
    // Clearing before recomputing makes selectedChoiceChanged fire even when both pages already
    // hold a choice (true, then false, then true).
    setSelectedChoice(false);
    updateSelectedChoice();
}

void NewPersonalizationOnboardingViewModel::moveToPreviousStep()
{
    // On the first page nothing moves.
    if (m_currentStep == Page::casualMessaging)
        setPage(Page::email);
    else if (m_currentStep == Page::email)
        setPage(Page::workMessaging);
    setSelectedChoice(false);
    updateSelectedChoice();
}

void NewPersonalizationOnboardingViewModel::cardSelected()
{
    setSelectedChoice(true);
}

void NewPersonalizationOnboardingViewModel::selectCard(const QString& key)
{
    const PersonalizationOptions category = categoryOf(m_currentStep);
    // A key that isn't a card of this page's category is ignored, so nothing is written or saved.
    if (!findStyleChoice(category, key)) return;
    // The category was fixed before the lambda, so the key goes to the page that was shown when
    // the card was picked.
    m_preferences.update([&](PersonalizationPreferencesData& p) {
        switch (category) {
        case PersonalizationOptions::workMessaging:
            p.workMessagingStyle = key;
            break;
        case PersonalizationOptions::email:
            p.emailStyle = key;
            break;
        case PersonalizationOptions::casualMessaging:
            p.casualMessagingStyle = key;
            break;
        }
    });
    // Saved at once, so the pick survives even if the flow is left before Next.
    m_preferences.savePreferences();
    cardSelected();
}

void NewPersonalizationOnboardingViewModel::handleContinue()
{
    // Every page except the last just advances. Only the casual page finishes the picker.
    if (m_currentStep != Page::casualMessaging) {
        moveToNextStep();
        return;
    }
    // The flag is stored and saved before ended(), so anything reacting to ended() already sees
    // the picker as completed.
    m_preferences.update(
        [](PersonalizationPreferencesData& p) { p.hasCompletedPersonalizationOnboarding = true; });
    m_preferences.savePreferences();
    emit ended();
}

void NewPersonalizationOnboardingViewModel::setPage(Page page)
{
    // Setting the same page emits nothing. A real change also re-notifies progressNumber and
    // choices, which share currentStepChanged, and selectedKey.
    if (page == m_currentStep) return;
    m_currentStep = page;
    emit currentStepChanged();
    emit selectedKeyChanged();
}

void NewPersonalizationOnboardingViewModel::setSelectedChoice(bool chosen)
{
    // Emits only on a real change of the flag.
    if (chosen == m_selectedChoice) return;
    m_selectedChoice = chosen;
    emit selectedChoiceChanged();
}

} // namespace tarrow
