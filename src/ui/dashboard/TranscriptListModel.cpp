#include "ui/dashboard/TranscriptListModel.h"

#include "ui/dashboard/TranscriptText.h"

#include <QLocale>

namespace tarrow {

int TranscriptListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TranscriptListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size())) return {};
    const TranscriptItem& item = m_items[size_t(index.row())];
    switch (role) {
    case IdRole: return item.id;
    case TextRole: return item.text;
    case DateTextRole:
    {
        return transcriptDateText(item.date.toLocalTime(), QLocale());
    }
    case KindRole: return int(transcriptRowKind(item.text));
    case ShowMoreRole: return needsShowMore(item.text);
    case LoadingRole: return m_loading.contains(item.id);
    case IsLastRole: return index.row() == int(m_items.size()) - 1;
    default: return {};
    }
}

QHash<int, QByteArray> TranscriptListModel::roleNames() const
{
    return {{IdRole, "transcriptId"}, {TextRole, "text"},          {DateTextRole, "dateText"},
            {KindRole, "kind"},       {ShowMoreRole, "showMore"},  {LoadingRole, "isLoading"},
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
    beginInsertRows({}, start, start + int(last - first) - 1);
    m_items.insert(m_items.end(), first, last);
    endInsertRows();
    // The row that was last gains a divider.
    if (start > 0) Q_EMIT dataChanged(index(start - 1), index(start - 1), {IsLastRole});
}

void TranscriptListModel::setLoadingIds(const QSet<QString>& ids)
{
    const QSet<QString> changed = (ids - m_loading) + (m_loading - ids);
    m_loading = ids;
    for (int row = 0; row < int(m_items.size()); ++row)
        if (changed.contains(m_items[size_t(row)].id)) Q_EMIT dataChanged(index(row), index(row), {LoadingRole});
}

} // namespace tarrow
