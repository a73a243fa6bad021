#pragma once

#include "pipeline/styles/PersonalizationOptions.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarrow {

class PersonalizationPreferences;

// The style picker's pages: work messages, e-mail, casual messages. A card click stores its style
// at once; the last Next records that the picker was completed and emits ended().
class NewPersonalizationOnboardingViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingServices")
    Q_PROPERTY(Page currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(int progressNumber READ progressNumber NOTIFY currentStepChanged)
    Q_PROPERTY(bool selectedChoice READ selectedChoice NOTIFY selectedChoiceChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedKeyChanged)
    Q_PROPERTY(QVariantList choices READ choices NOTIFY currentStepChanged)
public:
    // The pages in the order the user meets them.
    enum class Page { workMessaging, email, casualMessaging };
    Q_ENUM(Page)

    NewPersonalizationOnboardingViewModel(PersonalizationPreferences& preferences,
                                          std::optional<Page> initialStep, QObject* parent = nullptr);

    Page currentStep() const { return m_currentStep; }
    int progressNumber() const { return int(m_currentStep) + 1; }
    bool selectedChoice() const { return m_selectedChoice; }
    // The stored key of the page's category when it is one of its cards, else "".
    QString selectedKey() const;
    // The page's cards: {key, title, description, example}, in catalogue order.
    QVariantList choices() const;
    static PersonalizationOptions categoryOf(Page page);

    Q_INVOKABLE void updateSelectedChoice();
    Q_INVOKABLE void moveToNextStep();
    Q_INVOKABLE void moveToPreviousStep();
    // A card was chosen (the cards stored it themselves).
    Q_INVOKABLE void cardSelected();
    // Stores a card's key for the page's category, then as cardSelected. Unknown keys do nothing.
    Q_INVOKABLE void selectCard(const QString& key);
    // Next: the following page, or on the last one the completion flag and ended().
    Q_INVOKABLE void handleContinue();

Q_SIGNALS:
    void currentStepChanged();
    void selectedChoiceChanged();
    void selectedKeyChanged();
    void ended();

private:
    void setPage(Page page);
    void setSelectedChoice(bool chosen);
    QString storedKey() const;

    PersonalizationPreferences& m_preferences;
    Page m_currentStep = Page::workMessaging;
    bool m_selectedChoice = false;
};

} // namespace tarrow
