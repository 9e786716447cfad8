/*
 * Carries values between the current record and the field controls, matched by field name, in
 * either direction. SerialAdoRs checks that there is a record and hands over to toControls or
 * toRecord. Loading sets one control after another; saving first gathers the values in a pending
 * list and writes them to the record set only when the controls have all been read. Combo and tree
 * boxes have conversions of their own, since their fields may hold a number behind the shown text.
 * An exception in either direction ends in showFailure, which tells the user, logs it and yields
 * false.
 */
#include "record_transfer.h"

#include "app/field_types.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "combo_loaders.h"
#include "control_items.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "data/grid_apply.h"
#include "data/grid_marks.h"
#include "data/grid_oper_cols.h"
#include "data/tree_index.h"
#include "field_values.h"
#include "field_widgets.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <utility>
#include <vector>

namespace mdlControl {

namespace {

// Fields that store the entry's data and not its text. The names are in lower case because the
// caller lowers the field name before it asks.
const char* const kIdCombos[] = {"stockio",     "htsftype", "groupid", "objid", "mtltype", "colorgroupid",
                                 "sizegroupid", "jhtype",   "flowid",  "dbid",  "permid"};

bool isIdCombo(const QString& lower) {
    for (const char* name : kIdCombos)
        if (lower == QLatin1String(name)) return true;
    return false;
}

// The field's value as text; "" when the record set has no such field.
QString fieldText(vdb::Recordset& rs, const QString& name, bool* exists = nullptr) {
    const int i = rs.FieldIndex(name);
    if (exists) *exists = i >= 0;
    return i < 0 ? QString() : ValueText(rs.Value(i));
}

bool isNumericField(vdb::Recordset& rs, const QString& name) {
    const int i = rs.FieldIndex(name);
    return i >= 0 && mdlDoc::GetFieldTypeClass(rs.FieldAt(i).Type) == 1;
}

// The entry shown is one of the list's (an editable box may show a typed text instead).
int selectedIndex(const QComboBox* combo) {
    // With "Red" current and "Redd" typed over it the texts differ, so nothing counts as selected.
    const int i = combo->currentIndex();
    return i >= 0 && combo->itemText(i) == combo->currentText() ? i : -1;
}

void loadListOnce(ControlItem& item, QComboBox* combo) {
    // Filled once per control: the next record finds the entries there. The flag is set after the
    // load, so a load that throws is tried again.
    if (item.IsLoadList) return;
    LoadFieldList(*combo, item.FieldName, true, 0);
    item.IsLoadList = true;
}

// Writes waiting until every control was read, so that a refused value leaves the record whole.
using Pending = std::vector<std::pair<QString, QVariant>>;

// Hands the field's own value back in valueText; only companion fields are written here, into
// pending when it is given, else straight into the record set.
void comboToRecord(vdb::Recordset& rs, ControlItem& item, QString& valueText, Pending* pending) {
    QComboBox* combo = item.cmbBox;
    valueText.clear();
    if (!combo) return;
    const QString lower = item.FieldName.toLower();
    const int sel = selectedIndex(combo);
    auto write = [&](const QString& field, const QVariant& v) {
        if (rs.FieldIndex(field) < 0) return; // a missing companion is passed over
        if (pending)
            pending->emplace_back(field, v);
        else
            rs.SetValue(field, v);
    };
    // Without a selected entry the ID stays empty, so typed text does not reach an ID field.
    if (isIdCombo(lower)) {
        if (sel >= 0) valueText = combo->itemData(sel).toString();
    } else if (lower == QLatin1String("yhtype")) {
        valueText = combo->currentText();
        // SerialComboItem puts this value into Tag when a record is loaded.
        write(QStringLiteral("YHTypeVal"), VbVal(combo->property("Tag").toString()));
    } else if (lower == QLatin1String("zjmethod")) {
        valueText = combo->currentText();
        // A typed method that is not in the list leaves zjtype as it was.
        if (sel >= 0) write(QStringLiteral("zjtype"), VbInt32(VbVal(combo->itemData(sel).toString())));
    } else {
        valueText = item.Text();
    }
}

bool showFailure(ControlItem* item, const QString& value, const std::exception& e) {
    const auto* vbe = dynamic_cast<const vb::VbError*>(&e);
    const QString description = vbe ? vbe->Description() : QString::fromUtf8(e.what());
    const QString field = item ? item->FieldName : QString();
    MsgBox(QStringLiteral("字段【") + field +
               QStringLiteral("】设计数据类型设置可能有问题，请检查一下设计样式里面该字段对应的Style！"),
           vbExclamation);
    mdlFile::WriteErrorLog("mdlControl", QStringLiteral("SerialAdoRs"),
                           QStringLiteral("sField=") + field + QStringLiteral(" sValue=") + value,
                           description);
    return false;
}

void loadPicture(ControlItem& item, const QString& value) {
    VbPictureBox* box = item.picBox;
    if (!box || value.isEmpty()) return;
    QImage image;
    bool loaded = false;
    if (gParms.ImgSaveMode == 1) {
        const auto& links = mdlLinks::Forms();
        // Both links are needed: one makes the full address from the stored path, the other reads
        // it. If either is empty, nothing is loaded.
        if (links.httpUrl && links.loadPicFromUrl)
            image = links.loadPicFromUrl(mdlString::UrlEncodeUtf8(links.httpUrl(value)), &loaded);
    } else if (QFileInfo(value).isFile()) {
        QImageReader reader(value);
        reader.setAutoTransform(true);
        image = reader.read();
        loaded = !image.isNull();
    }
    // An unreadable picture leaves the one shown before.
    if (loaded && !image.isNull()) box->SetPicture(image);
}

bool toControls(ControlItems& items, vdb::Recordset& rs) {
    ControlItem* current = nullptr;
    QString value;
    try {
        for (ControlItem* item : items.Items()) {
            current = item;
            value.clear();
            const int type = item->ControlType;
            // The builder gives a caption and a button the field code of their value control, so
            // they would match the same field and must be passed over by type.
            if (type == CtrlType::UpDown || type == CtrlType::Label || type == CtrlType::CommandButton)
                continue;
            if (IsSkipSerialField(item->FieldName, &rs)) continue;
            bool exists = false;
            // A missing field empties a text box and unticks a check box, but leaves combo and
            // tree boxes as they are.
            value = fieldText(rs, item->FieldName, &exists);
            switch (type) {
            case CtrlType::TextBox:
                item->SetText(value);
                break;
            case CtrlType::ComboBox:
                if (exists) SerialComboItem(true, rs, *item, value);
                break;
            case CtrlType::DTPicker: {
                const QDateTime d = ParseDateValue(value);
                item->SetValue(d.isValid() ? QVariant(d) : QVariant(QString::fromLatin1(kNoDateText)));
                break;
            }
            case CtrlType::CheckBox: {
                bool b = false;
                // Text that is neither empty nor readable as yes or no ends the loading; controls
                // already set keep their new values.
                if (!value.isEmpty() && !mdlDoc::ReadBool(value, &b))
                    throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
                item->SetValue(b ? 1 : 0);
                break;
            }
            case CtrlType::PictureBox:
                loadPicture(*item, value);
                break;
            case CtrlType::VSFlexGrid:
                if (item->Grid) {
                    mdlGridEx::InitGridStyle(item->Grid);
                    mdlGridEx::GridApplyDisp(item->Grid, 200, true, 0);
                    mdlGridEx::GridLoadJSON(item->Grid, value);
                    mdlGridEx::GridAddOperMoveCols(item->Grid);
                }
                break;
            case CtrlType::ImageCombo:
                if (exists) SerialTreeComboItem(true, rs, *item, value);
                break;
            default:
                break;
            }
            // LZDate is enabled only while the state just read is the one named here; a form
            // without that control skips the step.
            if (item->FieldName.toLower() == QLatin1String("zzstate"))
                if (ControlItem* lz = items.GetItem(QStringLiteral("LZDate")))
                    lz->SetEnabled(value == QStringLiteral("离职"));
        }
    } catch (const std::exception& e) {
        return showFailure(current, value, e);
    }
    return true;
}

bool toRecord(ControlItems& items, vdb::Recordset& rs) {
    Pending pending;
    QSet<QString> companions;
    ControlItem* current = nullptr;
    QString value;
    try {
        for (ControlItem* item : items.Items()) {
            current = item;
            value.clear();
            if (IsSkipSerialField(item->FieldName, &rs)) continue;
            switch (item->ControlType) {
            case CtrlType::TextBox:
                value = item->Text().trimmed();
                break;
            case CtrlType::ComboBox: {
                // What comboToRecord adds beyond this mark are companion fields; their names are
                // remembered so that a control of the same field does not overwrite them.
                const size_t before = pending.size();
                comboToRecord(rs, *item, value, &pending);
                for (size_t k = before; k < pending.size(); ++k)
                    companions.insert(pending[k].first.toLower());
                break;
            }
            case CtrlType::DTPicker:
                // A picker without a date shows the marker date, stored as Null below.
                value = item->Text();
                if (value.isEmpty()) value = QString::fromLatin1(kNoDateText);
                break;
            case CtrlType::CheckBox:
                value = item->Text();
                break;
            case CtrlType::ImageCombo:
                SerialTreeComboItem(false, rs, *item, value);
                break;
            case CtrlType::VSFlexGrid:
                if (!item->Grid) continue;
                value = mdlGridEx::GridToJSON(item->Grid);
                break;
            default:
                continue; // pictures, buttons, spinners and labels store nothing
            }
            const int i = rs.FieldIndex(item->FieldName);
            if (i < 0) continue;
            // A code written with its list's choice (the depreciation code of the method) follows
            // the choice, whatever a field of the code shows.
            if (companions.contains(item->FieldName.toLower())) continue;
            QVariant stored;
            QString why;
            // A value the field's type cannot take ends the transfer as the field would refuse it.
            if (!ConvertForField(value, rs.FieldAt(i).Type, &stored, &why)) throw vb::VbError(13, why);
            // If the control of a companion field comes before its combo box, its entry is pending
            // first, and the companion, written later, still wins.
            pending.emplace_back(item->FieldName, stored);
        }
        // No single control belongs to the writing, so a failure from here on is reported with an
        // empty field name and the value that was refused.
        current = nullptr;
        for (const auto& [field, v] : pending) {
            value = ValueText(v);
            rs.SetValue(field, v);
        }
    } catch (const std::exception& e) {
        return showFailure(current, value, e);
    }
    return true;
}

} // namespace

QString FieldCaption(const ControlItem& item) {
    QString caption = item.Caption.trimmed();
    // Removes the star the builder puts on required fields: "Price*" gives "Price", and a caption
    // of stars alone falls back to the field name.
    while (caption.endsWith(QLatin1Char('*')))
        caption.chop(1);
    caption = caption.trimmed();
    return caption.isEmpty() ? item.FieldName : caption;
}

bool IsSkipSerialField(const QString& fieldName, vdb::Recordset* rs) {
    // Asked for every field of every save: compared in place, without a lower-case copy.
    const auto is = [&](const char* name) {
        return fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("pwdex") || is("oldpwd") || is("groupname") || is("objname")) return true;
    // objcode is carried only when the record set has such a field; without a record set it counts
    // as skipped.
    if (is("objcode")) return !rs || rs->FieldIndex(fieldName) < 0;
    return false;
}

bool IsTextListCombo(ControlItem& item) {
    const QString lower = item.FieldName.toLower();
    if (lower == QLatin1String("zjmethod")) return true;
    // More than a question: for these three the default text from the settings goes into the box.
    // The answer is still no, so SerialComboItem then sets the record's text over it.
    if (lower == QLatin1String("inck") || lower == QLatin1String("outck") || lower == QLatin1String("ckset"))
        item.SetText(gSettings.DftCK);
    return false;
}

void SerialComboItem(bool toControlsDir, vdb::Recordset& rs, ControlItem& item, QString& valueText) {
    if (!toControlsDir) {
        // Without a pending list the companions go into the record set at once, while the field's
        // own value is left to the caller.
        comboToRecord(rs, item, valueText, nullptr);
        return;
    }
    QComboBox* combo = item.cmbBox;
    if (!combo) return;
    const QString text = fieldText(rs, item.FieldName);
    if (isNumericField(rs, item.FieldName)) {
        loadListOnce(item, combo);
        const double n = VbVal(text);
        // Compared as numbers, so "7" finds data "7.0"; of equal entries the last one wins, and
        // without a match nothing is selected here.
        for (int i = 0; i < combo->count(); ++i)
            if (VbVal(combo->itemData(i).toString()) == n) combo->setCurrentIndex(i);
    } else if (IsTextListCombo(item)) {
        loadListOnce(item, combo);
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) == text) combo->setCurrentIndex(i);
    } else {
        item.SetText(valueText);
    }
    const QString lower = item.FieldName.toLower();
    // Tag keeps a second field of the record beside the shown text; for yhtype, comboToRecord
    // writes it back on saving.
    if (lower == QLatin1String("yhtype"))
        combo->setProperty("Tag", fieldText(rs, QStringLiteral("YHTypeVal")));
    else if (lower == QLatin1String("memgrade"))
        combo->setProperty("Tag", fieldText(rs, QStringLiteral("YHAgio")));
}

