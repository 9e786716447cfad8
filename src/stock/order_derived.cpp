/*
 * Builds new orders from an existing order or from a grid of used goods, and fills the "Oper"
 * toolbar menu offering such actions. DerivedTargetOfKey turns a menu key into a target type, and
 * source type plus target type give the DerivedKind that steers BuildRelOrder. Both builders
 * prepare the header in memory, copy the grid, do their order and line writes inside RunOrderWork,
 * and open the new order only once that reports success. InitOperCmds has to fill the menu before
 * InitOperCmdsSC sets which of its items are enabled.
 */
#include "stock/order_derived.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/dates.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "shell/shell_links.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_save.h"
#include "stock/order_save_service.h"
#include "stock/order_save_support.h"
#include "stock/order_state.h"
#include "stock/order_writes.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace mdlJxc {

namespace {

// The rule set for a new order: it decides the warehouses, the sign of InOutType, the remark,
// which tables are updated and how the result is shown. None means the pair of types cannot be
// derived.
enum class DerivedKind { None, Return, Issue, Purchase, Stock };

// The pair decides, not either type alone: 31 to 33 is Return, 6 to 51 is Issue, 6 to 1 is
// Purchase and 1 to 31 is Stock, while 31 to 41 matches no rule and gives None.
DerivedKind derivedKindOf(long source, long target) {
    const bool fromStock = source == 6 || source == 31 || source == 41 || source == 53 || source == 6003;
    if (fromStock && (target == 33 || target == 42)) return DerivedKind::Return;
    if (fromStock && target == 51) return DerivedKind::Issue;
    if (fromStock && target == 1) return DerivedKind::Purchase;
    if ((source == 1 || source == 2) && (target == 31 || target == 41)) return DerivedKind::Stock;
    return DerivedKind::None;
}

// The lines of the source window as copies on a grid of their own, so the window's lines keep their
// IDs and references whatever the new order's lines become.
std::unique_ptr<vgrid::FlexGrid> derivedLinesOf(vgrid::FlexGrid* grid) {
    // A null grid yields an empty grid rather than a null pointer, so callers can use the result
    // unchecked.
    auto copy = std::make_unique<vgrid::FlexGrid>();
    if (!grid) return copy;
    copy->SetCols(grid->Cols());
    copy->SetFixedCols(0);
    copy->SetRows(grid->Rows());
    copy->SetFixedRows(grid->FixedRows());
    copy->SetFixedCols(grid->FixedCols());
    for (int c = 0; c < grid->Cols(); ++c)
        copy->SetColKey(c, grid->ColKey(c));
    for (int r = 0; r < grid->Rows(); ++r) {
        for (int c = 0; c < grid->Cols(); ++c)
            copy->SetTextMatrix(r, c, grid->TextMatrix(r, c));
        // Rows whose record is missing or is not a clsMtl keep only their cell text in the copy.
        if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r)))
            mdlGridEx::SetRowRecord(copy.get(), r, line->Clone());
    }
    return copy;
}

// The part of InitOrderInfo's output that a new order needs; kindInfoOf drops the other outputs.
struct KindInfo {
    QString caption, preCode, format;
    long inOutType = 0;
};

KindInfo kindInfoOf(long kind) {
    KindInfo k;
    long grid = 0, soft = 0, relGrid = 0;
    QString path, rpt;
    InitOrderInfo(kind, grid, k.caption, soft, k.inOutType, k.preCode, k.format, relGrid, path, rpt);
    return k;
}

// Opens the new order in an order window through its opener; until that window exists the user is
// told the new order's number.
void openDerivedOrder(const clsOrder& order, bool modal) {
    const auto& windows = mdlLinks::Shell().navWindows;
    const auto it = windows.find(QStringLiteral("dlgOrder"));
    if (it == windows.end() || !it->second) {
        MsgBox(QStringLiteral("已生成单据[%1]，单据窗口功能暂未提供。").arg(order.Code), vbInformation);
        return;
    }
    mdlNav::NavRecipe recipe;
    recipe.kind = mdlNav::NavRecipe::Window;
    recipe.window = QStringLiteral("dlgOrder");
    recipe.newInstance = true;
    recipe.modal = modal;
    // The window gets the order's code and type, not the object, so the order has to be saved
    // before this call.
    recipe.calls = {{QStringLiteral("Init"), {order.Code, qlonglong(order.OrderType()), 0, 0, QString()}}};
    it->second(recipe, mdlMainWnd::Owner());
}

