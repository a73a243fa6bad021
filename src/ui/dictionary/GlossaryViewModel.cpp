/*
 * Backs the dictionary page. The constructor relays store, tab and search changes to one
 * itemsChanged signal, and filteredItems rebuilds the visible list from the stores on each read.
 * Add, edit and delete start coroutines that call the stores and then update the form or the error
 * line. The duplicate check runs before each store call and only picks which message a failed call
 * shows. Each coroutine holds a QPointer to the model and stops after its await if the model has
 * been destroyed.
 */
#include "ui/dictionary/GlossaryViewModel.h"

#include "platform/foundation/Clock.h"
#include "ui/dictionary/GlossaryStores.h"

#include <QPointer>

namespace tarrow {

namespace {

// These names must match the strings the page puts in selectedTab, because filteredItems compares
// against them exactly.
const QString allTerms = QStringLiteral("All Terms");
const QString myTerms = QStringLiteral("My Terms");
const QString autoLearned = QStringLiteral("Auto-Learned");
const QString teamTerms = QStringLiteral("Team Terms");

// Flattens an entry for QML: the id without braces, a null variant when there is no replacement,
// and isTeam taken from the team tag.
QVariantMap toMap(const GlossaryItem& item)
{
    return {{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("term"), item.term},
            {QStringLiteral("replacementTerm"),
             item.replacementTerm ? QVariant(*item.replacementTerm) : QVariant()},
            {QStringLiteral("isReplacement"), item.isReplacement},
            {QStringLiteral("isTeam"), item.tag == GlossaryItemTag::team}};
}

} // namespace

GlossaryViewModel::GlossaryViewModel(GlossaryStores& stores, Clock& clock, ToastFunction toast,
                                     QObject* parent)
    : QObject(parent), m_stores(stores), m_clock(clock), m_toast(std::move(toast))
{
    connect(&m_stores, &GlossaryStores::personalItemsChanged, this, &GlossaryViewModel::itemsChanged);
    connect(&m_stores, &GlossaryStores::teamItemsChanged, this, &GlossaryViewModel::itemsChanged);
    // Tab and search changes refilter the list, so the page only has to listen to itemsChanged.
    connect(this, &GlossaryViewModel::selectedTabChanged, this, &GlossaryViewModel::itemsChanged);
    connect(this, &GlossaryViewModel::searchTextChanged, this, &GlossaryViewModel::itemsChanged);
}

std::vector<GlossaryItem> GlossaryViewModel::filteredItems() const
{
    const auto& personal = m_stores.personalItems();
    const auto& team = m_stores.teamItems();
    std::vector<GlossaryItem> items;
    // Only personal entries are scanned here, so team entries never appear in the My Terms or
    // Auto-Learned tabs.
    auto tagged = [&](GlossaryItemTag tag) {
        for (const auto& i : personal)
            if (i.tag == tag) items.push_back(i);
    };
    if (m_selectedTab == allTerms) {
        items = personal;
        items.insert(items.end(), team.begin(), team.end());
    } else if (m_selectedTab == myTerms) {
        tagged(GlossaryItemTag::manual);
    } else if (m_selectedTab == autoLearned) {
        tagged(GlossaryItemTag::autoLearned);
    } else if (m_selectedTab == teamTerms) {
        items = team;
    } else {
        // A tab name that matches none of the four falls back to the personal list alone.
        items = personal;
    }
    // Search is a case-insensitive substring match on the term only: "ap" keeps "Apple" and
    // "Grape" but drops "Banana", and replacements are not searched.
    if (!m_searchText.isEmpty())
        std::erase_if(items, [this](const GlossaryItem& i) {
            return !i.term.contains(m_searchText, Qt::CaseInsensitive);
        });
    std::stable_partition(items.begin(), items.end(),
                          [](const GlossaryItem& i) { return i.tag != GlossaryItemTag::team; });
    return items;
}

QVariantList GlossaryViewModel::filteredItemsList() const
{
    QVariantList list;
    for (const auto& i : filteredItems())
        list.append(toMap(i));
    return list;
}

int GlossaryViewModel::personalCount() const
{
    return int(m_stores.personalItems().size());
}

QString GlossaryViewModel::editingItemIdText() const
{
    return m_editingItemID ? m_editingItemID->toString(QUuid::WithoutBraces) : QString();
}

void GlossaryViewModel::setEditingItemIdText(const QString& id)
{
    // An empty or unparseable string gives a null QUuid, which clears the edit row; the signal
    // fires only when the value actually changes.
    const QUuid uuid(id);
    std::optional<QUuid> next = uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid);
    if (next == m_editingItemID) return;
    m_editingItemID = next;
    Q_EMIT editingItemIDChanged();
}

// Matches whole terms, ignoring case; except skips the entry being edited, so renaming "Foo" to
// "foo" is not counted as a duplicate of itself.
bool GlossaryViewModel::termExists(const std::vector<GlossaryItem>& list, const QString& term,
                                   std::optional<QUuid> except) const
{
    return std::any_of(list.begin(), list.end(), [&](const GlossaryItem& i) {
        return i.term.compare(term, Qt::CaseInsensitive) == 0 && (!except || i.id != *except);
    });
}

void GlossaryViewModel::addTerm()
{
    const QString term = m_newTerm.trimmed();
    if (term.isEmpty()) return;
    // Only the Team Terms tab adds to the team list; every other tab adds to the personal list.
    runAdd(term, m_selectedTab == teamTerms);
}