void SerialTreeComboItem(bool toControlsDir, vdb::Recordset& rs, ControlItem& item, QString& valueText) {
    QComboBox* tree = item.cmbTree;
    if (!tree) return;
    const bool numeric = isNumericField(rs, item.FieldName);
    if (!toControlsDir) {
        valueText.clear();
        if (numeric) {
            const int sel = selectedIndex(tree);
            // The number in front of the key's letter is what gets stored: "12K" gives 12. Without
            // a selected entry the value stays empty.
            if (sel >= 0) valueText = ValueText(VbVal(tree->itemData(sel, mdlIndex::KeyRole).toString()));
        } else {
            valueText = tree->currentText();
        }
        return;
    }
    const QString text = fieldText(rs, item.FieldName);
    if (numeric) {
        const double n = VbVal(text);
        for (int i = 0; i < tree->count(); ++i)
            if (VbVal(tree->itemData(i, mdlIndex::KeyRole).toString()) == n) tree->setCurrentIndex(i);
        return;
    }
    SetComboText(tree, text);
    // Entries loaded only now were not there when the text was set, hence the search for the
    // matching one afterwards.
    if (tree->count() == 0) LoadTreeComboList(item);
    for (int i = 0; i < tree->count(); ++i)
        if (tree->itemText(i) == text) tree->setCurrentIndex(i);
}

bool SerialAdoRs(ControlItems* items, vdb::Recordset* rs, bool toControlsDir) {
    // A missing argument, like a missing current record below, answers false without a message,
    // unlike a transfer that fails.
    if (!rs || !items) return false;
    // A record being added is the current one, wherever the cursor stood.
    if (rs->GetEditMode() != vdb::EditMode::Add && (rs->EOF_() || rs->BOF())) return false;
    return toControlsDir ? toControls(*items, *rs) : toRecord(*items, *rs);
}

} // namespace mdlControl
