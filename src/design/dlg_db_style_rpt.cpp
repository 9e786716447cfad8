// The designer's tabs of the current kind: its print templates and its formulas; and the layout
// styles of a group, added and deleted from the kind list.
#include "design/dlg_db_style.h"
#include "design/kind_styles.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/safe_file.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QWindow>

namespace {

// A key the grid lacks and a row outside 0 to Rows()-1 both give an empty string, so a caller
// cannot tell a missing column from an empty cell.
QString cellText(vgrid::FlexGrid* g, int row, const QString& key) {
    const int c = g->ColIndex(key);
    return c >= 0 && row >= 0 && row < g->Rows() ? g->TextMatrix(row, c) : QString();
}

// Accepts letters, digits and underscores with no digit in front; an empty text fails because the
// first character is required. ProcAddDelGridType needs this because a table name cannot be passed
// as a statement parameter and has to be joined into the SQL. "Group1" passes, "1Group" and "a b"
// do not.
bool plainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Copies source over target through a temporary file beside it: a copy that fails leaves target as
// it was. Empty when done, else why not.
QString copyReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取文件：") + source;
    // Declared before the output file, so on an early return the temporary file is closed before
    // this object goes. Only the commit() at the end touches the target.
    voffice::ReplaceOnCommit replace(target);
    if (replace.tempPath().isEmpty()) return replace.error();
    QFile out(replace.tempPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("无法写入文件：") + target;
    // Reads pieces of at most 65536 bytes, so a large file is never held whole in memory: 150000
    // bytes take three rounds of 65536, 65536 and 18928.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // A failed read must leave the loop here, since atEnd() can still be false and the same
        // read would then be repeated without end.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return QStringLiteral("无法读取文件：") + source;
        if (out.write(chunk) != chunk.size()) return QStringLiteral("无法写入文件：") + target;
    }
    // Catches a read error that arrived together with some data or that ended the loop; without it
    // a shortened copy could be committed.
    if (in.error() != QFileDevice::NoError) return QStringLiteral("无法读取文件：") + source;
    // QFile buffers what it is given, so a full disk may show only now or on closing. Both are
    // checked before the commit, and the file is closed first because Windows can refuse to move
    // one that is still open.
    if (!out.flush()) return QStringLiteral("无法写入文件：") + target;
    out.close();
    if (out.error() != QFileDevice::NoError) return QStringLiteral("无法写入文件：") + target;
    if (!replace.commit()) return replace.error();
    return QString();
}

} // namespace

// ---- print templates ----

void dlgDBStyle::LoadDftRpt(long lngID) {
    // The ID is a number, so it is joined into the text without quoting. The closing arguments are
    // those of dlgPropSet::Form_Load: each row becomes a top-level outline node, which the move
    // buttons need to take rows as units.
    mdlGridEx::LoadGridBySQL(grdProp, *gDbSys,
                             QStringLiteral("Select * From ") + mTables.dftRpt +
                                 QStringLiteral(" Where ObjID= ") + QString::number(lngID) +
                                 QStringLiteral(" Order By OrderNo"),
                             true, 0, true);
}

