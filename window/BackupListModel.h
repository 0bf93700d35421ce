// The backup list as the list box lstFiles shows it.
#pragma once

#include "core/project/BackupList.h"

#include <QAbstractListModel>

#include <cstddef>
#include <string_view>

// The item list of lstFiles as a Qt model.
class BackupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    std::size_t add(std::string_view item);
    void removeAt(std::size_t index);
    void clear();
    const SortedStringList& list() const { return list_; }

private:
    SortedStringList list_;
};