// The earlier orders of the target kind generated from the source go through the delete path, so
// their stock and references follow; orders entered by hand against the source stay.
void dropEarlierDerivedOrRaise(const QString& sourceCode, long targetType) {
    // Only the table name, which comes from the type, is joined into the SQL; the code and type
    // are bound as parameters.
    const QString table = OrderTblOrRaise(targetType);
    RecordsetPtr rs = OrderSaveConn().OpenOrRaise(QStringLiteral("Select Code From ") + table +
                                                      QStringLiteral(" Where OldCode=? And OrderType=?"),
                                                  {sourceCode, qlonglong(targetType)});
    // All codes are collected and the recordset closed before the first delete, so no cursor is
    // open on the table while its rows are being removed.
    QStringList codes;
    for (; !rs->EOF_(); rs->MoveNext())
        codes << rs->Value(0).toString();
    rs->Close();
    for (const QString& code : codes) {
        clsOrder old;
        old.Code = code;
        std::shared_ptr<vdb::Recordset> header;
        // An order that was listed but cannot be read stops the whole work by raising, so the new
        // order is not added beside a leftover one.
        if (!GetOrderInfo(old, targetType, header))
            vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("读取单据[%1]失败").arg(code));
        if (header) header->Close();
        DeleteWholeOrderOrRaise(old);
    }
}

} // namespace

// Case does not matter here. An unknown key gives 0, which derivedKindOf maps to None, so
// BuildRelOrder then returns without doing anything.
long DerivedTargetOfKey(const QString& key) {
    static const QHash<QString, long> targets{
        {QStringLiteral("buildcgrkd"), 31}, {QStringLiteral("buildxsckd"), 41},
        {QStringLiteral("buildcklld"), 51}, {QStringLiteral("buildscddtocgdd"), 1},
        {QStringLiteral("buildcgthd"), 33}, {QStringLiteral("buildxsthd"), 42}};
    return targets.value(key.toLower(), 0);
}

