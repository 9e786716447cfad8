#pragma once
// Small record helpers many windows share: the class of a record-set field's type, a text read as
// a Boolean, the records whose value in a field occurs more than once, the address of an attached
// file on the attachment web server (opened, or made the record's picture), the record tables that
// list as trees, and a date stepped by a number of period units.
#include "app/field_types.h" // GetFieldTypeClass and StrToBool live with the value conversions

#include <QString>
#include <QVariant>

namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// The numeric and the date class of GetFieldTypeClass.
bool IsNumericFieldType(int adoType);
bool IsDateFieldType(int adoType);

// Lists in the grid every record of the table or view whose value in the field occurs twice or
// more, all copies included. A failure to load is logged by the loader.
void ObjectFindSame(const QString& field, vgrid::FlexGrid* grid, const QString& table);

// The relative path of the attachment grid's current row: FilePath/FileName.FileExt; empty when the
// current row is not a data row.
QString AttachmentPath(const vgrid::FlexGrid* grid);
// Makes the current attachment row's path the record's picture (ImgUrl); the path is bound. Nothing
// happens without a current data row; a failing statement is passed over.
void UpdateImgUrl(qint64 recordID, const vgrid::FlexGrid* grid, const QString& table);
// Opens the current attachment row's address with the desktop's handler; nothing without one.
void OpenFileUrl(const vgrid::FlexGrid* grid);
// The full address of a relative path on the attachment server (the parameter ServerHTTP).
QString GetHttpUrl(const QString& path);
// As GetHttpUrl with the base given.
QString JoinHttpUrl(QString base, const QString& path);

// htb, equipment and equip_lbsubject (any letter case) can be listed as trees.
bool IsTreeTable(const QString& table);

// The date stepped by `count` units of "年", "月", "日", "小时", "分" or "秒" (months and years keep
// the day, moved back to the last day of a shorter month). An unknown unit writes an error-log
// line and gives an invalid value.
QVariant GetDateNext(const QDateTime& date, long count, const QString& unit);

} // namespace mdlDoc
