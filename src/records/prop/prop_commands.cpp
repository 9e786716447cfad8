/*
 * Carries out the commands given on a record's property tabs: adding, changing and deleting rows,
 * pictures and remarks, copying rows to other records, mailing, exporting and column settings.
 * RunPropCommand turns a command number into one of these actions and tells the caller whether it
 * knew the number. Tab edits go through ProcProp, which checks permission and the selected record
 * and then branches on the tab's control type. After rows are added, changed or deleted, the tab
 * and the record's main row are read again through PropPane. Functions of other modules are
 * reached through the hooks of mdlLinks::Records(), each tested before it is called.
 */
#include "records/prop/prop_commands.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/grid_write.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_delete.h"
#include "records/equip/batch_edits.h"
#include "records/input/doc_open.h"
#include "records/list/doc_helpers.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "shell/extern_programs.h"

#include <QListWidget>
#include <QTabBar>
#include <QTextEdit>

namespace mdlDoc {

namespace {

// A missing column or a row out of range gives an empty text, so callers need no checks of their
// own. A heading row is in range and gives its caption.
QString cellText(const vgrid::FlexGrid* grid, int row, const QString& key) {
    const int c = grid->ColIndex(key);
    return c < 0 || row < 0 || row >= grid->Rows() ? QString() : grid->TextMatrix(row, c);
}

// The selected record's detail text, re-reading the record as the window's detail does.
QString detailInfo(frmDocument& doc) {
    // Besides building the text this replaces doc.mAdoRs with a fresh read of the record, and
    // callers go on using that record set.
    if (doc.CurRecordID() <= 0) return QString();
    vdb::SkipFailure(
        [&] { doc.mAdoRs = mdlJxc::OpenRsByID(int(doc.CurRecordID()), nullptr, doc.GetTableName()); });
    QString text;
    // Guarded apart from the read above: when that read fails, the record set held before stays
    // and the text is built from it.
    vdb::SkipFailure([&] {
        if (const auto t = mdlDoc::FillDetailInfo(doc.mAdoRs.get(), int(doc.GetGridTye())))
            text = t->first + t->second;
    });
    return text;
}

void notAvailable(const char* what) {
    NotAvailableMsg(QString::fromUtf8(what));
}

// The selected data rows of a grid in row order (the current row when none is selected).
QList<int> selectedRows(const vgrid::FlexGrid* grid) {
    // With one heading row and rows 0, 2 and 5 selected the result is 2 and 5; with none selected
    // and row 3 current it is 3.
    QList<int> rows;
    for (int i = 0; i < grid->SelectedRows(); ++i)
        if (grid->SelectedRow(i) >= grid->FixedRows()) rows << grid->SelectedRow(i);
    if (rows.isEmpty() && grid->Row() >= grid->FixedRows() && grid->Row() < grid->Rows()) rows << grid->Row();
    return rows;
}

// The column settings of a tab's grid, owned by the main window: the tab grids' modal and gone when
// closed, the picture grid's and the ordering view modeless.
void tabColumnSettings(frmDocument& doc, vgrid::FlexGrid* grid, int gridType, int orderColumn, bool modal) {
    QWidget* main = mdlMainWnd::Owner();
    if (modal) {
        dlgGridSet dlg(main ? main : &doc);
        dlg.Init(grid, gridType, orderColumn);
        if (!dlg.Form_Load()) return;
        dlg.setWindowModality(Qt::ApplicationModal);
        // The linked runner, when set, takes the place of exec(); either way the dialog is
        // destroyed on return.
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
        return;
    }
    // A modeless window outlives this call, so it is made on the heap and deletes itself when
    // closed.
    auto* dlg = new dlgGridSet(main ? main : &doc);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->Init(grid, gridType, orderColumn);
    if (dlg->Form_Load()) dlg->show();
}

} // namespace

// Operation 2 adds, 3 changes and 4 deletes. What that means depends on the tab's control type,
// and a type without a branch does nothing.
void ProcProp(PropPane& pane, long operation, const QVariant& wParam) {
    frmDocument& doc = pane.Doc();
    clsProp* tabPtr = pane.PropAt(pane.mcurPropPage);
    // A page number without a tab is written to the log; the user sees no message.
    if (!tabPtr) {
        mdlFile::WriteErrorLog(&doc, QStringLiteral("ProcProp"), QString(),
                               QStringLiteral("没有第%1个属性页").arg(pane.mcurPropPage));
        return;
    }
    // Taken as a copy, so the tab's settings stay usable below even if a reload replaces the
    // pane's tabs.
    const clsProp tab = *tabPtr;
    const long perm = mdlSystem::GetPropPermID(tab);
    // Permission is settled first, before the selection is looked at or anything is read.
    if (mdlSystem::IsOperDeniedMsg(perm, operation)) return;
    ErrorBlock(&doc, "ProcProp", {}, [&] {
        vgrid::FlexGrid* list = doc.grdPage;
        if (list->Row() < list->FixedRows() || doc.CurRecordID() <= 0) {
            MsgBox(QStringLiteral("没有选择主表内容！"), vbExclamation);
            return;
        }
        const QString masterName = cellText(list, list->Row(), QStringLiteral("Name"));
        const QString masterCode = cellText(list, list->Row(), QStringLiteral("Code"));
        // This call also renews doc.mAdoRs, which ObjectAddEdit is given further down.
        const QString detail = detailInfo(doc);
        const qint64 master = doc.CurRecordID();
        vgrid::FlexGrid* grid = doc.grdProp;
        const int tabRow = grid->Row();
        switch (tab.ControlType) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Tabs of types 0 to 3 know one action, saving their fields, whatever the operation
            // is.
            pane.SaveFields();
            return;
        case 5:
            if (operation == 2 || operation == 3) {
                // A tab with an order type lists orders: its rows open as order documents, under
                // the permission of that order type instead of the tab's.
                if (tab.OrderType != 0) {
                    const long msgID = mdlSystem::GetMsgIDByOrderType(int(tab.OrderType));
                    // The header starts from the selected tab row. Its OrderType is taken from a
                    // data row only, since a heading row would supply the column's caption.
                    TabOrder header = OrderHeaderFor(tab, operation, master, masterCode, masterName,
                                                     cellText(grid, tabRow, QStringLiteral("Code")),
                                                     tabRow >= grid->FixedRows()
                                                         ? cellText(grid, tabRow, QStringLiteral("OrderType"))
                                                         : QString());
                    // Only result 1 brings the order into the grid; 0 (denied) and 2 (anything
                    // else) leave the tab as it is.
                    if (ProcShowOrder(msgID, header, &doc) == 1)
                        pane.LoadOrderToGridByRow(header, operation == 2 ? 2 : 0);
                } else {
                    // New rows go into the tab's table (a view takes none).
                    const long saved = ObjectAddEdit(operation, long(master), grid, tab.GridType,
                                                     tab.TableName, detail, doc.mAdoRs, QString(), perm);
                    // The tab is reloaded whatever the outcome, the main row only after a save.
                    pane.ReloadCurrent();
                    if (saved == 1) pane.RefreshMainRow(tab.TableName, nullptr);
                }
            } else if (operation == 4) {
                // For order tabs both the child table and the permission come from the order type;
                // without the linked lookup the child name is empty.
                QString child = tab.ChildTableName;
                long msgID = perm;
                if (tab.OrderType != 0) {
                    const auto& lines = mdlLinks::Records().orderDetailTable;
                    child = lines ? lines(int(tab.OrderType)) : QString();
                    msgID = mdlSystem::GetMsgIDByOrderType(int(tab.OrderType));
                }
                const int before = grid->Rows();
                // The owner's figures follow in the deletion's own transaction.
                ObjectDel(tab.GridType, int(msgID), grid, tab.TableName, true, {}, child, [&] {
                    if (const auto& rules = mdlLinks::Records().updateRelData)
                        rules(nullptr, tab.TableName, master, 0, nullptr);
                });
                // The row count tells whether anything was deleted: 6 rows before and 5 after
                // refresh the main row and the tab, while 6 and 6 leave both alone.
                if (grid->Rows() != before) {
                    pane.RefreshMainRow(tab.TableName, nullptr);
                    pane.ReloadCurrent();
                }
            }
            return;
        case 6: {
            // In the attachment-list mode the record's attachments are filed under a folder of its own.
            const bool files = gParms.ImgSaveMode != 0;
            // The record's name serves as the folder unless the attachment mode is on and a path
            // function is linked.
            QString folder = masterName;
            if (const auto& path = mdlLinks::Records().attachPath; files && path)
                folder = path(masterName, QString(), tab.TabCaption, gParms.ImgPath);
            // Adding is tested before the browse mode, so it works in any view.
            if (operation == 2) {
                PictureCommand(pane, QStringLiteral("add"), wParam.toInt(), folder);
                if (files && pane.TabPropPic && pane.TabPropPic->currentIndex() == 1)
                    pane.LoadProp(pane.mcurPropPage, master, false);
                pane.RefreshMainRow(tab.TableName, nullptr);
            } else if (files && gSettings.ImgBrowMode != 2) {
                MsgBox(QStringLiteral("请切换预览模式为列表模式执行此操作！"), vbExclamation);
            } else if (operation == 3) {
                PictureCommand(pane, files ? QStringLiteral("editFile") : QStringLiteral("rename"), 0, folder);
            } else if (operation == 4) {
                PictureCommand(pane, files ? QStringLiteral("deleteFiles") : QStringLiteral("delete"), 0);
            }
            return;
        }
        case 7:
            SaveRemark(pane);
            return;
        default:
            return;
        }
    });
}

