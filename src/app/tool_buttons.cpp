/*
 * Builds toolbar buttons from a table of definitions and finds them again by the key kept as each
 * action's object name.
 */
#include "app/tool_buttons.h"

#include <QAction>
#include <QToolBar>

namespace mdlControl {

void AddToolButtons(QToolBar* bar, std::initializer_list<ToolButtonDef> buttons,
                    const std::function<void(const QString& key)>& onClick) {
    for (const ToolButtonDef& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = b.icon == QStyle::SP_CustomBase
                         ? bar->addAction(QString::fromUtf8(b.caption))
                         : bar->addAction(bar->style()->standardIcon(b.icon), QString::fromUtf8(b.caption));
        a->setObjectName(key);
        // The pointer is read unchecked, so a definition without a tip needs an empty text, not
        // null.
        if (*b.toolTip) a->setToolTip(QString::fromUtf8(b.toolTip));
        a->setVisible(b.shown);
        // Copies the handler and key, since both originals may be gone when the click comes.
        QObject::connect(a, &QAction::triggered, bar, [onClick, key] { onClick(key); });
    }
}

QAction* ToolButton(const QToolBar* bar, const QString& key) {
    for (QAction* a : bar->actions())
        if (a->objectName().compare(key, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

} // namespace mdlControl