// Clones the source header, rewrites the fields that differ by kind, and saves header, lines and
// back references as one piece of work. An unsupported pair of types returns ok false with an
// empty message and no box. On success the source object is refreshed if it came from the store;
// on failure it is put back as it was.
DerivedOrderOutcome BuildRelOrder(clsOrder& source, long targetType, vgrid::FlexGrid* grid,
                                  const QString& dateText,
                                  const std::function<bool(const OrderSaveOutcome&)>& tellRefusal) {
    DerivedOrderOutcome out;
    const DerivedKind gen = derivedKindOf(source.OrderType(), targetType);
    if (gen == DerivedKind::None) return out;
    if (gen == DerivedKind::Issue && source.FlagF == 1) {
        out.message = QStringLiteral("已经引用完毕，不能再生成领料出库单！");
        MsgBox(out.message, vbExclamation);
        return out;
    }
    const long K = source.OrderType();
    const QString S = source.Code;
    // The new header starts as a full copy, so whatever is not reassigned below carries over from
    // the source. For Stock that includes the warehouses and InOutType.
    OrderPtr made = source.Clone();
    clsOrder& n = *made;
    switch (gen) {
    case DerivedKind::Return:
        // A return sends goods back the way they came, so the warehouse changes sides and the sign
        // flips. For target 33, a source with InCK "A" and InOutType 1 gives OutCK "A", an empty
        // InCK and InOutType -1.
        if (targetType == 33) {
            n.OutCK = n.InCK;
            n.InCK.clear();
        } else {
            n.InCK = n.OutCK;
            n.OutCK.clear();
        }
        n.InOutType = -source.InOutType;
        break;
    case DerivedKind::Issue:
    case DerivedKind::Purchase:
        n.OutCK = source.InCK;
        n.InCK.clear();
        n.InOutType = gen == DerivedKind::Issue ? -1 : 1;
        break;
    default:
        break;
    }
    const KindInfo info = kindInfoOf(targetType);
    n.SetOrderType(targetType);
    n.OrderCaption = info.caption;
    // This link is what dropEarlierDerivedOrRaise searches by when the same source is derived
    // again.
    n.OldCode = S;
    n.BillMan = gSession.UserName;
    if (gen == DerivedKind::Purchase || gen == DerivedKind::Stock) n.EmpMan = gSession.UserName;
    // The clone brought along the source's check and completion marks; a new order starts with
    // neither.
    n.CheckFlag = 0;
    n.FlagF = 0;
    switch (gen) {
    case DerivedKind::Return:
        n.Remark = source.OrderCaption + QStringLiteral("[") + source.BillDate + QStringLiteral("]产生");
        break;
    case DerivedKind::Issue:
        n.Remark = K == 6003 ? QStringLiteral("由维修单[") + S + QStringLiteral("]产生")
                             : QStringLiteral("直拨领用单由采购入库单[") + S + QStringLiteral("]产生");
        break;
    case DerivedKind::Purchase:
        n.Remark = QStringLiteral("生产订单[") + S + QStringLiteral("]采购订单");
        break;
    default:
        n.Remark = source.OrderCaption + QStringLiteral("[") + S + QStringLiteral("在") + source.BillDate +
                   QStringLiteral("]产生");
        break;
    }
    QString format = info.format, day = dateText;
    n.Code = mdlSystem::GetNewOrderCode(targetType, info.preCode, format, day);
    // The clone carries the source's ID, which must not stay on an order that has yet to be added.
    n.ID = 0;
    std::unique_ptr<vgrid::FlexGrid> lines = derivedLinesOf(grid);
    // A source its window read from the store: the new order is made from that copy, so the stored
    // one must still be it.
    const bool storedSource = source.ID > 0 || !source.StoredRow.isEmpty();
    // Kept because the work overwrites source near its end; a failure after that point would
    // otherwise leave the window with values that were not kept.
    const clsOrder sourceBefore = source;
    const OrderSaveOutcome saved = RunOrderWork(
        "BuildRelOrder", n, QStringLiteral("单据[%1]未能生成：%2"),
        [&] {
            // Comes before any write, so a source that no longer matches its stored copy stops the
            // work before earlier orders are deleted.
            if (storedSource) HoldStoredOrderOrRaise(source, OrderAct::Derive);
            // Has to run before AddOrder: the new order has the same OldCode and type and would be
            // found and deleted too. Issue and Purchase skip this, so deriving them again adds
            // another order beside the earlier ones.
            if (gen == DerivedKind::Return || gen == DerivedKind::Stock)
                dropEarlierDerivedOrRaise(S, targetType);
            OrderWriteFault fault;
            if (!AddOrder(n, &fault)) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
            long direction = gen == DerivedKind::Return || gen == DerivedKind::Stock ? n.InOutType : -1;
            // A return uses the side filled in above: for target 33 that is OutCK, which was the
            // source's InCK. Stock passes no warehouse for the whole order.
            QString warehouse = gen == DerivedKind::Return  ? (targetType == 33 ? n.OutCK : n.InCK)
                                : gen == DerivedKind::Stock ? QString()
                                                            : n.OutCK;
            long flag = 1;
            StockTouch touch;
            SaveMtlsOrRaise(n, lines.get(), direction, warehouse, flag, touch);
            vdb::Vollex11Conn& conn = OrderSaveConn();
            // Both updates find the lines by the new order's code, so they must follow
            // SaveMtlsOrRaise. Purchase lines are in a different table and leave the source's
            // executed amounts and flag alone.
            if (gen == DerivedKind::Purchase) {
                conn.ExecuteOrRaise(
                    QStringLiteral("Update JXC_OrderCJB Set RelBillCode=?, XQDate=? Where BillCode=?"),
                    {S, mdlSystem::Today(), n.Code});
            } else {
                // The lines now reference the source, which learns what they executed.
                conn.ExecuteOrRaise(
                    QStringLiteral("Update JXC_IOCKCJB Set RelBillCode=?, RelOrderType=? Where BillCode=?"),
                    {S, qlonglong(K), n.Code});
                UpdateRelOrderExecOrRaise(S, targetType, K, &n);
                UpdateRelOrderFlagOrRaise(S, K);
            }
            ApplyStockTouchOrRaise(touch);
            // What this work wrote into the source (its marks, executed and returned amounts) is the
            // window's own: it goes on from the source as now stored.
            if (storedSource) TakeStoredOrderOrRaise(source);
        },
        [&] {
            n.ID = 0;
            source = sourceBefore;
        });
    if (!saved.ok) {
        source = sourceBefore;
        out.message = saved.message;
        // The callback is offered every failure, not only refusals. Returning true means it has
        // told the user, which suppresses the message box; without a callback the box is shown.
        if (!tellRefusal || !tellRefusal(saved)) MsgBox(out.message, vbExclamation);
        return out;
    }
    // The order is saved from here on, so ok stays true even if no order window can be opened and
    // only its number is shown.
    out.ok = true;
    out.code = n.Code;
    bool show = true, modal = false;
    QString message;
    switch (gen) {
    case DerivedKind::Issue:
        // An issue from type 6 or 6003 opens modally for completion; from 31, 41 or 53 it is made
        // with neither message nor window. A Return opens its window without a message, and
        // Purchase opens modally.
        show = modal = K == 6 || K == 6003;
        if (show)
            message =
                QStringLiteral("已经成功生成领料单，还有领料仓，领料部门，领料人等信息还未完善，请继续完善");
        break;
    case DerivedKind::Purchase:
        modal = true;
        message = QStringLiteral("已经成功生成采购订单，还有供应商信息未完善，请继续完善");
        break;
    case DerivedKind::Stock:
        message = QStringLiteral("已经成功生成[") + info.caption +
                  QStringLiteral("]，还有部分信息未完善，请继续完善并保存");
        break;
    default:
        break;
    }
    if (!message.isEmpty()) MsgBox(message, vbExclamation);
    if (show) openDerivedOrder(n, modal);
    return out;
}

