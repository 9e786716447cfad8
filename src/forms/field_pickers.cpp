/*
 * Answers a click on the button beside a field by opening the picker that suits the field's lookup
 * family, and puts the choice into the field that shares the button's field name. ClickFieldButton
 * sends file families to ClickFileButton and the rest to ClickPickButton, which tries the record
 * selector, the subject tree and the department tree before it falls back to the category list. A
 * picked file may first be copied to the shared folder, and what the fields then hold depends on
 * that. The helpers raise errors freely, since both click handlers run inside an ErrorBlock.
 */
#include "forms/field_pickers.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/dlg_tree.h"
#include "data/dlg_type_set.h"
#include "data/grid_oper_cols.h"
#include "data/record_ids.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_fill.h"
#include "forms/field_widgets.h"
#include "forms/forms_links.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace mdlControl {

namespace {

const char* kModule = "mdlControl";

// Cuts at the first bar, so "01|Steel|A" gives "Steel|A"; a text without a bar comes back whole.
QString textAfterBar(const QString& text) {
    const int bar = text.indexOf(u'|');
    return bar >= 0 ? text.mid(bar + 1) : text;
}

bool isFileFamily(const QString& family) {
    return family == QLatin1String("filepath") || family == QLatin1String("gdpath");
}

// The linked function wins over the query when it is set. 0 stands for no list found as well as
// for no connection.
int listIDByField(const QString& fieldName) {
    if (const auto& link = mdlLinks::Forms().getTypeListIDByField) return link(fieldName);
    if (!gSession.DbConn) return 0;
    const QVariant id =
        gSession.DbConn->Scalar(QStringLiteral("Select ID From Pub_TypeList Where Code=?"), {fieldName});
    return id.isValid() ? id.toInt() : 0;
}

// The window that holds the collection's field frame.
QWidget* frameWindow(const ControlItems& items) {
    if (QWidget* frame = items.frameParent()) return frame->window();
    return items.mForm ? items.mForm->window() : nullptr;
}

bool isInputWindow(const QWidget* w) {
    // The class name is compared exactly, so a window of a derived class is recognised by its
    // object name alone.
    return w && (QLatin1String(w->metaObject()->className()) == QLatin1String("dlgInputEx") ||
                 w->objectName() == QLatin1String("dlgInputEx"));
}

// A name not yet used in the folder: "name", "name(1)" ...
QString freeName(const QString& folder, const QString& name) {
    // If "plan.v2.pdf" is taken, the base is "plan.v2" and the suffix ".pdf", so "plan.v2(1).pdf"
    // is tried next, then "plan.v2(2).pdf". A name without a suffix gets no dot.
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString candidate = name;
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(candidate)); ++n)
        candidate = base + u'(' + QString::number(n) + u')' + suffix;
    return candidate;
}

// Whether path lies inside root (both resolved; path's folder exists).
bool inside(const QString& root, const QString& path) {
    const QString r = QDir(root).canonicalPath();
    const QFileInfo info(path);
    // The file itself does not exist yet and could not be resolved, so its folder is resolved and
    // the file name put back on.
    const QString p = QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
    // The added slash keeps a sibling out: for the root "/srv/share", the path "/srv/share2/a.doc"
    // does not match. A root that cannot be resolved is empty and gives false.
    return !r.isEmpty() && p.startsWith(r + u'/');
}

