/*
 * Asks for a text in a modal dialog over the main window and returns it.
 */
#include "input_box_ui.h"

#include "app/main_window_link.h"
#include "core/app_info.h"

#include <QInputDialog>

namespace mdlInputBoxUi {

std::optional<QString> ShowInputBox(const InputBoxRequest& r) {
    QInputDialog dlg(mdlMainWnd::Owner());
    dlg.setObjectName(QStringLiteral("dlgInputBox"));
    dlg.setWindowTitle(r.title.isEmpty() ? mdlApp::AppTitle() : r.title);
    dlg.setLabelText(r.prompt);
    dlg.setTextValue(r.defaultText);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // Accepting an emptied field returns an empty string, which the caller can tell from a cancel
    // (nullopt).
    return dlg.textValue();
}

} // namespace mdlInputBoxUi
