/*
 * Splits one asset into several, in two steps. Init() takes the asset's record set before the
 * dialog is shown, and the first showEvent() loads the form. Build runs SplitEquip(), which
 * replaces the asset's rows in Equip_CF by calculated pieces and shows them in the grid for
 * editing. OK runs SaveProp(), which reads the pieces from the grid, not from that table, and puts
 * one new EquipMent record per piece in place of the asset. Only after that is mRet set to 1,
 * which ShowSplitEquip() hands back.
 */
#include "records/equip/dlg_split.h"

#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/record_text.h"
#include "records/records_links.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kSplitMax = 32767; // counts and piece amounts are 16-bit

// A cell or box as a number; false when it holds text that is no number (empty is 0).
bool splitNumber(const QString& text, double* out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *out = 0;
        return true;
    }
    bool ok = false;
    *out = t.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Plain decimal text as the rows are shown and stored.
QString splitText(double v) {
    return mdlGridEx::SumText(v);
}

} // namespace

dlgSplit::dlgSplit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSplit"));
    setWindowTitle(QStringLiteral("资产拆分"));
    resize(720, 520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    elcMain = new QSplitter(Qt::Vertical, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    outer->addWidget(elcMain);

    auto* top = new QWidget(elcMain);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    fraInfo = new QGroupBox(QStringLiteral("资产信息"), top);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    auto* infoLayout = new QVBoxLayout(fraInfo);
    lblMsg = new QLabel(fraInfo);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    infoLayout->addWidget(lblMsg);
    topLayout->addWidget(fraInfo);
    auto* amountLine = new QHBoxLayout;
    lblAmount = new QLabel(QStringLiteral("请输入预生成数量"), top);
    lblAmount->setObjectName(QStringLiteral("lblAmount"));
    txtAmount = new QLineEdit(top);
    txtAmount->setObjectName(QStringLiteral("txtAmount"));
    amountLine->addWidget(lblAmount);
    amountLine->addWidget(txtAmount);
    amountLine->addStretch();
    topLayout->addLayout(amountLine);
    tbrTop = new QToolBar(top);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The second text of each button is the key that tbrTop_ButtonClick() compares, in exactly
    // this letter case.
    mdlControl::AddToolButtons(tbrTop,
                               {{"确定", "OK", QStyle::SP_DialogOkButton, "确定操作"},
                                {"预生成", "Build", QStyle::SP_FileDialogNewFolder},
                                {"列设置", "Set", QStyle::SP_FileDialogListView},
                                {"取消", "Cancel", QStyle::SP_DialogCancelButton, "取消操作"}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    topLayout->addWidget(tbrTop);

    grdPage = new vgrid::FlexGrid(elcMain);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetEditable(2);
    // The keys of a piece are not the user's to change.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        const QString key = grdPage->ColKey(col);
        if (key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("ObjID"), Qt::CaseInsensitive) == 0)
            cancel = true;
    });
    elcMain->setStretchFactor(1, 1);
}

// Call it before the dialog is shown, because loading reads the record set and the kind. m_id is 0
// when the record set is null or has no current record.
void dlgSplit::Init(std::shared_ptr<vdb::Recordset> rs, long lGridType) {
    m_rs = std::move(rs);
    m_gridType = lGridType;
    m_id = 0;
    if (m_rs && !m_rs->EOF_())
        m_id = long(mdlControl::VbVal(mdlControl::ValueText(m_rs->Value(QStringLiteral("ID")))));
}

// A dialog can get several show events, for instance after being hidden; m_loaded makes the
// loading happen once, before the base class handles the first.
void dlgSplit::showEvent(QShowEvent* e) {
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    QDialog::showEvent(e);
}

void dlgSplit::done(int r) {
    // A dialog that was never shown has not loaded its position, so it does not store one either.
    if (m_loaded) mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}

