// Printing one record from the input window: the checks before the preview window is asked, and the
// main and detail rows and template values it is handed, by record kind.
#include "input_fixture.h"

#include "app/user_settings.h"
#include "records/input/input_print.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace inputtest;

namespace {

// HTCode carries the code of a contract in HTB, and PayID ties a line to its TestPay record.
// TestPay has no BarCode column, so a barcode in the printed main row has to come from elsewhere.
const char* kSchema = R"(
table TestPay
    ID long key
    HTCode text
    PayNo text
    WGState text
table TestPayLine
    ID long key
    PayID long
    Item text
)";

// Replaces the preview window by a hook that keeps the job it is handed, so each test compares the
// return value of ProcPrintPreview with what did or did not arrive in job.
class InputPrintTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;
    // Empty means the preview was not asked. A job stays here until the next one overwrites it, so
    // a test expecting none must reset it first.
    std::optional<RecordPrintJob> job;

    void SetUp() override {
        InputTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
        QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/单据"));
        templateFile(QStringLiteral("单据"));
        mdlLinks::Records().printPreview = [this](QWidget*, const RecordPrintJob& j) { job = j; };
        // The code comes back as a template value under a lower-case name with a prefix: CorpName
        // is read as l_corpname, with Cont as its value.
        exec(QStringLiteral(
            "Insert Into Sys_Info (ID, Code, Name, Cont) Values (1, 'CorpName', '单位', '某公司')"));
    }
    void TearDown() override {
        // The window holds a recordset opened on the fixture's connection, so it goes before the
        // base class tears down.
        w.reset();
        InputTest::TearDown();
    }
    // An empty file is enough: printing checks that the template exists, and the hook never reads
    // it.
    void templateFile(const QString& base) {
        QFile f(gSettings.DftPathRpt + QStringLiteral("/单据/") + base + QStringLiteral(".tab"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A window on the record of the table, set up as a kind with or without a page.
    dlgInputEx& window(long kind, const QString& table, int id,
                       std::shared_ptr<vdb::Recordset> parent = nullptr) {
        // Replacing w destroys the window of the previous call, so a reference returned earlier
        // must not be used again. Flags such as NeedAuth set on the old window do not carry over
        // either.
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
        w->Init(3, kind, 0, nullptr, rs, QString(), parent, QString(), 0);
        w->tblName = table;
        w->mlngID = id;
        w->ParentPath = QStringLiteral("单据");
        // The folder in this path does not count. Only the file name is used, looked up in
        // ParentPath under the report folder.
        w->RptFileName = QStringLiteral("C:\\报表\\单据.tab");
        return *w;
    }
    // Returns -1 for no recordset at all, which keeps a missing detail apart from an empty one.
    static int rows(const std::shared_ptr<vdb::Recordset>& rs) { return rs ? rs->RecordCount() : -1; }
};

TEST_P(InputPrintTest, TheDataHandedToThePreviewFollowTheKind) {
    const int group = firstGroup().first;
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID, BarCode, AuthStatus) "
                        "Values (5, 'ZC5', '车床', ?, 'B-5', '办理审结')"),
         {group});
    exec(QStringLiteral("Insert Into Equip_WX (ID, ObjID, WXType) Values (8, 5, '大修')"));
    // Rows 1 and 2 belong to maintenance record 8 and row 3 to record 9, so the detail of record 8
    // must have two rows.
    exec(QStringLiteral(
        "Insert Into Equip_WXMX (ID, PID, Name) Values (1, 8, 'a'), (2, 8, 'b'), (3, 9, 'c')"));
    exec(QStringLiteral("Insert Into HTB (ID, Code, BarCode) Values (1, 'HT-1', 'HB-1')"));
    exec(QStringLiteral("Insert Into TestPay (ID, HTCode, PayNo) Values (4, 'HT-1', 'FK4')"));
    exec(QStringLiteral("Insert Into TestPayLine (ID, PayID, Item) Values (1, 4, 'x'), (2, 5, 'y')"));
    // For flow 1, rows 2, 4 and 5 are the passes that count. Row 1 is step 0, row 3 was rejected,
    // and row 6 is a pass of flow 2, there to show that the flow is filtered too.
    exec(QStringLiteral(
        "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, AuthResult) Values "
        "(1, 5101, 1, 5, 0, '通过'), (2, 5101, 1, 5, 1, '通过'), (3, 5101, 1, 5, 1, '未通过'), "
        "(4, 5101, 1, 5, 1, '通过'), (5, 5101, 1, 5, 2, '通过'), (6, 5101, 2, 5, 1, '通过')"));

    {
        SCOPED_TRACE("maintenance record with its equipment and its page rows");
        dlgInputEx& d = window(6003, QStringLiteral("Equip_WX"), 8);
        d.mlngGridTypeC = 6004;
        d.mstrTableSub = QStringLiteral("Equip_WXMX");
        d.mstrTableSubView.clear();
        ASSERT_TRUE(d.ProcPrintPreview(0, false));
        // Equip_WX was given no barcode here. B-5 belongs to equipment 5, reached through ObjID,
        // so the main row joins the record with its owner.
        EXPECT_EQ(job->main->Value(QStringLiteral("BarCode")).toString(), QStringLiteral("B-5"));
        EXPECT_EQ(job->main->Value(QStringLiteral("WXType")).toString(), QStringLiteral("大修"));
        EXPECT_EQ(rows(job->detail), 2);
        EXPECT_EQ(job->viewType, 0);
        EXPECT_FALSE(job->direct);
        EXPECT_EQ(job->parms.value(QStringLiteral("l_corpname")).toString(), QStringLiteral("某公司"));
        EXPECT_EQ(job->templateFile, gSettings.DftPathRpt + QStringLiteral("/单据/单据.tab"));
    }
    {
        SCOPED_TRACE("contract kind with the contract's barcode; the parent's fields as values");
        auto parent = conn().OpenRecordset(QStringLiteral("Select * From HTB Where ID=1"));
        dlgInputEx& d = window(4054, QStringLiteral("TestPay"), 4, parent);
        d.mlngGridTypeC = 1;
        d.mstrTableSub = QStringLiteral("TestPayLine");
        d.RelField = QStringLiteral("PayID");
        ASSERT_TRUE(d.ProcPrintPreview(0, true));
        // HB-1 is stored only in HTB, on the contract whose code TestPay carries in HTCode.
        EXPECT_EQ(job->main->Value(QStringLiteral("BarCode")).toString(), QStringLiteral("HB-1"));
        EXPECT_EQ(job->main->Value(QStringLiteral("PayNo")).toString(), QStringLiteral("FK4"));
        EXPECT_EQ(rows(job->detail), 1);
        EXPECT_TRUE(job->direct);
        // Fields of the parent recordset become values by the same naming rule, so the contract's
        // Code is read as l_code.
        EXPECT_EQ(job->parms.value(QStringLiteral("l_code")).toString(), QStringLiteral("HT-1"));

        // A company value and a parent field of one name: the values cannot be made, nothing is printed.
        exec(QStringLiteral("Insert Into Sys_Info (ID, Code, Name, Cont) Values (2, 'Code', '编码', 'X')"));
        job.reset();
        boxes().Clear();
        dlgInputEx& clash = window(4054, QStringLiteral("TestPay"), 4, parent);
        clash.mlngGridTypeC = 1;
        clash.mstrTableSub = QStringLiteral("TestPayLine");
        clash.RelField = QStringLiteral("PayID");
        // Sys_Info code 'Code' and the parent's Code field would both become l_code. The call
        // fails without a message box. The added row does not disturb the blocks below, as they
        // pass no parent.
        EXPECT_FALSE(clash.ProcPrintPreview(0, false));
        EXPECT_FALSE(job.has_value());
        EXPECT_EQ(boxes().Count(), 0);
    }
    {
        SCOPED_TRACE("kind without a page that needs approval: the passes of its flow");
        dlgInputEx& d = window(5101, QStringLiteral("EquipMent"), 5);
        d.NeedAuth = 1;
        d.mlngFlowID = 1;
        d.lblAuthStatus->setText(QStringLiteral("办理审结"));
        // Mode 1 wins over the request for direct printing: the second argument is true, yet the
        // job arrives with direct false.
        ASSERT_TRUE(d.ProcPrintPreview(1, true));
        EXPECT_EQ(rows(job->detail), 3); // steps 1, 1 and 2 passed; the submission and the rejection left out
        EXPECT_EQ(job->main->Value(QStringLiteral("Code")).toString(), QStringLiteral("ZC5"));
        EXPECT_EQ(job->viewType, 1);
        EXPECT_FALSE(job->direct);
    }
    {
        SCOPED_TRACE("kind without a page read through its view; the record itself as detail");
        dlgInputEx& d = window(5101, QStringLiteral("EquipMent"), 5);
        d.TableView = QStringLiteral("v_EquipMent");
        ASSERT_TRUE(d.ProcPrintPreview(0, false));
        EXPECT_EQ(rows(job->main), 1);
        EXPECT_EQ(job->detail->Value(QStringLiteral("Code")).toString(), QStringLiteral("ZC5"));
    }
}