// True only when the statement went through; no selected record, no editor or a failed update
// gives false.
bool SaveRemark(PropPane& pane) {
    frmDocument& doc = pane.Doc();
    if (doc.CurRecordID() <= 0 || !pane.rtfProp) return false;
    return ErrorBlock(&doc, "SaveRemark", {}, false, [&] {
        // Only the plain text is stored, so formatting in the editor is not kept. The table name
        // is joined into the statement, while the text and the ID are bound.
        gSession.DbConn->ExecuteOrRaise(QStringLiteral("Update ") + doc.GetTableName() +
                                            QStringLiteral("  Set Remark=? Where ID=?"),
                                        {pane.rtfProp->toPlainText(), doc.CurRecordID()});
        return true;
    });
}

namespace {

// The attachment row of the picture tab opens from the shared store; a row without a folder of its
// own is looked for in the record's folder: the kind's ParentPath and the record's Code.
void openAttachmentRow(frmDocument& doc, const clsProp& tab) {
    const auto& open = mdlLinks::Records().openAttachment;
    if (!open) {
        notAvailable("查看附件");
        return;
    }
    // Stays empty when there is no system database or the kind has no row there.
    QString folder;
    if (gDbSys) {
        vdb::RecordsetPtr kind = gDbSys->OpenRecordsetP(QStringLiteral("Select * From DBTblList Where ID=?"),
                                                        {int(tab.GridType)});
        if (kind && !kind->EOF_()) {
            const QVariant parent = kind->Value(QStringLiteral("ParentPath"));
            const QVariant code = doc.mAdoRs && !doc.mAdoRs->EOF_() && !doc.mAdoRs->BOF()
                                      ? doc.mAdoRs->Value(QStringLiteral("Code"))
                                      : QVariant();
            // ParentPath Files and Code A01 give Files\A01; a null value counts as empty text.
            folder = (parent.isNull() ? QString() : parent.toString()) + u'\\' +
                     (code.isNull() ? QString() : code.toString());
        }
    }
    open(doc.grdPropPic, folder, tab.TableName);
}

} // namespace

