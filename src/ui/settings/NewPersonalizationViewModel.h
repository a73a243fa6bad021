#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace tarrow {

class UserPreferences;

// Behind the style-matching page: the master switch (written through to the settings store on every
// set) and the selected category tab. One per page instance.
class NewPersonalizationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's host")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool personalizationEnabled READ personalizationEnabled WRITE setPersonalizationEnabled NOTIFY
                   personalizationEnabledChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // The tab bar's text selection: a raw value in, a raw value out; any other text selects the first tab.
    Q_PROPERTY(
        QString selectedTabTitle READ selectedTabTitle WRITE setSelectedTabTitle NOTIFY selectedTabChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
public:
    explicit NewPersonalizationViewModel(UserPreferences& preferences, QObject* parent = nullptr);

    bool isLoading() const { return false; }
    bool personalizationEnabled() const { return m_enabled; }
    void setPersonalizationEnabled(bool enabled);
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QString selectedTabTitle() const;
    void setSelectedTabTitle(const QString& title);
    QStringList tabTitles() const;

Q_SIGNALS:
    void isLoadingChanged();
    void personalizationEnabledChanged();
    void selectedTabChanged();

private:
    UserPreferences& m_preferences;
    bool m_enabled;
    int m_selectedTab = 0;
};

} // namespace tarrow
