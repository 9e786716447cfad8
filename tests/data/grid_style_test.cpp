// Grid-style files on both engines: layouts exported into the shipped template's copies and
// imported back, one key per transaction, failures named to the user.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_style.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Answers the file dialogs with fixed paths.
class StyleFileDialog : public mdlFile::FileDialogProvider {
public:
    // An empty openPath makes OpenFiles return an empty list, as if the user had chosen nothing. A
    // test sets the path just before the call that asks for it.
    QString openPath, savePath;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override {
        return openPath.isEmpty() ? QStringList() : QStringList{openPath};
    }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return savePath; }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return QString(); }
};

// Gives each test a temporary program folder with the template in it, the shipped tables on the
// test connection and two layouts: 5101 with three columns and 5102 with two. The session globals
// point at this setup until TearDown.
class GridStyleTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    // Made in SetUp before fileDialogs is replaced and released first in TearDown, so the
    // replacement falls within its lifetime.
    std::unique_ptr<mdlLinks::KeepLinks<CoreLinks>> keep;
    std::shared_ptr<StyleFileDialog> dialogs = std::make_shared<StyleFileDialog>();

    void SetUp() override {
        // Has to be set before the base SetUp runs, since it is the base class that is given the
        // value.
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        // QFile::copy creates no folders, so both must exist before the template is copied and
        // before anything is logged.
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        QDir(programDir.path()).mkpath(QStringLiteral("Data"));
        mdlApp::SetAppPath(programDir.path());
        // The template as the build makes it.
        ASSERT_TRUE(
            QFile::copy(vrtest::BinaryPath("/Data/style.grd"), mdlGridEx::StyleTemplatePath()));
        // The global system connection is the test's own, so rows written by the test and rows
        // written by an import meet in one database.
        gDbSys = db->conn;
        // The cache is global and the tests reuse the same grid type numbers, so a layout cached
        // by an earlier test must not answer for this one.
        gGridDispCache.Clear();
        gSession.SysDBVer = 3;
        gSession.SysVer = 14;
        keep = std::make_unique<mdlLinks::KeepLinks<CoreLinks>>(mdlLinks::Core());
        mdlLinks::Core().fileDialogs = dialogs;
        layout(5101, {"Code", "Name", "Price"});
        layout(5102, {"Qty", "Unit"});
    }
    void TearDown() override {
        keep.reset();
        // The global lets go of the connection before the base class takes the database down.
        gDbSys.reset();
        gGridDispCache.Clear();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    QString path(const char* name) { return programDir.filePath(QString::fromUtf8(name)); }
    // A failed ASSERT returns only from this helper. The test goes on, with the SQL text and the
    // engine's error in its report.
    void exec(vdb::Vollex11Conn& c, const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(c.ExecuteP(sql, params)) << c.LastError().toStdString() << " " << sql.toStdString();
    }
    // A grid type with its GridList row and one GridDisp row per key (IDs from GridType * 10).
    void layout(int type, const QStringList& keys) {
        exec(conn(),
             QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows, RowHeight, ChineseName) "
                            "Values (?, 106, 1, 300, ?)"),
             {type, QStringLiteral("表%1").arg(type)});
        // The IDs leave room for ten keys per type: 5101 runs from 51010 to 51019, and an eleventh
        // key would collide with 51020, the first ID of 5102.
        for (int i = 0; i < keys.size(); ++i)
            exec(conn(),
                 QStringLiteral(
                     "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, IsHidden) "
                     "Values (?, ?, ?, ?, ?, ?, 0)"),
                 {type * 10 + i, type, i + 1, keys[i], keys[i] + QStringLiteral("名"), 1000 + i});
    }
    // "key:caption" of the grid type's columns in order, on a connection.
    QStringList columns(vdb::Vollex11Conn& c, int type) {
        // A query that fails gives the same empty list as a grid type without rows.
        QStringList out;
        auto rs = c.OpenRecordsetP(
            QStringLiteral("Select [Key], Caption From GridDisp Where GridType=? Order By OrderNo, ID"),
            {type});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + u':' + rs->Value(1).toString();
        return out;
    }
    // Failure to open is reported, but the connection is still returned, so callers can
    // dereference it. The file is closed when the returned pointer goes out of scope.
    std::unique_ptr<vdb::Vollex11Conn> openFile(const QString& file) {
        auto c = std::make_unique<vdb::Vollex11Conn>();
        c->DBType = 0;
        c->DataSource = file;
        EXPECT_TRUE(c->Open()) << c->LastError().toStdString();
        return c;
    }
    // A log that was never written reads as empty, which is how a test sees that nothing was
    // logged.
    QString errorLog() {
        QFile f(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_P(GridStyleTest, TwoExportsKeepTwoGridTypesAndImportBringsThemBack) {
    // Only the calls for 5101 name this object in their last argument. Those for 5102 pass 0 and
    // have no such rows to carry.
    exec(conn(), QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption) Values (5101, 5101, "
                                "'Equip_WX', '维修')"));
    exec(conn(), QStringLiteral("Insert Into DBTblField (ID, ObjID, Row, Col, Code, Title) Values "
                                "(1, 5101, 1, 1, 'Code', '编码'), (2, 5101, 1, 2, 'Name', '名称')"));
    vgrid::FlexGrid grid; // the window's grid, laid out before the export
    mdlGridEx::GridApplyDisp(&grid, 5101);
    // The starting point for the end of the test: column 3 is visible now and must be hidden after
    // the import.
    ASSERT_FALSE(grid.ColHidden(3));
    MsgBoxCapture box(vbYes); // the save dialog asks before reusing the file
    dialogs->savePath = path("out.grd");
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5101, 0, 5101);
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5102, 0, 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("成功导出！"));
    // Exporting a grid type again replaces its rows instead of adding them.
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5102, 0, 0);
    {
        // The inner scope closes the file before the imports open it again.
        auto file = openFile(path("out.grd"));
        EXPECT_EQ(columns(*file, 5101), (QStringList{"Code:Code名", "Name:Name名", "Price:Price名"}));
        EXPECT_EQ(columns(*file, 5102), (QStringList{"Qty:Qty名", "Unit:Unit名"}));
        auto kinds = file->OpenRecordset(QStringLiteral("Select Count(*) From DBTblField Where ObjID=5101"));
        EXPECT_EQ(kinds->Value(0).toInt(), 2);
        // Changed in the file alone, so a hidden Price column later on can only have come from the
        // import.
        exec(*file, QStringLiteral("Update GridDisp Set IsHidden=-1 Where [Key]='Price'"));
    }

    // The installation loses its layouts; importing the file restores them under new IDs.
    exec(conn(), QStringLiteral("Delete From GridDisp"));
    exec(conn(), QStringLiteral("Delete From DBTblField"));
    // A wrong name that the import has to overwrite with the exported one, 表5101.
    exec(conn(), QStringLiteral("Update GridList Set ChineseName='旧' Where GridType=5101"));
    // After the delete this is the only layout row left. The imported rows must get IDs above its
    // 900, and checking the smallest of them covers them all.
    exec(conn(),
         QStringLiteral("Insert Into GridDisp (ID, GridType, OrderNo, [Key]) Values (900, 4000, 1, 'X')"));
    box.Clear();
    dialogs->openPath = path("out.grd");
    // The first import passes a grid and an object ID, the second neither, and each ends in its
    // own success message.
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleImport, &grid, 5101, 0, 5101);
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleImport, nullptr, 5102, 0, 0);
    EXPECT_EQ(columns(conn(), 5101), (QStringList{"Code:Code名", "Name:Name名", "Price:Price名"}));
    EXPECT_EQ(columns(conn(), 5102), (QStringList{"Qty:Qty名", "Unit:Unit名"}));
    auto rs =
        conn().OpenRecordset(QStringLiteral("Select Min(ID), Count(*) From GridDisp Where GridType=5101"));
    EXPECT_GT(rs->Value(0).toInt(), 900);
    rs = conn().OpenRecordset(QStringLiteral("Select ChineseName From GridList Where GridType=5101"));
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("表5101"));
    rs = conn().OpenRecordset(QStringLiteral("Select Count(*) From DBTblField Where ObjID=5101"));
    EXPECT_EQ(rs->Value(0).toInt(), 2);
    ASSERT_EQ(box.Count(), 2);
    EXPECT_EQ(box.Messages()[0].prompt,
              QStringLiteral("成功导入, 请先退出该窗体，然后重新进入该窗体以使导入样式的生效！"));
    EXPECT_EQ(box.Messages()[1].prompt, QStringLiteral("成功导入"));
    // The window's grid took the imported layout at once.
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.ColKey(3), QStringLiteral("Price"));
    EXPECT_TRUE(grid.ColHidden(3));
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_P(GridStyleTest, ColumnsOnlyOneSideHasAreLeftOutAndAMissingListRowKeepsTheColumns) {
    MsgBoxCapture box;
    dialogs->savePath = path("a.grd");
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5102, 0, 0);
    {
        auto file = openFile(path("a.grd"));
        // A column that the installation's table lacks. The import has to skip it and still bring
        // in the caption changed in the next line.
        exec(*file, QStringLiteral("Alter Table GridDisp Add Extra text"));
        exec(*file, QStringLiteral("Update GridDisp Set Extra='x', Caption='新' Where [Key]='Qty'"));
        exec(*file, QStringLiteral("Delete From GridList"));
    }
    // Set after the export, and the file no longer has a list row for 5102. An import that cleared
    // the list row first would lose this name, and one that used the exported name would show
    // 表5102.
    exec(conn(), QStringLiteral("Update GridList Set ChineseName='留' Where GridType=5102"));
    dialogs->openPath = path("a.grd");
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleImport, nullptr, 5102, 0, 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("成功导入"));
    EXPECT_EQ(columns(conn(), 5102), (QStringList{"Qty:新", "Unit:Unit名"}));
    auto rs = conn().OpenRecordset(QStringLiteral("Select ChineseName From GridList Where GridType=5102"));
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("留"));
    // The cache holds the imported layout.
    EXPECT_EQ(mdlGridEx::GetGridDisp(5102)->Item(QStringLiteral("Qty")).Caption, QStringLiteral("新"));
}