bool PictureCommand(PropPane& pane, const QString& action, int addMode, const QString& folder) {
    frmDocument& doc = pane.Doc();
    const auto& run = mdlLinks::Records().pictureCommand;
    if (!run) {
        notAvailable("图片");
        return false;
    }
    clsProp* tab = pane.CurProp();
    // A photo belongs to the record itself, so setPhoto works on the record's table; other actions
    // use the tab's table, or an empty name without a tab.
    const QString table = action == QLatin1String("setPhoto") ? doc.GetTableName()
                          : tab                               ? tab->TableName
                                                              : QString();
    // On a picture tab the pane decides which record owns the pictures; elsewhere it is the
    // selected record.
    const qint64 owner = tab && tab->ControlType == 6 ? pane.PictureOwnerID() : doc.CurRecordID();
    // Stays false when the linked function fails inside the error block, so no reload follows a
    // failed action.
    bool changed = false;
    ErrorBlock(&doc, "PictureCommand", action, [&] {
        changed = run(action, &doc, doc.lstProp, doc.grdPropPic, table, owner, doc.GetTableName(), 0, addMode,
                      tab ? tab->TabCaption : QString(), folder);
    });
    // The record's picture is a field of its row: the row is read again before the tab shows it.
    if (changed && (action == QLatin1String("setPhoto") || action == QLatin1String("setImgUrl")))
        pane.RefreshMainRow(doc.GetTableName(), nullptr);
    if (changed && tab && tab->ControlType == 6) pane.LoadProp(pane.mcurPropPage, doc.CurRecordID(), false);
    return changed;
}

