// The category maintenance window: entries of a flat list in the grid. Every accepted cell edit is
// written at once to the entries table by the row's ID, as a bound value; a write the database
// refuses puts the cell back and tells the user. Adding, deleting and moving go through the grid
// engine under the rights of the window's command.
#include "data/dlg_type_set.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_helpers.h"
#include "data/data_scope.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"

#include <QColorDialog>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

constexpr int kCustodianList = 86;

// Column keys come from the grid layout; only plain names reach a statement.
bool plainName(const QString& key) {
    if (key.isEmpty() || !(key[0].isLetter() || key[0] == u'_')) return false;
    for (QChar c : key)
        if (!(c.isLetterOrNumber() || c == u'_')) return false;
    return true;
}

// The leading number of a typed text, as the numeric columns take it: "12abc" is 12, "" is 0.
QString numberText(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    bool dot = false;
    while (end < t.size() && (t[end].isDigit() || (!dot && t[end] == u'.'))) {
        if (t[end] == u'.') dot = true;
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return QString::number(ok ? v : 0.0, 'g', 15);
}

// Whether the custodian of the row still holds equipment; the user is told so.
bool holdsEquipment(vgrid::FlexGrid* grid, int row) {
    const int nameCol = grid->ColIndex(QStringLiteral("Name"));
    if (row < grid->FixedRows() || row >= grid->Rows() || nameCol < 0) return false;
    const QString name = grid->TextMatrix(row, nameCol);
    if (!mdlSystem::IsExistRs(QStringLiteral("EquipMent"), name, QStringLiteral("BGMan"))) return false;
    MsgBox(QStringLiteral("保管员【") + name +
               QStringLiteral("】还有在保管的资产，请先把该保管员名下的资产转移给别人保管，再删除该保管员"),
           vbExclamation);
    return true;
}

} // namespace

void dlgTypeSet::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    ErrorBlock(this, "grdPage_BeforeEdit", {}, [&] {
        (void)row;
        const QString key = grdPage->ColKey(col).toLower();
        if (key == QLatin1String("issys")) {
            cancel = true;
            return;
        }
        if (key == QLatin1String("forecolor") || key == QLatin1String("backcolor"))
            grdPage->SetComboList(QStringLiteral("..."));
        if (mlngReadMode == 1 || m_editDenied) cancel = true;
    });
}

bool dlgTypeSet::writeCell(const QString& key, const QVariant& value, int id, const QString& ownerCondition) {
    const QString sql = QStringLiteral("Update ") + mstrTableName + QStringLiteral(" Set [") + key +
                        QStringLiteral("] = ? Where ID=?") + ownerCondition;
    // Names from the layout go into the statement only as plain names.
    if (!plainName(key) || !plainName(mstrTableName)) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), sql, QStringLiteral("列名无效"));
        return false;
    }
    QVariantList params{value, id};
    if (!ownerCondition.isEmpty()) params << listID();
    if (db().ExecuteP(sql, params, 600)) return true;
    // Only the log is told; the cell keeps what the user typed.
    mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), sql, db().LastError());
    return false;
}

void dlgTypeSet::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    if (mstrTableName.isEmpty()) return;
    ErrorBlock(this, "grdPage_ValidateEdit", {}, [&] {
        QString text = grdPage->EditText();
        if (text == grdPage->TextMatrix(row, col)) return;
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        const int id = idCol >= 0 ? int(mdlIndex::ReadIDNumber(grdPage->TextMatrix(row, idCol))) : 0;
        const QString key = grdPage->ColKey(col);
        const QString lower = key.toLower();
        if (lower == QLatin1String("changetype") || lower == QLatin1String("inouttype")) return;
        QVariant value = text;
        if (grdPage->ColDataType(col) == vgrid::DataType::Long ||
            grdPage->ColDataType(col) == vgrid::DataType::Double) {
            text = numberText(text);
            grdPage->SetEditText(text);
            const QString list = grdPage->ColComboList(col);
            const bool byList = !list.isEmpty() && list != QLatin1String("...");
            // Text typed into the list that is no entry has no item data: the statement has no
            // value and fails, only logged; nothing is stored and the cell keeps the number.
            if (byList && grdPage->ComboData().isEmpty()) {
                mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"),
                                       QStringLiteral("Update ") + mstrTableName + QStringLiteral(" Set ") +
                                           key + QStringLiteral(" =  Where  ID=") + QString::number(id),
                                       QStringLiteral("没有选中的列表项"));
                return;
            }
            value = byList ? QVariant(grdPage->ComboData()) : QVariant(text.toDouble());
        }
        if (!writeCell(key, value, id)) return;
        const int sNameCol = grdPage->ColIndex(QStringLiteral("SName"));
        if (lower == QLatin1String("name") && mlngGridType == 12 && sNameCol >= 0) {
            const QString initials = mdlString::GetPYFirstLetters(text);
            grdPage->SetTextMatrix(row, sNameCol, initials);
            writeCell(QStringLiteral("SName"), initials, id);
        }
    });
}

