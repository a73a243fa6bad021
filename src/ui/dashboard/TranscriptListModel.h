#pragma once

#include "models/TranscriptItem.h"

#include <QAbstractListModel>
#include <QSet>
#include <vector>

namespace tarrow {

// The loaded pages of the history as rows for a lazily built ListView.
class TranscriptListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        DateTextRole,
        KindRole,
        ShowMoreRole,
        LoadingRole,
        IsLastRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<TranscriptItem>& items() const { return m_items; }
    void clear();
    void append(std::vector<TranscriptItem>::const_iterator first,
                std::vector<TranscriptItem>::const_iterator last);
    void setLoadingIds(const QSet<QString>& ids);
    // Makes the rows equal to `rows` with the fewest changes: rows gone are removed, new ones
    // inserted where they belong, moved ones moved and changed ones updated in place, so a view
    // keeps its place and its rows.
    void sync(std::vector<TranscriptItem>::const_iterator first,
              std::vector<TranscriptItem>::const_iterator last);

private:
    std::vector<TranscriptItem> m_items;
    QSet<QString> m_loading;
};

} // namespace tarrow
