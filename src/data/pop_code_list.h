#pragma once
// Code lists under a grid cell or an entry field: the rows of a table whose code or name holds the
// typed text, shown in a pop-up; the chosen row's code goes back, a cancel puts the old text back.
// The typed text is a bound value and its % and _ are matched as themselves.
#include <QString>

class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The pattern of a Like with Escape '!' that finds rows holding the text anywhere.
QString LikeContainsPattern(const QString& text);

// The grid type of the code list over a table (any letter case): member 3001, pub_customer 2013,
// pub_vender 1001, pub_typedetail and equip_type 12, any other 0.
int GetPopListGridType(const QString& table);

// The goods list (grid type 4 layout) under the grid's current cell, searched for the code text.
// True with the chosen code in code; false when nothing matches (code keeps what was typed), on
// cancel (code gets oldText back) or on a failure. The cost price is hidden from users without
// the right to see it.
bool ShowPopCodeList(vgrid::FlexGrid* grid, QString& code, const QString& oldText);
// As ShowPopCodeList, under an entry field.
bool ShowPopCodeListByTextBox(QWidget* field, QString& code, const QString& oldText, int unused = 0);
// The code list over any table with Code and Name (a plain table name) under an entry field, the
// rows further limited by the condition (configuration SQL; empty: none). name holds the old text:
// a cancel puts it into code; a confirmed row gives its name.
bool ShowPopListByTextBox(QWidget* field, QString& code, const QString& table, QString& name,
                          const QString& condition);

} // namespace mdlGridEx