TEST_P(GridStyleTest, AFailedLayoutIsLoggedAndRolledBackWhileTheOthersImport) {
    // A third layout, so that there are good grid types numbered both below and above the one that
    // fails.
    layout(5103, {"A"});
    MsgBoxCapture box;
    dialogs->savePath = path("all.grd");
    mdlGridEx::GridDispExportAll(mdlGridEx::kStyleExport, QStringLiteral("SoftID In (106)"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("成功导出！"));
    {
        auto file = openFile(path("all.grd"));
        // A width that no number column takes spoils grid type 5102 in the file.
        exec(*file, QStringLiteral("Update GridDisp Set Width='宽' Where [Key]='Unit'"));
        // This changes 5102 as well. Its Qty row is valid by itself, so a half-finished import
        // would leave "Qty:改" behind, and the old caption proves the rollback.
        exec(*file, QStringLiteral("Update GridDisp Set Caption='改'"));
    }
    box.Clear();
    dialogs->openPath = path("all.grd");
    mdlGridEx::GridDispExportAll(mdlGridEx::kStyleImport);
    EXPECT_EQ(box.Count(), 0); // importing every layout tells nothing
    EXPECT_EQ(columns(conn(), 5101), (QStringList{"Code:改", "Name:改", "Price:改"}));
    EXPECT_EQ(columns(conn(), 5103), (QStringList{"A:改"}));
    EXPECT_EQ(columns(conn(), 5102), (QStringList{"Qty:Qty名", "Unit:Unit名"})); // as before, whole
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GridDispImpExpSingle")));
}

TEST_P(GridStyleTest, AnImportLandsWholeOrNotAtAll) {
    MsgBoxCapture box;
    dialogs->savePath = path("f.grd");
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5101, 0, 0);
    {
        auto file = openFile(path("f.grd"));
        exec(*file, QStringLiteral("Update GridDisp Set Caption='新'"));
    }
    const QStringList before = columns(conn(), 5101);
    const QStringList after{"Code:新", "Name:新", "Price:新"};
    // Opened once and kept open for all attempts, because the import is called directly with this
    // connection instead of going through the file dialog.
    auto file = openFile(path("f.grd"));
    // The first callback is the import, the second the check after a failure. The old captions
    // must all be there, so a mix such as "Code:新" beside "Price:Price名" fails the test.
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            return mdlGridEx::GridDispImpExpSingle(1, 5101, QStringLiteral("GridList"),
                                                   QStringLiteral("GridDisp"), QStringLiteral("GridType"),
                                                   *file);
        },
        [&](int) { ASSERT_EQ(columns(conn(), 5101), before); });
    EXPECT_EQ(columns(conn(), 5101), after);
}