// Keys are matched with their exact case and an unknown one does nothing. The whole choice runs
// inside SkipFailure, so a database failure ends that one action and the dialog stays usable.
void dlgDBStyle::tbrTop_ButtonClick(const QString& key) {
    vdb::SkipFailure([&] {
        const QString& t = mTables.dftRpt;
        if (key == QLatin1String("Add")) {
            // The new row is tied to the selected kind through ObjID, the column LoadDftRpt
            // filters by; mlngSelObj must therefore be current before the button is used.
            mdlGridEx::GridAddRowToDB(grdProp, 6, *gDbSys, t, QStringLiteral("ObjID"), qlonglong(mlngSelObj));
        } else if (key == QLatin1String("Delete")) {
            mdlGridEx::GridDelFromDB(grdProp, *gDbSys, t);
        } else if (key == QLatin1String("Export")) {
            // The export is a function slot filled from elsewhere. While it is empty the user is
            // told so, as calling an empty std::function would throw.
            if (const auto& exportGrid = mdlLinks::Records().exportGrid)
                exportGrid(this, grdProp, windowTitle());
            else
                NotAvailableMsg(QStringLiteral("导出"));
        } else if (key == QLatin1String("Top")) {
            mdlGridEx::ProcGridMove(grdProp, mdlGridEx::MoveType::Top, true, *gDbSys, t);
        } else if (key == QLatin1String("Up")) {
            mdlGridEx::ProcGridMove(grdProp, mdlGridEx::MoveType::Up, true, *gDbSys, t);
        } else if (key == QLatin1String("Down")) {
            mdlGridEx::ProcGridMove(grdProp, mdlGridEx::MoveType::Down, true, *gDbSys, t);
        } else if (key == QLatin1String("Bottom")) {
            mdlGridEx::ProcGridMove(grdProp, mdlGridEx::MoveType::Bottom, true, *gDbSys, t);
        } else if (key == QLatin1String("Exit")) {
            reject();
        }
    });
}

// In this grid a combo list of "..." gives the cell a button instead of a list; pressing it leads
// to grdProp_CellButtonClick. Other columns are left as they are.
void dlgDBStyle::grdProp_BeforeEdit(int, int col, bool&) {
    if (grdProp->ColKey(col).compare(QLatin1String("FileName"), Qt::CaseInsensitive) == 0)
        grdProp->SetComboList(QStringLiteral("..."));
}

// Takes a template file from the user, copies it into the folder of the current kind, then stores
// its bare name in the row and the table. The order matters: a copy that fails raises an error
// before the name is written, so the row does not come to name a template that was not put in
// place.
void dlgDBStyle::grdProp_CellButtonClick(int row, int col) {
    const QString key = grdProp->ColKey(col);
    if (key.compare(QLatin1String("FileName"), Qt::CaseInsensitive) != 0) return;
    // While kept on top, this window could cover the file dialog that opens next.
    setStaysOnTop(false);
    // A failure is logged and ends the action; the window is then not put back on top.
    ErrorBlock(this, "grdPage_CellButtonClick", {}, [&] {
        const QString chosen =
            mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("tab"), false, gSettings.DftPathRpt);
        // Drops only the last extension, because ".tab" is added again for the target:
        // "pick.v2.tab" gives "pick.v2" and later "pick.v2.tab".
        const QString name = chosen.isEmpty() ? QString() : QFileInfo(chosen).completeBaseName();
        // Nothing chosen: nothing is copied and the row stays.
        if (name.isEmpty()) return;
        const QString parentPath = cellText(grdPage, grdPage->Row(), QStringLiteral("ParentPath")).trimmed();
        // ParentPath comes from the kind's row in the other grid and is taken below the template
        // folder: "D:/rpt" with "sales/out" gives "D:/rpt/sales/out", and an empty one gives
        // "D:/rpt". cleanPath also settles doubled slashes, which the comparison with the target
        // relies on.
        const QString folder = parentPath.isEmpty()
                                   ? QDir::cleanPath(gSettings.DftPathRpt)
                                   : QDir::cleanPath(gSettings.DftPathRpt + QLatin1Char('/') + parentPath);
        // mkpath also succeeds when the folder exists already. 75 is Visual Basic's number for a
        // path or file access error; raising it leaves the block.
        if (!QDir().mkpath(folder)) vb::Err().Raise(75, QStringLiteral("Path/File access error: ") + folder);
        const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".tab");
        // A template picked from its own folder is already in place, so only its name is recorded.
        if (QDir::cleanPath(chosen) != target) {
            // This only informs: the message offers no choice and the replacement follows.
            if (QFileInfo::exists(target)) {
                MsgBox(QStringLiteral("[") + folder + QStringLiteral("]路径下已经存在文件[") + name +
                           QStringLiteral("],新的文件将会替换原来的文件"),
                       vbInformation);
            }
            // The old template stays until the new one is wholly in place.
            const QString why = copyReplacing(chosen, target);
            if (!why.isEmpty()) vb::Err().Raise(75, why);
        }
        grdProp->SetTextMatrix(row, col, name);
        const long id = long(mdlControl::VbVal(cellText(grdProp, row, QStringLiteral("ID"))));
        // The statement's result is not looked at.
        gDbSys->ExecuteP(QStringLiteral("Update  ") + mTables.dftRpt + QStringLiteral(" Set FileName=? Where ID =?"),
                         {name, qlonglong(id)});
        setStaysOnTop(true);
    });
}