// Three results: 0 when permission is denied, 1 when the linked order window reports 1, and 2 for
// everything else, including no such window. The header goes by reference, so the caller sees what
// the window fills in.
long ProcShowOrder(long msgID, TabOrder& header, QWidget* owner) {
    if (mdlSystem::IsOperDeniedMsg(msgID, 1)) return 0;
    const auto& show = mdlLinks::Records().showTabOrder;
    if (!show) {
        notAvailable("单据");
        return 2;
    }
    return show(header, msgID, owner) == 1 ? 1 : 2;
}

void PropPropCopy(PropPane& pane) {
    frmDocument& doc = pane.Doc();
    clsProp* tab = pane.CurProp();
    if (!gSession.DbConn) return;
    mdlMainWnd::SetProgressOn(QStringLiteral("开始拷贝属性内容"));
    ErrorBlock(&doc, "ProcProp", {}, [&] {
        // Raised inside the block, so the progress display is still switched off at the end.
        if (!tab) vb::Err().Raise(91, QStringLiteral("对象变量或 With 块变量未设置"));
        QList<qint64> ids;
        for (int r : selectedRows(doc.grdProp)) {
            bool ok = false;
            // A row whose ID cell is not a whole number is left out of the copy.
            const qint64 id = cellText(doc.grdProp, r, QStringLiteral("ID")).toLongLong(&ok);
            if (ok) ids << id;
        }
        const QList<qint64> targets = doc.SelectedRecordIDs();
        // Leaves only the lambda: no message appears, and SetProgressOff still runs.
        if (targets.isEmpty()) return;
        // No tab row selected is a failure of the copy: logged, nothing said.
        CopyPropRows(*gSession.DbConn, tab->TableName, ids, targets, doc.CurRecordID(),
                     [](int value) { mdlMainWnd::SetProgressValue(value); });
        MsgBox(QStringLiteral("拷贝成功!"), vbInformation);
    });
    mdlMainWnd::SetProgressOff();
}

// Mode 1 takes the addresses from the selected rows of the active grid; any other mode reads them
// from the record table by group.
void SendEmail(frmDocument& doc, long mode) {
    ErrorBlock(&doc, "SendEmail", {}, [&] {
        QStringList emails;
        if (mode == 1) {
            vgrid::FlexGrid* grid = doc.GetActiveGrid();
            // Checked first because cellText gives empty text for a missing column, which would
            // look like records without an address.
            if (grid->ColIndex(QStringLiteral("Email")) < 0)
                vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("列表没有 Email 列"));
            for (int r : selectedRows(grid))
                emails << cellText(grid, r, QStringLiteral("Email"));
        } else {
            // The records of the chosen groups (all records when none is chosen).
            const QString table = doc.GetTableName();
            QString sql = QStringLiteral("Select Email From ") + table;
            const QString groups = doc.mstrNodeIndexs;
            const QString field = doc.TGField().isEmpty() ? QStringLiteral("GroupID") : doc.TGField();
            QVariantList values;
            if (!groups.isEmpty()) {
                // Each group ID gets its own mark: 3,8 becomes In (?,?) with 3 and 8 bound, and
                // empty parts between commas are skipped.
                QStringList marks;
                for (const QString& g : groups.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    marks << QStringLiteral("?");
                    values << qlonglong(g.trimmed().toLongLong());
                }
                sql += QStringLiteral(" Where ") + field + QStringLiteral(" In (") +
                       marks.join(QLatin1Char(',')) + QStringLiteral(")");
            }
            sql += QStringLiteral(" Order By ID");
            vdb::RecordsetPtr rs = gSession.DbConn->OpenOrRaise(sql, values);
            for (; !rs->EOF_(); rs->MoveNext())
                emails << (rs->Value(0).isNull() ? QString() : rs->Value(0).toString());
        }
        const QString list = JoinEmails(emails);
        if (list.isEmpty()) {
            MsgBox(QStringLiteral("在选定的用户中没有Email，请重新选择！"), vbExclamation);
            return;
        }
        // A desktop without a mail handler is a failure of this command: logged, not shown.
        if (!mdlSystem::OpenTarget(MailtoUrl(list)))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无法打开邮件地址：") + list);
    });
}