TEST_P(InputPrintTest, PrintingIsRefusedUntilItsChecksPass) {
    exec(QStringLiteral(
        "Insert Into TestPay (ID, HTCode, WGState) Values (1, 'HT-1', '在建'), (2, 'HT-2', '完工')"));
    // setUp runs on a window already pointed at the record and the default template, so each case
    // changes only what its check looks at. A null message also stands for the denied right, whose
    // text is not compared.
    struct Case {
        const char* what;
        std::function<void(dlgInputEx&)> setUp;
        int record, mode;
        const char* message; // nullptr: handed to the preview
    };
    const Case cases[] = {
        {"approval not concluded",
         [](dlgInputEx& d) {
             // The window is never loaded here, so the status label is filled by hand. This case
             // uses mode 1, which shows that an unfinished approval blocks designing as well.
             d.NeedAuth = 1;
             d.lblAuthStatus->setText(QStringLiteral("等待办理"));
         },
         1, 1, "还未办理审结，不能打印！"},
        {"no template", [](dlgInputEx& d) { d.cmbFile->setEditText(QStringLiteral("没有.tab")); }, 1, 0,
         "报表文件[%1/单据/没有.tab]不存在，请在样式设计中选择相应的报表文件！"},
        {"settlement sheet of an unfinished project",
         [](dlgInputEx& d) { d.RptFileName = QStringLiteral("工程项目财务结算单.tab"); }, 1, 0,
         "项目信息还有未完善的部分，具体请查看该项目属性页对应项目结算信息,"
         "建议先做完该项目的项目审核工作再打印!"},
        {"the settlement sheet may be designed",
         [](dlgInputEx& d) { d.RptFileName = QStringLiteral("工程项目财务结算单.tab"); }, 1, 1, nullptr},
        {"the finished project's settlement sheet",
         [](dlgInputEx& d) { d.RptFileName = QStringLiteral("工程项目财务结算单.tab"); }, 2, 0, nullptr},
        {"print right denied",
         [](dlgInputEx& d) {
             d.MsgID = 4999;
             SetRights(false, {{4999, QStringLiteral("AAAAAAXAAAAA")}});
         },
         1, 0, nullptr},
    };
    // Without this file the settlement cases would stop at the missing template. With it the
    // outcome depends on WGState and the mode: record 1 (在建) is refused in mode 0 but allowed in
    // mode 1, and record 2 (完工) prints.
    templateFile(QStringLiteral("工程项目财务结算单"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rights, job and messages outlast a window, so they are reset for each case.
        SetRights(true, {});
        job.reset();
        boxes().Clear();
        dlgInputEx& d = window(9001, QStringLiteral("TestPay"), c.record);
        c.setUp(d);
        const bool printed = d.ProcPrintPreview(c.mode, false);
        // Only the last case sets MsgID to 4999, so this picks it out. It expects no job, like the
        // cases with a message.
        const bool denied = d.MsgID == 4999;
        EXPECT_EQ(printed, !c.message && !denied);
        EXPECT_EQ(job.has_value(), printed);
        if (c.message) {
            // The report folder differs between runs, so the expected text holds %1 for it.
            // Messages without %1 stay as they are.
            EXPECT_EQ(boxes().LastPrompt(),
                      QString::fromUtf8(c.message).replace(QStringLiteral("%1"), gSettings.DftPathRpt));
        }
        if (denied) {
            EXPECT_EQ(boxes().Count(), 1); // the right's own message
        }
    }
    // The menu's entries by key: design, direct printing, and the hidden Word entry doing nothing.
    for (const auto& [key, printed, viewType, direct] :
         {std::tuple{"PrintSet", true, 1, false},
          {"PrintDirect", true, int(RecordPrintJob::Preview), true},
          {"PrintWord", false, 0, false}}) {
        SCOPED_TRACE(key);
        job.reset();
        dlgInputEx& d = window(9001, QStringLiteral("TestPay"), 2);
        d.TopButton(QString::fromLatin1(key))->trigger();
        // Has to be fatal, because the lines below read job and it may be empty.
        ASSERT_EQ(job.has_value(), printed);
        if (!printed) continue;
        EXPECT_EQ(job->viewType, viewType);
        EXPECT_EQ(job->direct, direct);
    }
    // Without the preview window printing says so, after its checks.
    mdlLinks::Records().printPreview = nullptr;
    boxes().Clear();
    dlgInputEx& d = window(9001, QStringLiteral("TestPay"), 2);
    EXPECT_FALSE(d.ProcPrintPreview(0, false));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("【打印】功能暂未提供。"));
}

TEST_P(InputPrintTest, TheTemplateLiesInTheKindsFolderUnderTheReportFolder) {
    // Backslashes in the kind's folder become path separators, the stored file's own folder is
    // dropped, and only the last extension is cut, so the dot inside 单.据 survives.
    EXPECT_EQ(mdlDoc::RecordTemplatePath(QStringLiteral("/r"), QStringLiteral("设备\\维修"),
                                         QStringLiteral("D:\\x\\单.据.tab")),
              QStringLiteral("/r/设备/维修/单.据.tab"));
    // An empty folder adds no path segment, and any other extension gives way to .tab: a.xls
    // becomes /r/a.tab.
    EXPECT_EQ(mdlDoc::RecordTemplatePath(QStringLiteral("/r"), QString(), QStringLiteral("a.xls")),
              QStringLiteral("/r/a.tab"));
}

// TEST_P bodies run only once their suite is instantiated, so a new test in this class needs no
// further registration.
VR_INSTANTIATE_DB_TEST(InputPrintTest);

} // namespace