void categoryPicker(ControlItems& items, ControlItem* item, ControlItem* field, const QString& family) {
    if (item->cmdButton && item->cmdButton->text() == QLatin1String("X")) return;
    if (family == QLatin1String("projname") || family == QLatin1String("htcode")) return;
    // From here on the field is needed for its Tag, its name and the result, so a button without a
    // field ends in error 91.
    if (!field) vb::Err().Raise(91, QStringLiteral("对象变量或 With 块变量未设置"));
    // The Tag keeps the list ID between clicks: the first click looks it up and stores it, later
    // ones skip the lookup. A stored 0 is looked up again next time.
    int listID = int(mdlIndex::ReadIDNumber(field->Tag().toString()));
    if (listID == 0) {
        listID = listIDByField(field->FieldName);
        field->SetTag(listID);
    }
    dlgTypeSet dlg(mdlMainWnd::Owner());
    if (listID == 197 || listID == 227) dlg.SetReadMode();
    if (listID == 202 || listID == 203) dlg.SetMulInsert(1);
    // The list is named by its ID followed by K, so list 197 is passed as "197K".
    dlg.Init(QString::number(listID) + u'K', gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    const QString lower = field->FieldName.toLower();
    if (lower == QLatin1String("address") || lower == QLatin1String("lbsubject")) dlg.SetGridShowTree(1);
    dlg.SetParentInfo(items.mForm, field);
    if (!dlg.Form_Load()) return;
    dlg.exec();
    // Any result other than 1 leaves the field's text alone, though the Tag may already hold the
    // list ID.
    if (dlg.ModalResult != 1) return;
    // In tree mode the choice is the current tree node, so the grid is not read at all.
    if (dlg.GetGridShowTree() == 1) {
        QTreeWidgetItem* node = dlg.treeRight->currentItem();
        if (node) field->SetText(textAfterBar(node->text(0)));
        return;
    }
    vgrid::FlexGrid* grid = dlg.grdPage;
    const int row = grid->Row();
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    const int nameCol = grid->ColIndex(QStringLiteral("Name"));
    // Fixed rows are headings: with 1 fixed row out of 5, rows 1 to 4 count as a choice. Without a
    // Name column there is nothing to take over.
    const bool rowOk = row >= grid->FixedRows() && row < grid->Rows() && nameCol >= 0;
    switch (field->ControlType) {
    case CtrlType::ComboBox: {
        // Marks the list as not loaded, so LoadItemListOnFocus fills it again at the next focus.
        field->IsLoadList = false;
        // Refilling the list would drop the choice: a refused pick leaves the field as it was.
        const QString before = field->Text();
        if (field->cmbBox) {
            LoadFieldList(*field->cmbBox, field->FieldName, true, 0);
            field->SetText(before);
        }
        if (!rowOk) break;
        const int id = idCol >= 0 ? int(mdlIndex::ReadIDNumber(grid->TextMatrix(row, idCol))) : 0;
        const auto& update = mdlLinks::Forms().updateCtrlCodeByName;
        // The check runs before the name is set, because it can refuse the pick; the field then
        // keeps the text put back above. Without a linked check the name is taken directly. A grid
        // with no ID column passes 0.
        if (!update || update(items, field->FieldName, id)) field->SetText(grid->TextMatrix(row, nameCol));
        break;
    }
    case CtrlType::VSFlexGrid: {
        vgrid::FlexGrid* target = field->Grid;
        if (!target || nameCol < 0) break;
        const int targetName = target->ColIndex(QStringLiteral("Name"));
        // Each selected row is appended unless its name is already in the target. Rows added
        // earlier in this loop are compared too, so a name selected twice goes in once. If the
        // target has no Name column, nothing is compared and every selected row is added.
        for (int i = 0; i < grid->SelectedRows(); ++i) {
            const int r = grid->SelectedRow(i);
            const QString name = grid->TextMatrix(r, nameCol);
            bool held = false;
            for (int t = target->FixedRows(); targetName >= 0 && t < target->Rows(); ++t)
                if (target->TextMatrix(t, targetName) == name) held = true;
            if (held) continue;
            target->SetRows(target->Rows() + 1);
            const int added = target->Rows() - 1;
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
                // Columns are matched by key, not by position, so the two grids may order them
                // differently. A column the target lacks is dropped, and the target's column 0 is
                // never written.
                const int tc = target->ColIndex(grid->ColKey(c));
                if (tc > 0) target->SetTextMatrix(added, tc, grid->TextMatrix(r, c));
            }
        }
        mdlGridEx::GridAddOperMoveCols(target);
        break;
    }
    case CtrlType::TextBox:
    case CtrlType::TextBoxEx:
        // A plain text field takes the picked name as well.
        if (rowOk) field->SetText(grid->TextMatrix(row, nameCol));
        break;
    default:
        break;
    }
}

