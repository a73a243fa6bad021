// Adding, changing and deleting personal entries: shown at once, uploaded whole, undone on failure.
#include "account/ErrorText.h"
#include "glossary/GlossaryService.h"
#include "platform/foundation/Logger.h"

#include <QPointer>
#include <algorithm>

namespace tarrow {

namespace {
// Returns the first item with that id, or end() when none has it, so callers test for end() before
// dereferencing.
std::vector<GlossaryItem>::iterator findById(std::vector<GlossaryItem>& items, const QUuid& id)
{
    return std::find_if(items.begin(), items.end(), [&](const GlossaryItem& i) { return i.id == id; });
}

// Duplicate test ignoring case over the whole list, so "Qt" and "QT" collide; except skips the
// item being renamed, letting item A go from "Qt" to "QT".
bool termTaken(const std::vector<GlossaryItem>& items, const QString& term,
               const std::optional<QUuid>& except)
{
    const QString lowered = term.toLower();
    return std::any_of(items.begin(), items.end(), [&](const GlossaryItem& i) {
        return (!except || i.id != *except) && i.term.toLower() == lowered;
    });
}
} // namespace

// Emits first so the changed list shows before the upload ends. Any exception is logged with the
// prefix and turned into an outcome, so callers never see it. self keeps m_generation from being
// read after this object is gone.
QCoro::Task<GlossaryService::UploadOutcome> GlossaryService::publishAndUpload(QString failurePrefix)
{
    Q_EMIT glossaryItemsChanged();
    const quint64 generation = m_generation;
    QPointer<GlossaryService> self(this);
    try {
        co_await uploadCurrent();
        co_return UploadOutcome::uploaded;
    } catch (...) {
        tlog(failurePrefix + describeException(std::current_exception()));
    }
    // Replaced meanwhile (a reload, another user): the change to undo is gone with the old list.
    co_return self&& generation == m_generation ? UploadOutcome::failed : UploadOutcome::failedAfterReplace;
}

QCoro::Task<bool> GlossaryService::addItem(QString term, std::optional<QString> replacementTerm,
                                           bool isReplacement)
{
    const QString trimmed = term.trimmed();
    // Refused with no change when the trimmed term is empty, edits are not allowed, or the term
    // exists in any case.
    if (trimmed.isEmpty() || !canChange() || termTaken(m_items, trimmed, std::nullopt)) co_return false;

    GlossaryItem item;
    item.id = QUuid::createUuid();
    item.term = trimmed;
    item.replacementTerm = std::move(replacementTerm);
    item.isEnabled = true;
    item.tag = GlossaryItemTag::manual;
    item.isReplacement = isReplacement;
    m_items.push_back(item);
    const auto outcome = co_await publishAndUpload(QStringLiteral("❌ Failed to add item: "));
    if (outcome == UploadOutcome::uploaded) co_return true;
    if (outcome == UploadOutcome::failed) {
        // Removed by id, not pop_back, because other items may have been appended while the upload
        // waited; after failedAfterReplace nothing is undone.
        std::erase_if(m_items, [&](const GlossaryItem& i) { return i.id == item.id; });
        Q_EMIT glossaryItemsChanged();
    }
    co_return false;
}

QCoro::Task<bool> GlossaryService::updateItem(QUuid id, std::optional<QString> term,
                                              std::optional<QString> replacementTerm,
                                              std::optional<bool> isReplacement)
{
    auto found = findById(m_items, id);
    if (found == m_items.end() || !canChange()) co_return false;
    const GlossaryItem old = *found;
    GlossaryItem changed = old;
    // All checks run before *found is written, so a refused rename leaves the list untouched. A
    // given replacementTerm overwrites the old one; nullopt keeps it, so this method cannot clear
    // it.
    if (term) {
        const QString trimmed = term->trimmed();
        if (trimmed.isEmpty() || termTaken(m_items, trimmed, id)) co_return false;
        changed.term = trimmed;
    }
    if (replacementTerm) changed.replacementTerm = std::move(replacementTerm);
    if (isReplacement) changed.isReplacement = *isReplacement;
    *found = changed;
    const auto outcome = co_await publishAndUpload(QStringLiteral("❌ Failed to update item: "));
    if (outcome == UploadOutcome::uploaded) co_return true;
    // Found again by id: other changes may have moved or removed it meanwhile.
    if (outcome == UploadOutcome::failed) {
        auto now = findById(m_items, id);
        if (now != m_items.end()) {
            *now = old;
            Q_EMIT glossaryItemsChanged();
        }
    }
    co_return false;
}

QCoro::Task<bool> GlossaryService::deleteItem(QUuid id)
{
    auto found = findById(m_items, id);
    if (found == m_items.end() || !canChange()) co_return false;
    const GlossaryItem removed = *found;
    const auto position = std::distance(m_items.begin(), found);
    m_items.erase(found);
    const auto outcome = co_await publishAndUpload(QStringLiteral("❌ Failed to delete item: "));
    if (outcome == UploadOutcome::uploaded) co_return true;
    // Put back at its old index, clamped to the current size: removed at 5 from a list now of 3
    // items, it returns at 3, the end. The id test keeps it from appearing twice.
    if (outcome == UploadOutcome::failed && findById(m_items, id) == m_items.end()) {
        const auto at = std::min<std::ptrdiff_t>(position, std::ssize(m_items));
        m_items.insert(m_items.begin() + at, removed);
        Q_EMIT glossaryItemsChanged();
    }
    co_return false;
}

} // namespace tarrow
