#pragma once
// A host window for field controls (with its pools of multi-line boxes and grids) and layout rows
// of a test kind written into DBTblList and DBTblField.
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "forms/form_builder.h"
#include "forms/forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"
#include "support/user_store.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <vector>

namespace formstest {

// A program folder of the test's own with a settings store in it, let go again when the object goes.
class ScratchProgram : public vrtest::TestProgramDir {
public:
    ScratchProgram() {
        userStore.Use(filePath(QStringLiteral("UserSettings.ini")));
        mdlReg::InitRegPath(QStringLiteral("Software\\VrTest"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
    }
    ~ScratchProgram() {
        mdlReg::ResetForTest();
    }

private:
    vrtest::UserStore userStore;
};

// The window of a form: hidden pools as a record window carries them.
class FormHost : public QWidget {
public:
    explicit FormHost(int remarks = 3, int grids = 2) {
        setObjectName(QStringLiteral("frmTest"));
        resize(1000, 700);
        for (int i = 0; i < remarks; ++i) {
            auto* box = new QPlainTextEdit(this);
            box->setObjectName(QStringLiteral("txtRemark"));
            box->setProperty("Index", i);
            box->hide();
            txtRemark.push_back(box);
        }
        for (int i = 0; i < grids; ++i) {
            auto* grid = new vgrid::FlexGrid(this);
            grid->setObjectName(QStringLiteral("GridMain"));
            grid->setProperty("Index", i);
            grid->hide();
            GridMain.push_back(grid);
        }
        items.SetForm(this);
        items.SetRemarkTextBox(this, remarks);
    }
    ControlItems items;
    std::vector<QPlainTextEdit*> txtRemark;
    std::vector<vgrid::FlexGrid*> GridMain;
};

// One layout cell: Row, Col, Code, Title, Style, then the optional columns.
struct Cell {
    int row, col;
    const char* code;
    const char* title;
    int style;
    int notNull = 0;
    int hasButton = 0;
    int rowCount = 1;
    int colCount = 1;
    int isLocked = 0;
    int dataFormat = 0;
    int cmbStyle = 0;
};

struct Geometry {
    int lblWidth = 1200, colWidth = 2400, spaceColWidth = 200, rowHeight = 300, spaceRowHeight = 100;
};

// Writes the kind row and its cells (bound values) into conn's DBTblList and DBTblField.
inline void WriteLayout(Vollex11Conn& conn, int kind, const Geometry& g, const std::vector<Cell>& cells) {
    ASSERT_TRUE(
        conn.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, lblWidth, "
                                     "ColWidth, SpaceColWidth, RowHeight, SpaceRowHeight) Values "
                                     "(?, ?, 'TestRec', '测试', ?, ?, ?, ?, ?)"),
                      {kind, kind, g.lblWidth, g.colWidth, g.spaceColWidth, g.rowHeight, g.spaceRowHeight}))
        << conn.LastError().toStdString();
    int id = kind * 100;
    for (const Cell& c : cells)
        ASSERT_TRUE(conn.ExecuteP(
            QStringLiteral(
                "Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, Style, NotNull, "
                "HasButton, RowCount, ColCount, IsLocked, DataFormat, CmbStyle, DataType) Values "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {++id, kind, kind, c.row, c.col, QString::fromUtf8(c.code), QString::fromUtf8(c.title), c.style,
             c.notNull, c.hasButton, c.rowCount, c.colCount, c.isLocked, c.dataFormat, c.cmbStyle}))
            << conn.LastError().toStdString();
}

inline RecordsetPtr OpenLayout(Vollex11Conn& conn, int kind) {
    return conn.OpenRecordset(mdlControl::LayoutSql(kind));
}

// Twips rectangle of a widget as "left,top,width,height".
inline QString TwipsRect(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(mdlControl::TwipsLeft(w))
        .arg(mdlControl::TwipsTop(w))
        .arg(mdlControl::TwipsWidth(w))
        .arg(mdlControl::TwipsHeight(w));
}

inline QString SchemaDir() {
    return vrtest::SourcePath("/schema");
}

// Some tables of a shipped database, with their default rows when asked.
inline void MakeTables(Vollex11Conn& c, const char* db, const QStringList& tables,
                       const QStringList& withRows) {
    vdb::SchemaDef all, part;
    QString err;
    ASSERT_TRUE(vdb::ParseSchemaFile(SchemaDir() + u'/' + QString::fromLatin1(db) + QStringLiteral(".schema"),
                                     &all, &err))
        << err.toStdString();
    part.database = all.database;
    for (const vdb::TableDef& t : all.tables)
        if (tables.contains(t.name, Qt::CaseInsensitive)) part.tables << t;
    ASSERT_EQ(part.tables.size(), tables.size());
    ASSERT_TRUE(vdb::CreateSchema(c, part, &err)) << err.toStdString();
    for (const QString& t : withRows)
        ASSERT_TRUE(vdb::LoadTableRows(c, all, t, SchemaDir(), QString::fromLatin1(db), &err))
            << err.toStdString();
}

// Pixel rectangles of a shown form that overlap, described; empty when none do.
QStringList Overlaps(const ControlItems& items);
// Shows the form at the size of its controls, checks that its captions draw in Chinese, stand
// aligned and overlap nothing, and saves its picture in the build folder under pictureName.
void CheckShownForm(FormHost& host, const QString& pictureName);

} // namespace formstest
