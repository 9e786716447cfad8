#pragma once
// Toolbars whose buttons the windows address by key (the caption's own name, "Add", "Exit" ...): a
// button's QAction carries the key as its object name, and a click hands the key to the window.
#include <QString>
#include <QStyle>
#include <functional>
#include <initializer_list>

class QAction;
class QToolBar;

namespace mdlControl {

struct ToolButtonDef {
    const char* caption;
    const char* key;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase; // SP_CustomBase: no icon
    const char* toolTip = "";
    bool shown = true;
};

// Adds the buttons in order; a click runs onClick with the button's key.
void AddToolButtons(QToolBar* bar, std::initializer_list<ToolButtonDef> buttons,
                    const std::function<void(const QString& key)>& onClick);
// The button of a key, compared without regard to case; null when the bar has none.
QAction* ToolButton(const QToolBar* bar, const QString& key);

} // namespace mdlControl