// Makes a type 51 order straight from the grid, with no source order, so no back reference is
// written and no earlier order is dropped. Quantities come from the SumAmount column and cost
// prices from AvgPrice.
DerivedOrderOutcome BuildLLOrderByUse(const QString& text, vgrid::FlexGrid* grid) {
    Q_UNUSED(text);
    DerivedOrderOutcome out;
    clsOrder n;
    n.InOutType = -1;
    const KindInfo info = kindInfoOf(51);
    n.SetOrderType(51);
    n.OrderCaption = info.caption;
    n.Remark = QStringLiteral("由货品领用产生");
    n.BillDate = FmtDateTime(mdlSystem::Now());
    QString format = info.format, day = mdlSystem::Today().toString(QStringLiteral("yyyy-MM-dd"));
    n.Code = mdlSystem::GetNewOrderCode(51, info.preCode, format, day);
    std::unique_ptr<vgrid::FlexGrid> lines = derivedLinesOf(grid);
    const int amountCol = lines->ColIndex(QStringLiteral("SumAmount"));
    const int priceCol = lines->ColIndex(QStringLiteral("AvgPrice"));
    const OrderSaveOutcome saved = RunOrderWork(
        "BuildLLOrderByUse", n, QStringLiteral("单据[%1]未能生成：%2"),
        [&] {
            OrderWriteFault fault;
            if (!AddOrder(n, &fault)) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
            // Each data row gets a fresh line record filled from its cells. The records go on the
            // copied grid, so those on the caller's grid are not replaced.
            for (int r = lines->FixedRows(); r < lines->Rows(); ++r) {
                auto line = std::make_shared<clsMtl>();
                mdlMtl::UpdateGridRowToMtl(lines.get(), r, *line);
                bool okAmount = false, okPrice = false;
                line->Amount =
                    amountCol < 0 ? 0 : lines->TextMatrix(r, amountCol).trimmed().toDouble(&okAmount);
                line->CostPrice =
                    priceCol < 0 ? 0 : lines->TextMatrix(r, priceCol).trimmed().toDouble(&okPrice);
                if (!okAmount || !okPrice)
                    vb::Err().Raise(
                        vb::ErrNo::TypeMismatch,
                        QStringLiteral("第%1行的领用数量或平均价不是数字").arg(r - lines->FixedRows() + 1));
                line->UpdatePrice(line->CostPrice);
                line->ID = -1;
                mdlGridEx::SetRowRecord(lines.get(), r, line);
            }
            long flag = 0;
            StockTouch touch;
            SaveMtlsOrRaise(n, lines.get(), -1, n.OutCK, flag, touch);
            ApplyStockTouchOrRaise(touch);
        },
        [&] { n.ID = 0; });
    if (!saved.ok) {
        // A failure is only logged; a refusal (stock, warehouse) is told as it stands.
        out.message = saved.message;
        // The message is returned in either case, so a caller can still show a failure that raised
        // no box here.
        if (saved.refusal != OrderRefusal::None) MsgBox(out.message, vbExclamation);
        return out;
    }
    out.ok = true;
    out.code = n.Code;
    openDerivedOrder(n, false);
    return out;
}

