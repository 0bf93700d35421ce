#include "window/BackupListModel.h"

int BackupListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QString::fromStdString(list_.at(static_cast<std::size_t>(index.row())));
    return {};
}

std::size_t BackupListModel::add(std::string_view item)
{
    const std::size_t row = list_.placeFor(item);
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
    list_.add(item);
    endInsertRows();
    return row;
}

void BackupListModel::removeAt(std::size_t index)
{
    beginRemoveRows({}, static_cast<int>(index), static_cast<int>(index));
    list_.removeAt(index);
    endRemoveRows();
}

void BackupListModel::clear()
{
    beginResetModel();
    list_.clear();
    endResetModel();
}
