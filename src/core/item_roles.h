#pragma once
// Item data roles shared by the layers: the key of a tree node (set by the group trees) and of a
// list item (set by the command centre's lists), both read by the caption tables.
#include <Qt>

namespace vb {

constexpr int kNodeKeyRole = Qt::UserRole + 40;
constexpr int kListKeyRole = Qt::UserRole;

} // namespace vb
