/*
 * Holds the language panel's working selection and auto-detect flag. reload() pulls both from the
 * attached SettingsViewModel, and each real change is pushed straight back into it. Attaching a
 * model triggers a reload. candidates are rebuilt on every read from the full catalogue, filtered
 * by the search text. chips are the selected codes sorted by display name.
 */
#include "ui/settings/LanguageSelectionModel.h"

#include "models/AppLanguage.h"
#include "ui/settings/SettingsViewModel.h"

#include <QVariantMap>
#include <algorithm>

namespace tarrow {

namespace {

QVariantMap entry(AppLanguage language)
{
    // The shape of each QML list item: the language's code and its display name.
    return {{QStringLiteral("code"), languageCode(language)},
            {QStringLiteral("displayName"), displayName(language)}};
}

} // namespace

LanguageSelectionModel::LanguageSelectionModel(QObject* parent) : QObject(parent) {}

void LanguageSelectionModel::setViewModel(SettingsViewModel* model)
{
    if (m_viewModel == model) return;
    m_viewModel = model;
    Q_EMIT viewModelChanged();
    reload();
}

void LanguageSelectionModel::setSearchText(const QString& text)
{
    if (m_searchText == text) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // candidates are computed on read, so this signal is all QML needs to fetch the filtered list
    // again.
    Q_EMIT candidatesChanged();
}

QStringList LanguageSelectionModel::candidateCodes(const QString& searchText)
{
    QStringList codes;
    for (const AppLanguageInfo& info : allAppLanguages()) {
        const QString code = languageCode(info.language);
        if (code.isEmpty()) continue; // automatic detection is the switch, never a card
        // Literal, case-insensitive, as typed; only the display name is searched.
        if (!searchText.isEmpty() && !displayName(info.language).contains(searchText, Qt::CaseInsensitive))
            continue;
        codes.append(code);
    }
    return codes;
}

QStringList LanguageSelectionModel::chipOrder(const QStringList& codes)
{
    // Each pair holds the code-point name and the code, so sorting orders by name first and by
    // code on a tie. Because the comparison is by raw code point after NFC, uppercase ASCII sorts
    // before lowercase and accented letters.
    std::vector<std::pair<std::u32string, QString>> named;
    for (const QString& code : codes) {
        const auto language = appLanguageFromCode(code);
        // Codes that name no known language are left out of the chips.
        if (!language) continue;
        const QString name = displayName(*language).normalized(QString::NormalizationForm_C);
        const QList<uint> ucs4 = name.toUcs4();
        named.emplace_back(std::u32string(ucs4.begin(), ucs4.end()), code);
    }
    std::sort(named.begin(), named.end());
    QStringList out;
    for (const auto& n : named)
        out.append(n.second);
    return out;
}

QVariantList LanguageSelectionModel::candidates() const
{
    QVariantList list;
    for (const QString& code : candidateCodes(m_searchText))
        list.append(entry(*appLanguageFromCode(code)));
    return list;
}

QVariantList LanguageSelectionModel::chips() const
{
    QVariantList list;
    for (const QString& code : chipOrder(m_selected))
        list.append(entry(*appLanguageFromCode(code)));
    return list;
}

void LanguageSelectionModel::reload()
{
    if (!m_viewModel) return;
    // Selection first, then auto-detect. Each setter writes back to the view model only when the
    // value differs from the working copy.
    setSelected(m_viewModel->selectedLanguageCodes());
    setTempIsAutoDetect(m_viewModel->isAutoDetectLanguage());
}

void LanguageSelectionModel::setSelected(QStringList codes)
{
    codes.removeDuplicates();
    // The comparison runs after duplicates are removed, so reloading an unchanged set emits
    // nothing and writes nothing back.
    const bool changed = codes != m_selected;
    m_selected = codes;
    if (changed) Q_EMIT tempSelectedLanguagesChanged();
    // Written back on every change, reloads included.
    if (changed && m_viewModel) m_viewModel->setSelectedLanguageCodes(m_selected);
}

void LanguageSelectionModel::setTempIsAutoDetect(bool on)
{
    if (m_autoDetect == on) return;
    m_autoDetect = on;
    Q_EMIT tempIsAutoDetectChanged();
    if (m_viewModel) m_viewModel->setIsAutoDetectLanguage(on);
}

void LanguageSelectionModel::toggle(const QString& code)
{
    const auto language = appLanguageFromCode(code);
    // The empty code, which is automatic detection, can never be toggled into the set.
    if (!language || code.isEmpty()) return;
    QStringList next = m_selected;
    // removeOne returns false when the code was absent, so the same call either deselects or
    // appends. With [en, de], toggle(de) gives [en] and toggle(fr) gives [en, de, fr].
    if (!next.removeOne(code)) next.append(code);
    setSelected(next);
}

void LanguageSelectionModel::remove(const QString& code)
{
    QStringList next = m_selected;
    // A code that is not selected changes nothing and emits nothing.
    if (next.removeOne(code)) setSelected(next);
}

} // namespace tarrow