void dlgSplit::Form_Load() {
    // Each step stands alone: one that fails leaves the others.
    ErrorBlock(this, "Form_Load", m_id, [&] { mdlReg::LoadFormPos(*this); });
    ErrorBlock(this, "Form_Load", m_id, [&] { mdlGridEx::GridApplyDisp(grdPage, kPieceGridType); });
    ErrorBlock(this, "Form_Load", m_id, [&] {
        if (m_rs && !m_rs->EOF_()) lblMsg->setText(mdlJxc::GetTextFromRs(int(m_gridType), m_rs.get(), 0));
    });
    ErrorBlock(this, "Form_Load", m_id, [&] {
        if (m_rs && !m_rs->EOF_())
            txtAmount->setText(
                splitText(mdlControl::VbVal(mdlControl::ValueText(m_rs->Value(QStringLiteral("Amount"))))));
    });
    // Leaves only the heading rows. Pieces still in Equip_CF from an earlier build are not shown;
    // only a new build fills the grid.
    grdPage->SetRows(grdPage->FixedRows());
}

void dlgSplit::tbrTop_ButtonClick(const QString& key) {
    if (key == QLatin1String("OK")) {
        SaveProp();
    } else if (key == QLatin1String("Build")) {
        double typed = 0;
        if (!splitNumber(txtAmount->text(), &typed)) {
            // Text that is no number fails the build before anything changes: logged only.
            mdlFile::WriteErrorLog(this, QStringLiteral("SplitEquip"), txtAmount->text(),
                                   QStringLiteral("类型不匹配"));
            return;
        }
        // -1 stands for out of range and lets SplitEquip() give the message. The range is tested
        // on the double, since converting a number too big for int is undefined. nearbyint() by
        // default rounds halves to the even number: 2.5 gives 2 pieces, 3.5 gives 4.
        int count = -1;
        if (typed >= 0 && typed <= kSplitMax) count = int(std::nearbyint(typed));
        QString message;
        SplitEquip(m_id, count, message);
    } else if (key == QLatin1String("Set")) {
        dlgGridSet dlg(this);
        dlg.Init(grdPage, kPieceGridType, 0, nullptr);
        if (!dlg.Form_Load()) return;
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
        if (dlg.ModalResult == 1) mdlGridEx::SaveGridDisp(grdPage, kPieceGridType);
    } else if (key == QLatin1String("Cancel")) {
        reject();
    }
}

void dlgSplit::loadPieces(long id) {
    vdb::RecordsetPtr rows = gSession.DbConn->OpenOrRaise(
        QStringLiteral("Select * From Equip_CF Where ObjID=? Order By ID"), {qlonglong(id)});
    mdlGridEx::LoadGridByRs(grdPage, rows.get(), true);
}

