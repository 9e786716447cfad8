// Who opens the goods window: the navigation and the main command (the catalogue), the record
// windows' goods pickers. One shared window serves them; an opener that needs it for another mode or
// parent while it is open gets a window of its own, so nobody's picker is turned around under them.
#include "stock/goods/frm_goods.h"

#include "app/app_links.h"
#include "app/main_window_link.h"
#include "records/records_links.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"

#include <QPointer>

namespace mdlGoods {

namespace {

QPointer<frmGoods>& sharedGoodsSlot() {
    static QPointer<frmGoods> shared;
    return shared;
}

QWidget* goodsOwner(QWidget* parent) {
    if (parent) return parent->window();
    if (auto* main = mdlLinks::App().mainWindow) return main->Window();
    return nullptr;
}

void showGoodsWindow(frmGoods* w, bool modal) {
    if (modal) {
        w->exec();
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

} // namespace

frmGoods* SharedGoods(QWidget* owner) {
    QPointer<frmGoods>& shared = sharedGoodsSlot();
    if (!shared) shared = new frmGoods(owner);
    return shared;
}

frmGoods* OpenGoods(int lngType, QWidget* parent, const clsMtl* start, long msgID, int editTextBox, bool modal) {
    frmGoods* w = SharedGoods(goodsOwner(parent));
    const bool inUse = w->isVisible() && w->IsLoaded();
    if (inUse && !w->SameUse(lngType, parent, editTextBox)) {
        // Busy for someone else: this opener gets its own window.
        w = new frmGoods(goodsOwner(parent));
        w->setAttribute(Qt::WA_DeleteOnClose);
    } else if (inUse) {
        if (msgID != 0) w->SetMsgID(msgID);
        if (start) w->FindPos(*start, QStringLiteral("Code"), false);
        showGoodsWindow(w, false);
        return w;
    }
    w->Init(lngType, parent, start);
    if (msgID != 0) w->SetMsgID(msgID);
    if (editTextBox == 1) w->SetEditTextBox();
    showGoodsWindow(w, modal);
    return w;
}

void InstallGoodsWindow() {
    mdlLinks::Shell().navWindows[QStringLiteral("frmGoods")] = [](const mdlNav::NavRecipe& r, QWidget*) {
        OpenGoods(0, nullptr, nullptr, r.Arg(QStringLiteral("SetMsgID"), 0).toInt(), 0, false);
        return QString();
    };
    RecordsLinks& records = mdlLinks::Records();
    // A field's picker: a window of its own, for one goods item.
    records.showGoods = [](QWidget* parent, bool modal) {
        auto* w = new frmGoods(goodsOwner(parent));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Init(1, parent, nullptr);
        w->SetEditTextBox();
        showGoodsWindow(w, modal);
    };
    // A page's picker: the shared window, starting at the page's current line.
    records.showPageGoods = [](QWidget* parent, const clsMtl* start) {
        const bool modal = parent && parent->window()->isModal();
        OpenGoods(1, parent, start, 0, 0, modal);
    };
}

} // namespace mdlGoods