// Uses the same dialog as the category list, but with a fixed list and table and always as a tree.
// The choice is lost quietly when no node is current or the form has no such field.
void subjectTree(ControlItems& items, ControlItem* field) {
    dlgTypeSet dlg(mdlMainWnd::Owner());
    dlg.Init(QStringLiteral("191K"), gSession.DbConn, QStringLiteral("CW_SubjectNew"), false);
    dlg.SetGridShowTree(1);
    dlg.SetParentInfo(items.mForm, nullptr);
    if (!dlg.Form_Load()) return;
    dlg.exec();
    if (dlg.ModalResult != 1) return;
    QTreeWidgetItem* node = dlg.treeRight->currentItem();
    if (node && field) field->SetText(textAfterBar(node->text(0)));
}

void departmentTree(ControlItems& items, ControlItem* field) {
    if (!field || !field->cmbBox) vb::Err().Raise(91, QStringLiteral("部门字段没有下拉列表"));
    // Read before the list can be refilled, because filling a combo box may change the text it
    // shows.
    const QString name = field->Text();
    QComboBox* combo = field->cmbBox;
    int index = combo->currentIndex();
    if (index < 0) {
        LoadFieldList(*combo, QStringLiteral("department"), true, 0);
        // A freshly filled list has chosen nothing yet, whatever the box shows first.
        index = -1;
    }
    // The first entry with exactly the shown text becomes the index, which also finds the
    // department in a list that was filled just now.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == name) {
            index = i;
            break;
        }
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        // No department of that name: the field keeps what it showed.
        combo->setCurrentIndex(-1);
        // Setting the index to -1 clears the edit line, so the name has to be put back afterwards.
        if (combo->isEditable()) combo->setEditText(name);
    }
    const int id = index >= 0 ? combo->itemData(index).toInt() : 0;
    int msgID = 0;
    // The form is asked by method name, so it must offer an invokable GetMsgID that returns an
    // int; otherwise error 438 is raised and the tree does not open.
    if (!items.mForm || !QMetaObject::invokeMethod(items.mForm, "GetMsgID", Q_RETURN_ARG(int, msgID)))
        vb::Err().Raise(438, QStringLiteral("对象不支持该属性或方法: GetMsgID"));
    mdlDoc::ShowSelTree(items.mForm, msgID, id, QStringLiteral("Sys_UGroup"), 0);
}

} // namespace

void ClickFieldButton(ControlItems& items, ControlItem* item) {
    // Only the buttons beside fields: a combo box raises clicks of its own when its list changes.
    if (!item || item->ControlType != CtrlType::CommandButton) return;
    if (isFileFamily(GetBaseField(item->FieldName).toLower()))
        ClickFileButton(items, item);
    else
        ClickPickButton(items, item);
}

void ClickPickButton(ControlItems& items, ControlItem* item) {
    // The field name for the error report is worked out before the body runs, so a null item has
    // to be tested here as well as inside.
    ErrorBlock(
        kModule, "CtrlItems_Click", item ? item->FieldName : QString(),
        [&] {
            if (!item) return;
            const QString family = GetBaseField(item->FieldName).toLower();
            // May be null. The record selector does not use it and the subject tree tolerates it,
            // while the department tree and the category list raise error 91.
            ControlItem* field = items.GetItem(item->FieldName);
            static const QStringList recordFamilies{
                QStringLiteral("customer"), QStringLiteral("vender"),     QStringLiteral("clcode"),
                QStringLiteral("clname"),   QStringLiteral("htcode"),     QStringLiteral("projname"),
                QStringLiteral("xmname"),   QStringLiteral("zlcode"),     QStringLiteral("zlname"),
                QStringLiteral("empman"),   QStringLiteral("userlistsee")};
            if (recordFamilies.contains(family)) {
                QString caption;
                if (family == QLatin1String("customer") || family == QLatin1String("vender"))
                    if (ControlItem* label = items.GetLableItem(family))
                        if (auto* l = qobject_cast<QLabel*>(label->mCtrl.data())) caption = l->text();
                // The button's item and the family are handed over, and what happens to the chosen
                // record is left to the linked function. Without a link the click does nothing.
                if (const auto& link = mdlLinks::Forms().showSelRecord)
                    link(family, items.mForm, items, item, caption);
                return;
            }
            if (family == QLatin1String("subname")) {
                subjectTree(items, field);
                return;
            }
            // With any other setting, a department is picked from the category list like the
            // remaining families.
            if (family == QLatin1String("department") && gSession.UseSysUGruopDept == 1) {
                departmentTree(items, field);
                return;
            }
            categoryPicker(items, item, field, family);
        },
        kPassMissingField);
}