// Old pieces go and new ones come in one transaction, so a refused insert leaves the earlier build
// in place. False for a count or amount out of range, a missing asset or a failed statement. count
// comes back as 1 when it was 0, and message stays untouched when the failure is only logged.
bool dlgSplit::SplitEquip(long id, int& count, QString& message) {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    if (count < 0 || count > kSplitMax) {
        message = QStringLiteral("预生成数量必须是0到32767之间的整数！");
        MsgBox(message, vbExclamation);
        return false;
    }
    // Zero means one piece, which also keeps the division below from dividing by zero.
    if (count == 0) count = 1;
    QString statement;
    bool refused = false;
    QString dbRefusal; // the database's reason when it refused a statement of the build
    // The statement is handed over as a lambda because it changes during the build; its text is
    // still empty at this point.
    const bool done = ErrorBlock(
        this, "SplitEquip", [&] { return statement; }, false,
        [&] {
            statement = QStringLiteral("Select * From EquipMent Where ID=?");
            vdb::RecordsetPtr asset = conn.OpenOrRaise(statement, {qlonglong(id)});
            if (asset->EOF_())
                vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no asset %1").arg(id));
            const double amountValue =
                mdlControl::VbVal(mdlControl::ValueText(asset->Value(QStringLiteral("Amount"))));
            if (amountValue < 0 || amountValue > kSplitMax) {
                // The block gives false here as well as after an error; this flag tells the two
                // apart.
                refused = true;
                return false;
            }
            const int amount = int(std::nearbyint(amountValue));
            const QString code = mdlControl::ValueText(asset->Value(QStringLiteral("Code")));
            const double price =
                mdlControl::VbVal(mdlControl::ValueText(asset->Value(QStringLiteral("Price"))));
            const double jrate =
                mdlControl::VbVal(mdlControl::ValueText(asset->Value(QStringLiteral("JRate"))));
            // The remainder goes to the last piece, so that the pieces add up to the whole: 10 in
            // 3 gives rest 1 and share 3, thus 3, 3 and 4. With more pieces than units, such as 2
            // in 5, the share is 0 and the last piece gets both.
            const int rest = amount % count;
            const int share = (amount - rest) / count;
            vdb::RunInTransaction(conn, [&] {
                // Copies the reason before the error is raised, so that the message does not
                // depend on what the rollback leaves in the connection.
                const auto execute = [&](const QVariantList& params) {
                    if (conn.ExecuteP(statement, params)) return;
                    dbRefusal = conn.LastError();
                    vdb::RaiseDbError(conn);
                };
                statement = QStringLiteral("Delete From Equip_CF Where ObjID=?");
                execute({qlonglong(id)});
                statement =
                    QStringLiteral("Insert Into Equip_CF(Code,ObjID,Amount,Price,SumP,JRate,EndValue) "
                                   "Values(?,?,?,?,?,?,?)");
                for (int i = 1; i <= count; ++i) {
                    const int piece = i == count ? share + rest : share;
                    // The number has at least two digits: asset A7 gives A701 to A799, then A7100.
                    // For a piece of 4 at price 250 and JRate 5, SumP is 1000 and EndValue is 1000
                    // * 5 / 100 = 50.
                    execute({code + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), qlonglong(id),
                             piece, price, piece * price, jrate, piece * price * jrate / 100});
                }
            });
            return true;
        });
    if (refused) {
        message = QStringLiteral("资产数量超出可拆分的范围（0到32767）！");
        MsgBox(message, vbExclamation);
        return false;
    }
    if (!done) {
        // A statement the database refused is told with its reason (the whole build is undone);
        // any other failure is logged only.
        if (dbRefusal.isNull()) return false;
        message = QStringLiteral("拆分失败：原因:") + dbRefusal;
        MsgBox(message, vbInformation);
        return false;
    }
    message = QStringLiteral("拆分成功");
    // In a block of its own because the build is already committed: if the pieces cannot be
    // loaded, the split still counts as done.
    ErrorBlock(this, "SplitEquip", id, [&] { loadPieces(id); });
    MsgBox(message, vbInformation);
    return true;
}