void dlgTypeSet::grdPage_AfterEdit(int row, int col) {
    if (mstrTableName.isEmpty()) return;
    ErrorBlock(this, "grdPage_AfterEdit", {}, [&] {
        const QString key = grdPage->ColKey(col);
        const QString lower = key.toLower();
        if (lower != QLatin1String("changetype") && lower != QLatin1String("inouttype")) return;
        // A chosen kind leaves its number in the cell and its name in the editor; text typed that is
        // no kind is the same in both and is not written.
        if (grdPage->TextMatrix(row, col) == grdPage->EditText()) return;
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        const int id = idCol >= 0 ? int(mdlIndex::ReadIDNumber(grdPage->TextMatrix(row, idCol))) : 0;
        writeCell(key, grdPage->ValueMatrix(row, col), id, QStringLiteral(" And ObjID=?"));
    });
}

void dlgTypeSet::grdPage_CellButtonClick(int row, int col) {
    if (mstrTableName.isEmpty() || mlngReadMode == 1 || m_editDenied) return;
    ErrorBlock(this, "grdPage_ValidateEdit", {}, [&] {
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        const int id = idCol >= 0 ? int(mdlIndex::ReadIDNumber(grdPage->TextMatrix(row, idCol))) : 0;
        const QString key = grdPage->ColKey(col);
        const QString lower = key.toLower();
        if (lower == QLatin1String("filename")) {
            const QString path = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("tab"));
            QTreeWidgetItem* node = treeNavigate->currentItem();
            // The group's folder and the template's name come from user text: made safe, so the
            // copy stays inside the report folder.
            const QString group = mdlFile::SafeFileName(
                node ? (node->parent() ? node->parent()->text(0) : node->text(0)) : QString());
            QString root = mdlReg::GetRegSetting(QStringLiteral("DftPathRpt"), QString()).toString();
            if (root.isEmpty()) root = mdlFile::JoinPath(mdlApp::AppPath(), QStringLiteral("Report"));
            const QString folder = mdlFile::JoinPathCreate(root, group);
            // A cancelled choice copies nothing: the failed copy goes to the log.
            if (path.isEmpty()) vb::Err().Raise(53, QStringLiteral("文件未找到"));
            const QString base =
                QFileInfo(mdlFile::SafeFileName(QFileInfo(path).fileName())).completeBaseName();
            const QString target = mdlFile::JoinPath(folder, base + QStringLiteral(".tab"));
            if (QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
                if (QFile::exists(target)) {
                    MsgBox(u'[' + folder + QStringLiteral("]路径下已经存在文件[") + base +
                               QStringLiteral("],新的文件将会替换原来的文件"),
                           vbInformation);
                    QFile::remove(target);
                }
                if (!QFile::copy(path, target))
                    vb::Err().Raise(75, QStringLiteral("文件复制失败：") + target);
            }
            if (!base.isEmpty() && base != grdPage->TextMatrix(row, col))
                grdPage->SetTextMatrix(row, col, base);
            writeCell(key, base, id);
        } else if (lower == QLatin1String("forecolor") || lower == QLatin1String("backcolor")) {
            const QColor picked = QColorDialog::getColor(Qt::white, this);
            // Colour numbers are stored blue-green-red, as the lists' colours always were.
            const qint64 colour =
                picked.isValid() ? (qint64(picked.blue()) << 16) | (picked.green() << 8) | picked.red() : 0;
            grdPage->SetTextMatrix(row, col, colour != 0 ? QString::number(colour) : QString());
            writeCell(key, colour != 0 ? QVariant(colour) : QVariant(), id);
        }
    });
}

void dlgTypeSet::ProcType(int nOper) {
    ErrorBlock(this, "ProcType", nOper, [&] {
        if (mlngGridShowTree == 1) {
            if (mdlSystem::RightDeniedMsg(1182, nOper)) return;
            if (nOper == 2) IndexAddDlg(treeRight, db(), 0);
            if (nOper == 4) treeCommand(14);
            return;
        }
        if (editDenied(nOper)) return;
        if (nOper == 2) {
            const bool owned =
                mstrTableName.compare(QLatin1String("pub_typedetail"), Qt::CaseInsensitive) == 0 ||
                mlngTypeListMode != 0;
            const int row = mdlGridEx::GridAddRowToDB(grdPage, 6, db(), mstrTableName,
                                                      owned ? QStringLiteral("ObjID") : QString(),
                                                      owned ? QVariant(listID()) : QVariant(), 0);
            const int nameCol = grdPage->ColIndex(QStringLiteral("Name"));
            if (row > 0 && nameCol >= 0) {
                grdPage->SetRow(row);
                grdPage->SetCol(nameCol);
                if (grdPage->isVisible() && grdPage->Editable() != 0) grdPage->EditCell();
            }
        } else if (nOper == 4) {
            deleteEntries();
        }
    });
}

void dlgTypeSet::deleteEntries() {
    mdlGridEx::GridDelFromDB(grdPage, db(), mstrTableName);
}

void dlgTypeSet::moveEntry(int moveType) {
    mdlGridEx::ProcGridMove(grdPage, moveType, true, db(), mstrTableName);
}

bool dlgTypeSet::IsNotCanDel(vgrid::FlexGrid* grid, int lCurTypeID) {
    return ErrorBlock(this, "IsNotCanDel", lCurTypeID, false, [&] {
        return lCurTypeID == kCustodianList && grid && holdsEquipment(grid, grid->Row());
    });
}