void ClickFileButton(ControlItems& items, ControlItem* item) {
    ErrorBlock(
        kModule, "CtrlItems_Click", item ? item->FieldName : QString(),
        [&] {
            if (!item) return;
            const QString path =
                mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("doc"), false, QString());
            QWidget* window = frameWindow(items);
            QString rel;
            if (isInputWindow(window)) {
                QMetaObject::invokeMethod(window, "GetRelPath", Q_RETURN_ARG(QString, rel));
                // Set before the test for an empty path, so a cancelled dialog also clears the
                // file name the window holds.
                window->setProperty("mstrFileName", path);
            }
            if (path.isEmpty()) return;
            // Cleaned once, ahead of both uses: the folder created below and the RelPath field get
            // the same value.
            rel = mdlFile::SafeRelPath(rel);
            ControlItem* field = items.GetItem(item->FieldName);
            QString stored = QFileInfo(path).fileName();
            if (int(mdlConvert::LeadingValue(gParms.UseServerShare)) == 1) {
                const QString root = gParms.ServerSharePath;
                // An empty root would put the files at the top of the file system.
                QString folder;
                if (!root.isEmpty()) {
                    try {
                        folder = mdlFile::JoinPathCreate(root, rel);
                    } catch (const vb::VbError&) {
                        // A folder that cannot be created is treated like one that is not there:
                        // both lead to the message below, and no field is changed.
                        folder.clear();
                    }
                }
                if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
                    MsgBox(QStringLiteral(
                               "创建文件失败，请确定服务器是否开放了文件上传权限，正确设置服务器共享问题！"),
                           vbOKOnly);
                    return;
                }
                // The shared folder holds other records' files too: a name of the user's file never
                // leaves the folder nor replaces a file there.
                stored = freeName(folder, mdlFile::SafeFileName(stored));
                const QString target = mdlFile::JoinPath(folder, stored);
                // Tested before the copy, so nothing is written when the resolved target lies
                // outside the root.
                if (!inside(root, target))
                    vb::Err().Raise(75, QStringLiteral("附件路径不在共享文件夹内：") + target);
                if (!QFile::copy(path, target)) {
                    // A part written before the failure is not left behind.
                    if (QFileInfo::exists(target)) QFile::remove(target);
                    vb::Err().Raise(75, QStringLiteral("无法将[") + path + QStringLiteral("]复制到[") + target +
                                            u']');
                }
                // The field gets the bare name here, as RelPath holds the folder; without the
                // share it gets the full local path. Coming after the copy, this leaves the field
                // unchanged when the copy fails.
                if (field) field->SetText(stored);
            } else if (field) {
                field->SetText(path);
            }
            // Taken from the stored name, so a renamed copy "plan(1).pdf" gives FileExt "pdf" and
            // FileName "plan(1)". Without the share it is the name of the user's own file.
            const QFileInfo info(stored);
            if (ControlItem* ext = items.GetItem(QStringLiteral("FileExt"))) ext->SetText(info.suffix());
            if (ControlItem* base = items.GetItem(QStringLiteral("FileName")))
                base->SetText(info.completeBaseName());
            if (ControlItem* relItem = items.GetItem(QStringLiteral("RelPath"))) relItem->SetText(rel);
        },
        kPassMissingField);
}

} // namespace mdlControl
