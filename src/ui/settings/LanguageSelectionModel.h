#pragma once

#include "ui/settings/SettingsViewModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace tarrow {

// The language panel's working copy: the selected set and the auto-detect switch, reloaded from the
// settings model each time the panel shows and written back into it on every change; the search
// over display names (never codes).
class LanguageSelectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarrow::SettingsViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Codes, in the set's order.
    Q_PROPERTY(
        QStringList tempSelectedLanguages READ tempSelectedLanguages NOTIFY tempSelectedLanguagesChanged)
    Q_PROPERTY(
        bool tempIsAutoDetect READ tempIsAutoDetect WRITE setTempIsAutoDetect NOTIFY tempIsAutoDetectChanged)
    // Each: {code, displayName}; every language but automatic detection, filtered by searchText.
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY candidatesChanged)
    // The selected languages as {code, displayName}, by display name in code-point order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY tempSelectedLanguagesChanged)
public:
    explicit LanguageSelectionModel(QObject* parent = nullptr);

    SettingsViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(SettingsViewModel* model);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QStringList tempSelectedLanguages() const { return m_selected; }
    bool tempIsAutoDetect() const { return m_autoDetect; }
    void setTempIsAutoDetect(bool on);
    QVariantList candidates() const;
    QVariantList chips() const;

    // The working state from the model again (each showing of the panel).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggle(const QString& code);
    Q_INVOKABLE void remove(const QString& code);
    Q_INVOKABLE bool isSelected(const QString& code) const { return m_selected.contains(code); }

    // The pieces, for the tests.
    static QStringList candidateCodes(const QString& searchText);
    static QStringList chipOrder(const QStringList& codes);

Q_SIGNALS:
    void viewModelChanged();
    void searchTextChanged();
    void tempSelectedLanguagesChanged();
    void tempIsAutoDetectChanged();
    void candidatesChanged();

private:
    void setSelected(QStringList codes);

    QPointer<SettingsViewModel> m_viewModel;
    QString m_searchText;
    QStringList m_selected;
    bool m_autoDetect = false;
};

} // namespace tarrow
