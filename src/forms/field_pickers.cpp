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
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <map>
#include <utility>
#include <vector>

namespace mdlControl {

namespace {

const char* kModule = "mdlControl";

// An attachment chosen for a record and copied when the record is saved.
struct PendingAttachment {
    QString source;   // the chosen file
    QString rel;      // the record's folder below the shared root, made safe
    QString fileName; // the name it gets there, made safe and free when chosen
    QPointer<ControlItem> field;
    QPointer<ControlItem> baseName; // "FileName"
    QPointer<ControlItem> ext;      // "FileExt"
};

std::map<const ControlItems*, std::vector<PendingAttachment>>& pendingOf() {
    static std::map<const ControlItems*, std::vector<PendingAttachment>> pending;
    return pending;
}

std::vector<PendingAttachment>& pendingFor(ControlItems& items) {
    auto& all = pendingOf();
    if (all.find(&items) == all.end())
        QObject::connect(&items, &QObject::destroyed, [p = &items] { pendingOf().erase(p); });
    return all[&items];
}

QString textAfterBar(const QString& text) {
    const int bar = text.indexOf(u'|');
    return bar >= 0 ? text.mid(bar + 1) : text;
}

bool isFileFamily(const QString& family) {
    return family == QLatin1String("filepath") || family == QLatin1String("gdpath");
}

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
    return w && (QLatin1String(w->metaObject()->className()) == QLatin1String("dlgInputEx") ||
                 w->objectName() == QLatin1String("dlgInputEx"));
}

// A name not yet used in the folder nor by another attachment waiting for it: "name", "name(1)" ...
QString freeName(const QString& folder, const QString& name, const std::vector<PendingAttachment>& waiting,
                 const QString& rel) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    auto taken = [&](const QString& candidate) {
        if (QFileInfo::exists(QDir(folder).filePath(candidate))) return true;
        for (const PendingAttachment& p : waiting)
            if (p.rel == rel && p.fileName.compare(candidate, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = base + u'(' + QString::number(n) + u')' + suffix;
    return candidate;
}

// Whether path lies inside root (both resolved; path's folder exists).
bool inside(const QString& root, const QString& path) {
    const QString r = QDir(root).canonicalPath();
    const QFileInfo info(path);
    const QString p = QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
    return !r.isEmpty() && p.startsWith(r + u'/');
}

void categoryPicker(ControlItems& items, ControlItem* item, ControlItem* field, const QString& family) {
    if (item->cmdButton && item->cmdButton->text() == QLatin1String("X")) return;
    if (family == QLatin1String("projname") || family == QLatin1String("htcode")) return;
    if (!field) vb::Err().Raise(91, QStringLiteral("对象变量或 With 块变量未设置"));
    int listID = int(mdlIndex::ReadIDNumber(field->Tag().toString()));
    if (listID == 0) {
        listID = listIDByField(field->FieldName);
        field->SetTag(listID);
    }
    dlgTypeSet dlg(mdlMainWnd::Owner());
    if (listID == 197 || listID == 227) dlg.SetReadMode();
    if (listID == 202 || listID == 203) dlg.SetMulInsert(1);
    dlg.Init(QString::number(listID) + u'K', gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    const QString lower = field->FieldName.toLower();
    if (lower == QLatin1String("address") || lower == QLatin1String("lbsubject")) dlg.SetGridShowTree(1);
    dlg.SetParentInfo(items.mForm, field);
    if (!dlg.Form_Load()) return;
    dlg.exec();
    if (dlg.ModalResult != 1) return;
    if (dlg.GetGridShowTree() == 1) {
        QTreeWidgetItem* node = dlg.treeRight->currentItem();
        if (node) field->SetText(textAfterBar(node->text(0)));
        return;
    }
    vgrid::FlexGrid* grid = dlg.grdPage;
    const int row = grid->Row();
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    const int nameCol = grid->ColIndex(QStringLiteral("Name"));
    const bool rowOk = row >= grid->FixedRows() && row < grid->Rows() && nameCol >= 0;
    switch (field->ControlType) {
    case CtrlType::ComboBox: {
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
        if (!update || update(items, field->FieldName, id)) field->SetText(grid->TextMatrix(row, nameCol));
        break;
    }
    case CtrlType::VSFlexGrid: {
        vgrid::FlexGrid* target = field->Grid;
        if (!target || nameCol < 0) break;
        const int targetName = target->ColIndex(QStringLiteral("Name"));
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
    const QString name = field->Text();
    QComboBox* combo = field->cmbBox;
    int index = combo->currentIndex();
    if (index < 0) {
        LoadFieldList(*combo, QStringLiteral("department"), true, 0);
        // A freshly filled list has chosen nothing yet, whatever the box shows first.
        index = -1;
    }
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
        if (combo->isEditable()) combo->setEditText(name);
    }
    const int id = index >= 0 ? combo->itemData(index).toInt() : 0;
    int msgID = 0;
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
    ErrorBlock(
        kModule, "CtrlItems_Click", item ? item->FieldName : QString(),
        [&] {
            if (!item) return;
            const QString family = GetBaseField(item->FieldName).toLower();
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
                if (const auto& link = mdlLinks::Forms().showSelRecord)
                    link(family, items.mForm, items, item, caption);
                return;
            }
            if (family == QLatin1String("subname")) {
                subjectTree(items, field);
                return;
            }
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
                window->setProperty("mstrFileName", path);
            }
            if (path.isEmpty()) return;
            rel = mdlFile::SafeRelPath(rel);
            ControlItem* field = items.GetItem(item->FieldName);
            QString stored = QFileInfo(path).fileName();
            if (int(mdlConvert::LeadingValue(gParms.UseServerShare)) == 1) {
                const QString root = gParms.ServerSharePath;
                if (root.isEmpty() || !QFileInfo(root).isDir()) {
                    MsgBox(QStringLiteral(
                               "创建文件失败，请确定服务器是否开放了文件上传权限，正确设置服务器共享问题！"),
                           vbOKOnly);
                    return;
                }
                auto& waiting = pendingFor(items);
                // The same field chosen again replaces what it was waiting for.
                std::erase_if(waiting, [&](const PendingAttachment& p) { return p.field == field; });
                stored = freeName(QDir(root).filePath(rel), mdlFile::SafeFileName(stored), waiting, rel);
                waiting.push_back({path, rel, stored, field, items.GetItem(QStringLiteral("FileName")),
                                   items.GetItem(QStringLiteral("FileExt"))});
                if (field) field->SetText(stored);
            } else if (field) {
                field->SetText(path);
            }
            const QFileInfo info(stored);
            if (ControlItem* ext = items.GetItem(QStringLiteral("FileExt"))) ext->SetText(info.suffix());
            if (ControlItem* base = items.GetItem(QStringLiteral("FileName")))
                base->SetText(info.completeBaseName());
            if (ControlItem* relItem = items.GetItem(QStringLiteral("RelPath"))) relItem->SetText(rel);
        },
        kPassMissingField);
}

bool HasPendingAttachments(const ControlItems& items) {
    const auto& all = pendingOf();
    const auto it = all.find(&items);
    return it != all.end() && !it->second.empty();
}

void DiscardAttachments(ControlItems& items) {
    pendingOf().erase(&items);
}

AttachmentCopies::AttachmentCopies(AttachmentCopies&& other) noexcept
    : m_items(std::exchange(other.m_items, nullptr)), m_files(std::move(other.m_files)),
      m_folders(std::move(other.m_folders)), m_why(std::move(other.m_why)) {
    other.m_files.clear();
    other.m_folders.clear();
}

AttachmentCopies::~AttachmentCopies() {
    undo();
}

void AttachmentCopies::Keep() {
    if (m_items) pendingOf().erase(m_items);
    m_items = nullptr;
    m_files.clear();
    m_folders.clear();
}

void AttachmentCopies::undo() {
    for (const QString& file : std::as_const(m_files))
        if (!QFile::remove(file))
            mdlFile::WriteErrorLog(QString::fromLatin1(kModule), QStringLiteral("CommitAttachments"), file,
                                   QStringLiteral("未保存记录的附件无法删除"));
    // Only folders left empty go; another record's files keep theirs.
    for (const QString& folder : std::as_const(m_folders))
        QDir().rmdir(folder);
    m_files.clear();
    m_folders.clear();
}

AttachmentCopies CommitAttachments(ControlItems& items) {
    AttachmentCopies copies;
    copies.m_items = &items;
    const auto it = pendingOf().find(&items);
    if (it == pendingOf().end()) return copies;
    // The entries wait until the record is saved: a save that fails copies them again next time.
    std::vector<PendingAttachment>& waiting = it->second;
    const QString root = gParms.ServerSharePath;
    for (size_t i = 0; i < waiting.size(); ++i) {
        PendingAttachment& p = waiting[i];
        QString target;
        ErrOptions options;
        options.after = [&](int, const QString& why) {
            copies.m_why =
                QStringLiteral("附件[") + p.fileName + QStringLiteral("]未能复制到共享文件夹：") + why;
        };
        ErrorBlock(
            kModule, "CommitAttachments", [&] { return target; },
            [&] {
                // The share itself is never made here: a missing one is a server that cannot be reached.
                if (root.isEmpty() || !QFileInfo(root).isDir())
                    vb::Err().Raise(76, QStringLiteral("共享文件夹[") + root +
                                            QStringLiteral("]不存在或无法访问"));
                const QString wanted = QDir(root).filePath(p.rel);
                QStringList made;
                for (QString f = wanted; !QFileInfo(f).isDir() && f.size() > root.size();
                     f = QFileInfo(f).absolutePath())
                    made << f;
                try {
                    mdlFile::JoinPathCreate(root, p.rel);
                } catch (const vb::VbError&) {
                    vb::Err().Raise(75, QStringLiteral("无法创建文件夹[") + wanted + u']');
                }
                copies.m_folders = made + copies.m_folders;
                // Another user may have stored a file of that name meanwhile: it is never replaced.
                std::vector<PendingAttachment> others(waiting.begin() + long(i) + 1, waiting.end());
                const QString name = freeName(wanted, p.fileName, others, p.rel);
                target = QDir(wanted).filePath(name);
                if (!inside(root, target))
                    vb::Err().Raise(75, QStringLiteral("附件路径不在共享文件夹内：") + target);
                if (!QFileInfo(p.source).isFile())
                    vb::Err().Raise(53, QStringLiteral("所选文件[") + p.source + QStringLiteral("]不存在"));
                if (!QFile::copy(p.source, target)) {
                    // A part written before the failure is not left behind.
                    if (QFileInfo::exists(target)) QFile::remove(target);
                    vb::Err().Raise(75, QStringLiteral("无法写入[") + target +
                                            QStringLiteral("]，请检查共享文件夹的写入权限"));
                }
                copies.m_files << target;
                if (name != p.fileName) {
                    p.fileName = name;
                    if (p.field) p.field->SetText(name);
                    if (p.baseName) p.baseName->SetText(QFileInfo(name).completeBaseName());
                    if (p.ext) p.ext->SetText(QFileInfo(name).suffix());
                }
            },
            options);
        if (!copies.Ok()) {
            copies.undo();
            return copies;
        }
    }
    return copies;
}

} // namespace mdlControl