// Before the dialog has been shown there may be no native window, and the call then does nothing.
void dlgDBStyle::setStaysOnTop(bool on) {
    // Set on the native window: changing the widget's flags would hide the modal window.
    if (QWindow* w = windowHandle()) w->setFlag(Qt::WindowStaysOnTopHint, on);
}

// ---- formulas ----

void dlgDBStyle::LoadFuncList(long lngID) {
    // The formula columns belong to version 7 and later; below that both boxes keep what they
    // hold. The two columns are tested one after the other, so a table with only FuncList still
    // fills the first box.
    if (gSession.SysVer < 7) return;
    ErrorBlock(this, "LoadFuncList", {}, [&] {
        auto rs = gDbSys->OpenOrRaise(QStringLiteral("Select * From ") + mTables.list +
                                          QStringLiteral(" Where ID=?"),
                                      {qlonglong(lngID)});
        if (rs->EOF_()) return;
        // A configuration without the formula columns leaves the boxes as they are.
        if (!rs->HasField(QStringLiteral("FuncList"))) return;
        txtFuncList->setPlainText(mdlControl::ValueText(rs->Value(QStringLiteral("FuncList"))));
        if (!rs->HasField(QStringLiteral("FieldListCalc"))) return;
        txtFieldListCalc->setText(mdlControl::ValueText(rs->Value(QStringLiteral("FieldListCalc"))));
    });
}

void dlgDBStyle::SaveFuncList(long lngID) {
    if (gSession.SysVer < 7) return;
    // The lookups use lower-case column names. An empty result is not taken for an old
    // configuration: the updates are tried and their outcome decides.
    const auto kinds = gDbSys->ColumnKinds(mTables.list);
    if (!kinds.isEmpty() &&
        (!kinds.contains(QStringLiteral("funclist")) || !kinds.contains(QStringLiteral("fieldlistcalc")))) {
        MsgBox(QStringLiteral("旧版本的配置，不支持公式计算设置！"), vbExclamation);
        return;
    }
    // Both texts land together, exactly as typed.
    bool ok = false;
    // ok is set only after the transaction has returned. If either update raises, the line that
    // sets it is skipped and the failure message follows.
    vdb::SkipFailure([&] {
        vdb::RunInTransaction(*gDbSys, [&] {
            gDbSys->ExecuteOrRaise(QStringLiteral("Update ") + mTables.list +
                                       QStringLiteral("  Set FuncList=? Where ID=?"),
                                   {txtFuncList->toPlainText(), qlonglong(lngID)});
            gDbSys->ExecuteOrRaise(QStringLiteral("Update ") + mTables.list +
                                       QStringLiteral("  Set FieldListCalc=? Where ID=?"),
                                   {txtFieldListCalc->text(), qlonglong(lngID)});
        });
        ok = true;
    });
    if (ok) {
        MsgBox(QStringLiteral("保存成功！"), vbInformation);
    } else {
        mdlFile::WriteErrorLog(this, QStringLiteral("LoadFuncList"), QString::number(lngID),
                               gDbSys->LastError());
        MsgBox(QStringLiteral("保存失败,错误信息：") + gDbSys->LastError(), vbExclamation);
    }
}

// ---- layout styles ----

