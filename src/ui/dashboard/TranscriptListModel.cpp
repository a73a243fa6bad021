/*
 * Holds the loaded history rows and the ids being re-transcribed, and works out each role's value
 * from a row when the view asks. Paging uses clear and append, while sync reconciles the rows with
 * a new range through removals, moves, inserts and in-place updates. Because isLast depends on
 * position, any change to the tail re-notifies the old and the new last row. setLoadingIds
 * notifies only the rows whose loading state flipped.
 */
#include "ui/dashboard/TranscriptListModel.h"

#include "ui/dashboard/TranscriptText.h"

#include <QHash>
#include <QLocale>

namespace tarrow {

int TranscriptListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TranscriptListModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows and unknown roles give an invalid QVariant.
    if (!index.isValid() || index.row() >= int(m_items.size())) return {};
    const TranscriptItem& item = m_items[size_t(index.row())];
    switch (role) {
    case IdRole:
        return item.id;
    case TextRole:
        return item.text;
    case DateTextRole: {
        // Formatted on each request in the default locale and local time; nothing is cached per
        // row.
        return transcriptDateText(item.date.toLocalTime(), QLocale());
    }
    case KindRole:
        return int(transcriptRowKind(item.text));
    case ShowMoreRole:
        return needsShowMore(item.text);
    case LoadingRole:
        return m_loading.contains(item.id);
    case IsLastRole:
        return index.row() == int(m_items.size()) - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptListModel::roleNames() const
{
    return {{IdRole, "transcriptId"}, {TextRole, "text"},         {DateTextRole, "dateText"},
            {KindRole, "kind"},       {ShowMoreRole, "showMore"}, {LoadingRole, "isLoading"},
            {IsLastRole, "isLast"}};
}

void TranscriptListModel::clear()
{
    if (m_items.empty()) return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void TranscriptListModel::append(std::vector<TranscriptItem>::const_iterator first,
                                 std::vector<TranscriptItem>::const_iterator last)
{
    if (first == last) return;
    const int start = int(m_items.size());
    // For example, five items appended after ten rows become rows 10 to 14.
    beginInsertRows({}, start, start + int(last - first) - 1);
    m_items.insert(m_items.end(), first, last);
    endInsertRows();
    // The row that was last gains a divider.
    if (start > 0) Q_EMIT dataChanged(index(start - 1), index(start - 1), {IsLastRole});
}

void TranscriptListModel::setLoadingIds(const QSet<QString>& ids)
{
    // A symmetric difference: with {a} loading before and {b} now, both a and b count as changed.
    const QSet<QString> changed = (ids - m_loading) + (m_loading - ids);
    m_loading = ids;
    for (int row = 0; row < int(m_items.size()); ++row)
        if (changed.contains(m_items[size_t(row)].id))
            Q_EMIT dataChanged(index(row), index(row), {LoadingRole});
}

void TranscriptListModel::sync(std::vector<TranscriptItem>::const_iterator first,
                               std::vector<TranscriptItem>::const_iterator last)
{
    const int wanted = int(last - first);
    QHash<QString, int> position;
    position.reserve(wanted);
    // Maps each id to its target index; a duplicate id keeps its last index, since QHash::insert
    // replaces the earlier one.
    for (int i = 0; i < wanted; ++i)
        position.insert(first[i].id, i);
    const QString lastIdBefore = m_items.empty() ? QString() : m_items.back().id;

    // Rows that are gone, bottom up, a run at a time.
    for (int row = int(m_items.size()) - 1; row >= 0;) {
        if (position.contains(m_items[size_t(row)].id)) {
            --row;
            continue;
        }
        // Extends the run upward, so that gone rows 3, 4 and 5 leave in a single removal of rows 3
        // to 5.
        int top = row;
        while (top > 0 && !position.contains(m_items[size_t(top - 1)].id))
            --top;
        beginRemoveRows({}, top, row);
        m_items.erase(m_items.begin() + top, m_items.begin() + row + 1);
        endRemoveRows();
        row = top - 1;
    }
    // The rows that stay, in their new order (a moved date is the only way they reorder).
    const auto inOrder = [&] {
        for (size_t row = 1; row < m_items.size(); ++row)
            if (position.value(m_items[row - 1].id) > position.value(m_items[row].id)) return false;
        return true;
    };
    // A selection sort that stops as soon as the rows are in target order; each pass moves the row
    // with the smallest target index up to target.
    for (int target = 0; !inOrder() && target < int(m_items.size()); ++target) {
        int best = target;
        for (int row = target + 1; row < int(m_items.size()); ++row)
            if (position.value(m_items[size_t(row)].id) < position.value(m_items[size_t(best)].id))
                best = row;
        if (best == target) continue;
        // The row moves up, so target is its destination row both before and after the move.
        beginMoveRows({}, best, best, {}, target);
        TranscriptItem moved = std::move(m_items[size_t(best)]);
        m_items.erase(m_items.begin() + best);
        m_items.insert(m_items.begin() + target, std::move(moved));
        endMoveRows();
    }
    // New rows where they belong, a run at a time; then what changed in the rows that stayed.
    for (int i = 0; i < wanted;) {
        // The same id sits at i, so the whole items are compared and a full-row change is sent
        // only when they differ.
        if (i < int(m_items.size()) && m_items[size_t(i)].id == first[i].id) {
            if (!(m_items[size_t(i)] == first[i])) {
                m_items[size_t(i)] = first[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            ++i;
            continue;
        }
        const bool atEnd = i >= int(m_items.size());
        int end = i + 1;
        // The run of new rows lasts until the row now at i appears in the target, or to the end
        // once past the existing rows. With rows [a, c] and target [a, b, x, c], b and x go in as
        // rows 1 and 2.
        while (end < wanted && (atEnd || first[end].id != m_items[size_t(i)].id))
            ++end;
        beginInsertRows({}, i, end - 1);
        m_items.insert(m_items.begin() + i, first + i, first + end);
        endInsertRows();
        i = end;
    }
    // The divider follows the last row.
    if (!m_items.empty() && m_items.back().id != lastIdBefore) {
        // position holds the old last row's target index, which is also its row once the sync is
        // done.
        const auto before = position.find(lastIdBefore);
        if (before != position.end()) Q_EMIT dataChanged(index(*before), index(*before), {IsLastRole});
        Q_EMIT dataChanged(index(int(m_items.size()) - 1), index(int(m_items.size()) - 1), {IsLastRole});
    }
}

} // namespace tarrow