namespace {

// Matches by object name, not caption; a null toolbar or one without the button gives null, which
// both callers turn into an error.
QAction* operActionOf(QToolBar* toolbar) {
    if (!toolbar) return nullptr;
    for (QAction* a : toolbar->actions())
        if (a->objectName() == QLatin1String("Oper")) return a;
    return nullptr;
}

QMenu* operMenuOf(QAction* oper) {
    if (!oper->menu()) {
        // The menu is parented to the action's parent widget because QAction::setMenu does not
        // take ownership.
        auto* menu = new QMenu(qobject_cast<QWidget*>(oper->parent()));
        oper->setMenu(menu);
    }
    return oper->menu();
}

} // namespace

// Call it once per toolbar: items are appended, and only type 4701 empties the menu first. A type
// with no items hides the button, while a toolbar without the button raises.
void InitOperCmds(QToolBar* toolbar, long orderType) {
    QAction* oper = operActionOf(toolbar);
    if (!oper) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("工具栏没有“操作”按钮"));
    using Item = std::pair<const char*, const char*>;
    std::vector<Item> items;
    switch (orderType) {
    case 1:
        items = {{"buildcgrkd", "生成采购收货单"}};
        break;
    case 2:
        items = {{"buildxsckd", "生成销售出库单"}};
        break;
    case 6:
        items = {{"buildcklld", "生成领料出库单"}, {"buildscddtocgdd", "生成采购订单"}};
        break;
    case 31:
        items = {{"buildcgthd", "生成采购退货单"}};
        break;
    case 41:
        items = {{"buildxsthd", "生成销售退货单"}};
        break;
    case 53:
    case 4703:
        items = {{"SelYSD", "选择验收单"}};
        break;
    case 4701:
        items = {{"FinishWork", "完工处理"}, {"UnFinishWork", "反完工处理"}};
        break;
    case 4702:
        items = {{"SelJHD", "选择计划单"},   {"BuildLLD", "生产领料单"}, {"BuildTLD", "生成退料单"},
                 {"BuildYSD", "生成验收单"}, {"FinishWork", "完工处理"}, {"UnFinishWork", "反完工处理"},
                 {"CheckBom", "检查加工单"}};
        break;
    case 4704:
        items = {{"SelJGD", "选择加工单"}, {"CheckBom", "检查验收单"}};
        break;
    default:
        oper->setVisible(false);
        return;
    }
    QMenu* menu = operMenuOf(oper);
    if (orderType == 4701) menu->clear();
    for (const auto& [key, caption] : items) {
        // The key becomes the object name, the only handle for recognising the item later.
        // InitOperCmdsSC compares it with exact case, so a key changed here must be changed there
        // too.
        menu->addAction(QString::fromUtf8(caption))->setObjectName(QString::fromLatin1(key));
    }
}

// Shows the button for types 4701 to 4704 and hides it for all others, even those InitOperCmds
// gave items. Only 4702 has items switched by state: an unfinished order can be finished or built
// from, a finished one can only be reopened. SelJHD and CheckBom are left as they are.
void InitOperCmdsSC(QToolBar* toolbar, long orderType, const clsOrder& order) {
    QAction* oper = operActionOf(toolbar);
    if (!oper) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("工具栏没有“操作”按钮"));
    oper->setVisible(true);
    if (orderType < 4701 || orderType > 4704) {
        oper->setVisible(false);
        return;
    }
    if (orderType != 4702) return;
    // Without its production companion the order counts as not finished.
    const bool finished = order.mcSCD && order.mcSCD->FlagFinish == 1;
    for (QAction* a : operMenuOf(oper)->actions()) {
        const QString key = a->objectName();
        if (key == QLatin1String("UnFinishWork"))
            a->setEnabled(finished);
        else if (key == QLatin1String("FinishWork") || key == QLatin1String("BuildLLD") ||
                 key == QLatin1String("BuildTLD") || key == QLatin1String("BuildYSD"))
            a->setEnabled(!finished);
    }
}

} // namespace mdlJxc