void dlgDBStyle::ProcAddDelGridType(long lngMode) {
    // Mode 0 makes a new style from the first row under the headers; another mode deletes the
    // marked styles. That first row is the base kind itself, which is why every later step leaves
    // it out of the deletion.
    if (mdlDesign::AdminRefused()) return;
    vgrid::FlexGrid* g = grdPage;
    const int first = g->FixedRows();
    if (g->Rows() <= first) return;
    ErrorBlock(this, "ProcAddDelGridType", {}, [&] {
        if (lngMode == 0) {
            // The base ID is read from the cell, or from the row's attached data when the cell is
            // empty.
            const QString base = cellText(g, first, QStringLiteral("ID")).isEmpty()
                                     ? g->RowData(first).toString()
                                     : cellText(g, first, QStringLiteral("ID"));
            QString error;
            const long newID = mdlDesign::GenNewType(*gDbSys, mTables.list, base, &error);
            // Zero means no style was made; a message appears only if a reason was given, and the
            // list is read again either way.
            if (newID == 0) {
                if (!error.isEmpty()) MsgBox(error, vbExclamation);
                LoadTableList(mlngSoftID);
                return;
            }
            // Set before the reload, so the new style is already the current one while the list is
            // rebuilt.
            mlngSelObj = newID;
            LoadTableList(mlngSoftID);
            return;
        }
        if (g->Row() == first) return;
        QString prompt;
        QVector<int> rows;
        if (!mdlGridEx::ShowDelMsg(g, prompt, 0, rows)) return;
        QList<long> ids;
        // Keeps only rows below the base kind that sit deeper in the outline. Prepending reverses
        // the order: rows 3 and 5 with IDs 12 and 15 give 15, 12.
        for (int r : rows)
            if (r > first && r < g->Rows() && g->RowOutlineLevel(r) > 0)
                ids.prepend(long(mdlControl::VbVal(cellText(g, r, QStringLiteral("ID")))));
        if (ids.isEmpty()) return;
        // A style that groups of the open account set still use stays.
        for (long id : ids) {
            long used = 0;
            vdb::SkipFailure([&] {
                // Two databases take part: the system one names the table that holds the groups,
                // and the open account set is then asked how many rows of that table carry this
                // style in GridType.
                auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select TableGroup From ") + mTables.list +
                                                     QStringLiteral(" Where ID=?"),
                                                 {qlonglong(id)});
                const QString groups =
                    rs && !rs->EOF_() ? mdlControl::ValueText(rs->Value(0)).trimmed() : QString();
                if (groups.isEmpty() || !plainName(groups) || !gSession.DbConn) return;
                used = gSession.DbConn
                           ->Scalar(QStringLiteral("Select Count(*) From ") + groups +
                                        QStringLiteral(" Where GridType=?"),
                                    {qlonglong(id)})
                           .toLongLong();
            });
            // One style in use stops the whole deletion. The loop over all IDs ends before
            // DeleteStyles begins, so nothing has been removed by then.
            if (used > 0) {
                MsgBox(QStringLiteral("录入界面样式【") + QString::number(id) + QStringLiteral("】正被") +
                           QString::number(used) + QStringLiteral("个分组使用，不能删除！"),
                       vbExclamation);
                return;
            }
        }
        if (!mdlDesign::DeleteStyles(*gDbSys, mTables, ids)) {
            LoadTableList(mlngSoftID);
            return;
        }
        // Works from the last row to the first, since removing a row moves those below it up. With
        // rows 3 and 5, taking 3 first would leave index 5 pointing at the former row 6. This
        // relies on the rows being in ascending order.
        for (int i = rows.size() - 1; i >= 0; --i)
            if (ids.contains(long(mdlControl::VbVal(cellText(g, rows[i], QStringLiteral("ID"))))))
                g->RemoveItem(rows[i]);
        // The current style is gone, so the selection returns to the base kind rather than keeping
        // a deleted ID.
        if (ids.contains(mlngSelObj)) {
            g->SetRow(first);
            selectKindRow(first);
        }
    });
}