QCoro::Task<> GlossaryViewModel::runAdd(QString term, bool team)
{
    QPointer<GlossaryViewModel> self(this);
    // A replacement is sent only when the switch is on and the field is non-empty; with the switch
    // on and the field empty, the entry is still flagged as a replacement, just without one.
    const std::optional<QString> replacement = m_isReplacementEnabled && !m_newReplacementTerm.isEmpty()
                                                   ? std::optional<QString>(m_newReplacementTerm)
                                                   : std::nullopt;
    const bool isReplacement = m_isReplacementEnabled;
    // Checked against the list as it stood before the add, and used only to choose the error
    // message.
    const bool duplicate = termExists(team ? m_stores.teamItems() : m_stores.personalItems(), term);
    auto task = team ? m_stores.addTeamItem(term, replacement, isReplacement)
                     : m_stores.addItem(term, replacement, isReplacement);
    const bool ok = co_await std::move(task);
    if (!self) co_return;
    handleAddResult(ok, duplicate);
}

void GlossaryViewModel::handleAddResult(bool success, bool duplicate)
{
    if (!success) {
        showError(duplicate ? duplicateMessage : failureMessage);
        return;
    }
    // On success the add row is cleared; the replacement field is cleared only if the switch is on
    // when the result arrives.
    m_newTerm.clear();
    Q_EMIT newTermChanged();
    if (m_isReplacementEnabled) {
        m_newReplacementTerm.clear();
        Q_EMIT newReplacementTermChanged();
    }
}

void GlossaryViewModel::showError(const QString& message)
{
    m_showDuplicateError = true;
    m_errorMessage = message;
    Q_EMIT errorChanged();
    // Each failure hides the line 3 s later, also when a later failure set it again.
    m_clock.singleShot(errorVisibleMs, this, [this] {
        m_showDuplicateError = false;
        Q_EMIT errorChanged();
    });
}

void GlossaryViewModel::deleteTerm(const QString& id)
{
    const QUuid uuid(id);
    if (uuid.isNull()) return;
    const auto& team = m_stores.teamItems();
    // Membership in the team list decides which store call removes the entry; any other id goes to
    // the personal delete.
    const bool isTeam =
        std::any_of(team.begin(), team.end(), [&](const GlossaryItem& i) { return i.id == uuid; });
    runDelete(uuid, isTeam);
}

QCoro::Task<> GlossaryViewModel::runDelete(QUuid id, bool team)
{
    auto task = team ? m_stores.deleteTeamItem(id) : m_stores.deleteItem(id);
    co_await std::move(task);
}

void GlossaryViewModel::startEditing(const GlossaryItem& item)
{
    // Team entries cannot be edited from this page.
    if (item.tag == GlossaryItemTag::team) return;
    m_editingItemID = item.id;
    m_editTerm = item.term;
    m_editReplacementTerm = item.replacementTerm.value_or(QString());
    Q_EMIT editingItemIDChanged();
    Q_EMIT editTermChanged();
    Q_EMIT editReplacementTermChanged();
}

void GlossaryViewModel::startEditingId(const QString& id)
{
    const QUuid uuid(id);
    // Only entries visible under the current tab and search can be opened for editing; an unknown
    // id does nothing.
    for (const auto& i : filteredItems())
        if (i.id == uuid) return startEditing(i);
}

void GlossaryViewModel::saveEdit()
{
    if (!m_editingItemID) return;
    const QString term = m_editTerm.trimmed();
    if (term.isEmpty()) return;
    runEdit(*m_editingItemID, term);
}

QCoro::Task<> GlossaryViewModel::runEdit(QUuid id, QString term)
{
    QPointer<GlossaryViewModel> self(this);
    std::optional<QString> replacement;
    // The edited replacement is sent only if the stored entry is a replacement and the field is
    // non-empty; otherwise none is passed.
    for (const auto& i : m_stores.personalItems())
        if (i.id == id && i.isReplacement && !m_editReplacementTerm.isEmpty())
            replacement = m_editReplacementTerm;
    const bool duplicate = termExists(m_stores.personalItems(), term, id);
    auto task = m_stores.updateItem(id, term, replacement);
    const bool ok = co_await std::move(task);
    if (!self) co_return;
    handleEditResult(ok, duplicate);
}

void GlossaryViewModel::handleEditResult(bool success, bool duplicate)
{
    if (!success) {
        showError(duplicate ? duplicateMessage : failureMessage);
        return;
    }
    // Edit mode ends only on success, so a failed save keeps the row open with the typed values.
    m_editingItemID.reset();
    Q_EMIT editingItemIDChanged();
}

QCoro::Task<> GlossaryViewModel::refreshTeamTerms()
{
    QPointer<GlossaryViewModel> self(this);
    // Copied before the await; no toast is shown when none was supplied.
    ToastFunction toast = m_toast;
    auto task = m_stores.refreshTeamGlossary();
    const bool ok = co_await std::move(task);
    if (!self || !toast) co_return;
    if (ok)
        toast({QStringLiteral("Refreshed Glossary"), QStringLiteral("Team terms have been pulled!"),
               ToastKind::success, 3.0});
    else
        toast({QStringLiteral("Refresh Failed"),
               QStringLiteral("Team terms could not be loaded. Please try again."), ToastKind::error, 3.0});
}

void GlossaryViewModel::pageShown()
{
    auto task = m_stores.loadFromServer();
    Q_UNUSED(task);
}

} // namespace tarrow