// Checks all grid rows first and writes nothing unless each holds numbers, then replaces the asset
// in one transaction. The values are taken as they stand in the grid, edits included.
bool dlgSplit::SaveProp() {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    struct Piece {
        QString code;
        double amount, price, sump, jrate, endValue;
    };
    QVector<Piece> pieces;
    // A column that the grid lacks reads as an empty text, which splitNumber() makes 0.
    const auto cell = [&](int r, const char* key) {
        const int c = grdPage->ColIndex(QString::fromLatin1(key));
        return c >= 0 ? grdPage->TextMatrix(r, c) : QString();
    };
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
        Piece p;
        p.code = cell(r, "Code");
        const bool numbers =
            splitNumber(cell(r, "Amount"), &p.amount) && splitNumber(cell(r, "Price"), &p.price) &&
            splitNumber(cell(r, "SumP"), &p.sump) && splitNumber(cell(r, "JRate"), &p.jrate) &&
            splitNumber(cell(r, "EndValue"), &p.endValue);
        if (!numbers) {
            // Counts from 1 after the heading rows: with two of them, grid row 4 is told as row 3.
            MsgBox(QStringLiteral("第%1行拆分明细的数量或金额不是有效的数字！")
                       .arg(r - grdPage->FixedRows() + 1),
                   vbExclamation);
            return false;
        }
        pieces << p;
    }
    if (pieces.isEmpty()) {
        MsgBox(QStringLiteral("没有拆分明细，请先预生成！"), vbExclamation);
        return false;
    }
    const bool done = ErrorBlock(this, "SaveProp", m_id, false, [&] {
        vdb::RunInTransaction(conn, [&] {
            // Locked before the asset is read: a second split of the same asset waits, then finds it gone.
            if (!conn.LockForNewID(QStringLiteral("EquipMent"))) vdb::RaiseDbError(conn);
            vdb::RecordsetPtr asset =
                conn.OpenOrRaise(QStringLiteral("Select * From EquipMent Where ID=?"), {qlonglong(m_id)});
            if (asset->EOF_())
                vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no asset %1").arg(m_id));
            // Taken under the lock from above and counted on for all pieces: if the new ID is 501,
            // three pieces get 501, 502 and 503.
            const int first = mdlIndex::GetNewID(conn, QStringLiteral("EquipMent"));
            // The condition is never true, so this opens no rows; it only serves to add records.
            vdb::RecordsetPtr target = conn.OpenOrRaise(QStringLiteral("Select * From EquipMent Where 1=-1"));
            for (int i = 0; i < pieces.size(); ++i) {
                const Piece& p = pieces[i];
                target->AddNew();
                // The order matters: the copy also brings the asset's own ID, code and amounts,
                // which the lines below must replace with those of the piece.
                for (int f = 0; f < asset->FieldCount(); ++f) {
                    const QString name = asset->FieldAt(f).Name;
                    if (target->HasField(name)) target->SetValue(name, asset->Value(f));
                }
                target->SetValue(QStringLiteral("ID"), first + i);
                target->SetValue(QStringLiteral("Code"), p.code);
                target->SetValue(QStringLiteral("Amount"), p.amount);
                target->SetValue(QStringLiteral("Price"), p.price);
                target->SetValue(QStringLiteral("SumP"), p.sump);
                target->SetValue(QStringLiteral("JRate"), p.jrate);
                target->SetValue(QStringLiteral("EndValue"), p.endValue);
                target->SetValue(QStringLiteral("OriginValue"), p.sump);
                // Update() reports failure by its result; raising turns that into a rollback of
                // the pieces already added.
                if (!target->Update()) vb::Err().Raise(vb::ErrNo::DbFailure, target->LastError());
            }
            // The asset and its rows in four further tables go in the same transaction as the new
            // pieces, so a failure here brings everything back, as the message below tells the
            // user.
            conn.ExecuteOrRaise(QStringLiteral("Delete From EquipMent Where ID=?"), {qlonglong(m_id)});
            for (const char* table : {"Equip_DBGL", "Equip_IO", "Equip_YSGL", "Equip_WX"})
                conn.ExecuteOrRaise(QStringLiteral("Delete From ") + QString::fromLatin1(table) +
                                        QStringLiteral(" Where ObjID=?"),
                                    {qlonglong(m_id)});
        });
        return true;
    });
    if (!done) {
        MsgBox(QStringLiteral("资产拆分没有保存，原资产保持不变！"), vbExclamation);
        return false;
    }
    MsgBox(QStringLiteral("保存成功，已重新生成新的资产明细！"), vbInformation);
    mRet = 1;
    accept();
    return true;
}

namespace mdlDoc {

int ShowSplitEquip(std::shared_ptr<vdb::Recordset> asset, long gridType, QWidget* owner) {
    dlgSplit dlg(owner);
    dlg.Init(std::move(asset), gridType);
    dlg.setWindowModality(Qt::ApplicationModal);
    // dlg lives in this function and mRet is read right after, so a runModal link must not return
    // before the dialog is closed.
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
    return dlg.mRet;
}

} // namespace mdlDoc
