#pragma once
// Closing the windows a test left open.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace vrtest {

// Deletes the top-level windows `pick` chooses. The list is taken first and each window is held by a
// guard: deleting one deletes the windows it owns, which may come later in the list.
template <class Pick> void DeleteTopLevels(Pick pick) {
    QList<QPointer<QWidget>> chosen;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (pick(top)) chosen << top;
    for (const QPointer<QWidget>& top : chosen)
        delete top.data();
}

} // namespace vrtest