TEST_P(GridStyleTest, ExportConditionsAndTheMissingTemplate) {
    layout(5103, {"A"});
    MsgBoxCapture box;
    struct Case {
        const char* condition;
        QList<int> exported; // empty: the query fails
    };
    // A condition may be empty, stand alone or begin with blanks and a lower-case "and". The
    // capitalised form makes the query fail, and no grid type is then found in the file.
    const Case cases[] = {
        {"", {5101, 5102, 5103}},
        {"  and GridType>5101", {5102, 5103}},
        {"GridType=5101", {5101}},
        {"And GridType=5101", {}}, // only a lower-case and follows "Where 1=1"
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case writes its own file, c0.grd to c3.grd. Exports into one file add up, so a
        // shared file would show the grid types of earlier cases.
        dialogs->savePath = path("c") + QString::number(i++) + QStringLiteral(".grd");
        mdlGridEx::GridDispExportAll(mdlGridEx::kStyleExport, QString::fromUtf8(c.condition));
        auto file = openFile(dialogs->savePath);
        QList<int> got;
        auto rs = file->OpenRecordset(QStringLiteral("Select GridType From GridList Order By GridType"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            got << rs->Value(0).toInt();
        EXPECT_EQ(got, c.exported) << c.condition;
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GridDispImpExp")));

    // With the template gone, both kinds of export must name its path in one message each and
    // leave no output file behind.
    QFile::remove(mdlGridEx::StyleTemplatePath());
    box.Clear();
    dialogs->savePath = path("none.grd");
    mdlGridEx::GridDispImpExp(mdlGridEx::kStyleExport, nullptr, 5101, 0, 0);
    mdlGridEx::GridDispExportAll(mdlGridEx::kStyleExport);
    ASSERT_EQ(box.Count(), 2);
    for (const auto& m : box.Messages())
        EXPECT_EQ(m.prompt, QStringLiteral("模版文件") + mdlGridEx::StyleTemplatePath() +
                                QStringLiteral("不存在，无法导出！"));
    EXPECT_FALSE(QFile::exists(path("none.grd")));
}

// TEST_P bodies run only through an instantiation, so the suite needs this line.
VR_INSTANTIATE_DB_TEST(GridStyleTest);

} // namespace