// The result says whether the number belongs to this set of commands, not whether it succeeded: a
// failed step still gives true, an unknown number false.
bool RunPropCommand(frmDocument& doc, long id, const QVariant& wParam) {
    PropPane* pane = doc.findChild<PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
    switch (id) {
    case 1149:
    case 1080:
        SendEmail(doc, id == 1149 ? 1 : 0);
        return true;
    // These commands need the pane and are carried out by the second switch. A new one has to be
    // entered in both: left out here it returns false, left out below it does nothing.
    case 1124:
    case 24:
    case 1125:
    case 1126:
    case 14:
    case 1044:
    case 1052:
    case 1129:
    case 1131:
    case 1150:
    case 20:
    case 22:
    case 23:
        break;
    case 1127:
        // The grid's Tag holds its type as text: 35 becomes 35, and text that is not a number
        // becomes 0.
        tabColumnSettings(doc, doc.grdProp, int(doc.grdProp->Tag().trimmed().toDouble()), 0, true);
        return true;
    case -3:
        tabColumnSettings(doc, doc.grdPropEx, int(doc.grdPropEx->Tag().trimmed().toDouble()), 0, true);
        return true;
    case 7:
        tabColumnSettings(doc, doc.grdPropPic, int(doc.PicGridType), 0, false);
        return true;
    default:
        return false;
    }
    // The number is known, so the answer is true even though there is no pane to work on.
    if (!pane) return true;
    // May be null; the cases that read the tab test it first. A return inside the lambda ends only
    // the lambda, and the function still gives true.
    clsProp* tab = pane->CurProp();
    // A failing step is passed over, as the window's other commands are.
    vdb::SkipFailure([&] {
        switch (id) {
        case 1124:
            ProcProp(*pane, 2, wParam);
            break;
        case 24:
            // The fixed 1 arrives in PictureCommand as the add mode on a picture tab, where
            // command 1124 passes on the caller's own value.
            ProcProp(*pane, 2, 1);
            break;
        case 1125:
            ProcProp(*pane, 3, 0);
            break;
        case 1126:
            ProcProp(*pane, 4, 0);
            break;
        case 14:
            PropPropCopy(*pane);
            break;
        case 1044:
            if (!tab) return;
            // Only result 1 reloads the tab and then the main row.
            if (ObjectAddExec(doc.grdProp, tab->TableName, long(doc.CurRecordID()), detailInfo(doc)) == 1) {
                pane->ReloadCurrent();
                pane->RefreshMainRow(tab->TableName, nullptr);
            }
            break;
        case 1052:
        case 1129: {
            if (!tab) return;
            // Command 1052 takes the tab grid whatever the tab; 1129 takes it for type 5 and the
            // picture grid otherwise.
            vgrid::FlexGrid* grid = id == 1052 || tab->ControlType == 5 ? doc.grdProp : doc.grdPropPic;
            if (const auto& exportGrid = mdlLinks::Records().exportGrid)
                exportGrid(&doc, grid, tab->TabCaption);
            else
                notAvailable("导出");
            break;
        }
        case 1131:
            // Pictures kept in the thumbnail list open from their folder, whatever the browse mode.
            if (gParms.ImgSaveMode == 0) gSettings.ImgBrowMode = 0;
            // With ImgSaveMode 0 the browse mode is 0 by now, so the picture is opened. With
            // ImgSaveMode 1, mode 2 opens the file of the grid row, mode 3 does nothing, and other
            // modes open the attachment row when there is a tab.
            if (gSettings.ImgBrowMode == 2)
                OpenFileUrl(doc.grdPropPic);
            else if (gSettings.ImgBrowMode != 3 && gParms.ImgSaveMode == 0)
                PictureCommand(*pane, QStringLiteral("open"), 0);
            else if (gSettings.ImgBrowMode != 3 && tab)
                openAttachmentRow(doc, *tab);
            break;
        case 1150:
            if (const auto& settings = mdlLinks::Records().propTabSettings)
                settings(&doc, 112, doc.PropID() != 0 ? doc.PropID() : doc.SoftID());
            else
                notAvailable("属性页显示设置");
            break;
        case 20: {
            if (!tab) return;
            // A tab with a grid type of its own gets the settings of the tab grid. Type 0, or the
            // picture grid's type, leads to the picture grid.
            const bool own = tab->GridType != 0 && tab->GridType != doc.PicGridType;
            tabColumnSettings(doc, own ? doc.grdProp : doc.grdPropPic, own ? tab->GridType : int(doc.PicGridType),
                              1, false);
            break;
        }
        case 22:
            UpdateImgUrl(doc.CurRecordID(), doc.grdPropPic, doc.GetTableName());
            break;
        case 23:
            // When this reports a change, PictureCommand reads the main row again, since the
            // picture address is a field of that row.
            PictureCommand(*pane, QStringLiteral("setImgUrl"), 0);
            break;
        default:
            break;
        }
    });
    return true;
}

} // namespace mdlDoc
