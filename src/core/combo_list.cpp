/*
 * Finds a text in a recent-values list or puts it first; a found item keeps its place and
 * spelling.
 */
#include "core/combo_list.h"

namespace mdlControl {

int AddToComboBoxList(QStringList& items, const QString& text) {
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) return int(i);
    items.prepend(text);
    while (items.size() > 8)
        items.removeLast();
    return 0;
}

} // namespace mdlControl
