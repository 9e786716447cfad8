// Printing from the order list as a user does, with the shipped configuration and templates: the
// kind's own form is a main/sub form and is refused for a run of orders; 套打, 套打所有 and 套打选中
// hand the chosen orders' lines and 打印所有 the listed orders, whatever the form, so the run
// template prints the lines and totals, the list template the listed orders and their total. The
// order window's print hands its order's lines.
#include "platform/vb/codepage.h"
#include "records/list/list_fixture.h"
#include "report/pdf_tools.h"
#include "reports/frm_preview.h"
#include "stock/order_life_fixture.h"
#include "stock/order_list/dlg_find_order.h"
#include "support/top_levels.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <vector>

namespace {

// Fixture that drives the order list through its real widgets and catches each print at two hooks.
// SetUp stores three orders with their lines, wraps the print hook so that the rows of each job
// are noted in handed before the job goes on, and answers the modal preview by writing its report
// to a PDF whose text lands in printed. The tests open a list, pick a form by key presses, click
// orders and trigger a print action, then compare handed and printed with the stored orders. Both
// lists grow until a test empties them, so a test clears or takes their entries before it counts
// the next print.
class OrderListPrintTest : public ordertest::OrderLifeTest {
protected:
    std::unique_ptr<listtest::ProgramLinksForTest> links;
    std::unique_ptr<dlgFindOrder> list;
    // Read when the fixture is built, before SetUp points the global setting at the shipped
    // reports, so TearDown has the earlier value to put back.
    QString keptReports = gSettings.DftPathRpt;
    QTemporaryDir out;
    QStringList printed; // the text of each report previewed, read back from its PDF
    // What each print hands the preview: its rows (a goods line as "bill/goods", an order as its code),
    // and whether the list report's parameter row and date range came with them.
    struct Handed {
        QStringList rows;
        bool listParms = false;
    };
    std::vector<Handed> handed;

    // Runs in a fixed order: the base fixture first, then the links, then the hooks laid over
    // them, then the rows. The hooks have to follow the links, since the print hook wraps whatever
    // function it finds in place at that moment.
    void SetUp() override {
        OrderLifeTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it is checked
        // here before anything is built on it.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!vrtest::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
        // The message handler in place before the links are built is put back after them, so
        // prompts keep reaching the handler that the base SetUp left.
        auto msg = mdlLinks::Core().msgBox;
        links = std::make_unique<listtest::ProgramLinksForTest>();
        mdlLinks::Core().msgBox = msg;
        auto preview = mdlLinks::Records().printPreview;
        // Notes the job first and then passes it to the hook found above, so a test can check the
        // rows handed over even when no report text comes of them. The earlier hook is captured by
        // value because the member it was read from is being overwritten.
        mdlLinks::Records().printPreview = [this, preview](QWidget* owner, const RecordPrintJob& job) {
            Handed h;
            // A job without a detail recordset is still counted in handed, with no rows.
            if (const auto& rs = job.detail) {
                auto text = [&](const char* field) {
                    const QString name = QString::fromLatin1(field);
                    // A field the recordset lacks reads as empty text, so a wrong kind of row
                    // shows up as a mismatch in the test's comparison.
                    return rs->HasField(name) ? rs->Value(name).toString() : QString();
                };
                // The presence of BillCode decides how the rows are written: with it a row becomes
                // "RK-1/M1", without it the row is taken for an order and becomes "RK-1".
                const bool lines = rs->HasField(QStringLiteral("BillCode"));
                for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                    h.rows << (lines ? text("BillCode") + QLatin1Char('/') + text("CLCode") : text("Code"));
                // The loop leaves the recordset past its last row, so it is moved back for the
                // preview, which gets the same recordset.
                rs->MoveFirst();
            }
            // Both signs are needed: a main recordset with a BeginDate field and a begindate entry
            // among the parameters. One without the other counts as false.
            h.listParms = job.main && job.main->HasField(QStringLiteral("BeginDate")) &&
                          job.parms.contains(QStringLiteral("begindate"));
            handed.push_back(h);
            if (preview) preview(owner, job);
        };
        // Stands in for running a dialog modally, so no test waits for a user. A dialog that is
        // not a preview returns at once with nothing noted.
        mdlLinks::Records().runModal = [this](QDialog& d) {
            auto* preview = qobject_cast<frmPreview*>(&d);
            if (!preview) return;
            // Numbered by the texts held at the moment, so the name 0.pdf is used again once a
            // test has emptied printed. The text is read back straight after writing, before a
            // later print can overwrite the file.
            const QString pdf = out.filePath(QStringLiteral("%1.pdf").arg(printed.size()));
            // A failure here leaves only this lambda. The test then stops at its own check on the
            // size of printed, because no text was added.
            ASSERT_TRUE(preview->ExcelRpt->PrintToPdf(pdf));
            printed << vrtest::PdfLines(pdf).join(u'\n');
        };
        gSettings.DftPathRpt = vrtest::SourcePath("/resources/Report");
        // The digits of the time are not format letters and pass through as they stand, so the
        // orders are dated today at 09:00:00.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
        const struct {
            int id;
            const char* code;
            const char* vender;
            // Each total equals the sum of the order's lines below: RK-1 is 2*10 + 3*10 = 50, RK-2
            // is 4*9 = 36 and RK-3 is 1*7 = 7. The tests rely on the sums 93 for all three and 86
            // for the first two.
            double total;
        } orders[] = {{1, "RK-1", "东方机械", 50}, {2, "RK-2", "华北五金", 36}, {3, "RK-3", "西部电气", 7}};
        for (const auto& o : orders)
            exec(QStringLiteral(
                     "Insert Into JXC_IOCK (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan, "
                     "Vender, TotalPrice, YSFMoney, YTMoney, YUSFK) Values (?, ?, 31, 0, 0, ?, ?, ?, ?, 0, "
                     "0, 0)"),
                 {o.id, QString::fromLatin1(o.code), today, QStringLiteral("张三"),
                  QString::fromUtf8(o.vender), o.total});
        const struct {
            int id;
            const char* bill;
            const char* goods;
            double amount, price;
        } lines[] = {{1, "RK-1", "M1", 2, 10},
                     {2, "RK-1", "M2", 3, 10},
                     {3, "RK-2", "M3", 4, 9},
                     {4, "RK-3", "M9", 1, 7}};
        for (const auto& l : lines)
            exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Amount, "
                                "Price, SumP, IOType) "
                                "Values (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                 {l.id, QString::fromLatin1(l.bill), l.id, QString::fromLatin1(l.goods),
                  QStringLiteral("货品") + QString::fromLatin1(l.goods), l.amount, l.price,
                  l.amount * l.price});
    }
    // Runs after a skip or a failed SetUp as well, when the pointers may still be null and
    // resetting them does nothing. The window is destroyed first, while the links it was opened
    // under still stand.
    void TearDown() override {
        list.reset();
        links.reset();
        gSettings.DftPathRpt = keptReports;
        OrderLifeTest::TearDown();
    }
    // Checks the window's own RptFileName too, so a selection that the window did not follow fails
    // here and not later in the printed text.
    void chooseTemplate(const QString& name) {
        ASSERT_NO_FATAL_FAILURE(chooseIn(list->cmbFile, name));
        EXPECT_EQ(list->RptFileName, name);
    }
    // Moves the selection with arrow keys as a user would, one entry a press: from entry 0 to
    // entry 3 takes three Down presses. A box already on the name gets no key and so sees no
    // change. The loop ends only when the entry is reached, so the box must accept the keys.
    static void chooseIn(QComboBox* box, const QString& name) {
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setFocus();
        while (box->currentIndex() != i)
            QTest::keyClick(box, box->currentIndex() < i ? Qt::Key_Down : Qt::Key_Up);
    }
    // Opens the list for one kind, which is given both as the saved setting and to Init, and runs
    // the search at once. Rows a test wants listed, or gone, must therefore be written before this
    // call.
    void openList(int kind) {
        mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), kind);
        list = std::make_unique<dlgFindOrder>();
        list->Init(nullptr, kind);
        list->resize(1200, 700);
        list->show();
        // clickOrder looks up the widget under a screen position, which needs the window to be
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->ToolButton(QStringLiteral("FindOrder"))->trigger();
    }
    // The 套打 button itself, or an item of its menu.
    void press(const char* key) {
        if (QString::fromLatin1(key) == QLatin1String("PrintPreview"))
            list->ToolButton(QStringLiteral("PrintPreview"))->trigger();
        else
            menuItem(key);
    }
    // Finds a menu item by its object name and triggers it without opening the menu. A missing
    // item returns from this helper only, so callers that must stop wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void menuItem(const char* key) {
        QMenu* menu = list->ToolButton(QStringLiteral("PrintPreview"))->menu();
        ASSERT_TRUE(menu);
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_TRUE(item) << key;
        item->trigger();
    }
    // Clicks the row whose Code cell equals the text exactly. A plain click starts a new choice,
    // and Control adds a row to it.
    void clickOrder(const char* code, Qt::KeyboardModifiers keys = {}) {
        vgrid::FlexGrid* g = list->grdPage;
        const int c = g->ColIndex(QStringLiteral("Code"));
        // The search starts below the fixed heading rows. If no row matches, r ends at Rows() and
        // the check after the loop fails before a cell is looked up.
        int r = g->FixedRows();
        while (r < g->Rows() && g->TextMatrix(r, c) != QString::fromLatin1(code))
            ++r;
        ASSERT_LT(r, g->Rows()) << code;
        // Where the cell is drawn: a frozen pane of the grid may lie over the main view there.
        const QPoint at = g->mapToGlobal(g->CellRect(r, c).center());
        QWidget* target = QApplication::widgetAt(at);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, keys, target->mapFromGlobal(at));
    }
};

// Follows one list through three prints: a refused form, the run form for two chosen orders and
// the list form for all three. The two orders stay clicked before the last print, so its three
// orders also show that the choice does not narrow it.
TEST_P(OrderListPrintTest, TheRunTemplatePrintsTheChosenOrdersLinesAndTheListTemplateTheListedOrders) {
    mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), 31);
    list = std::make_unique<dlgFindOrder>();
    list->Init(nullptr, 31);
    list->resize(1200, 700);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->ToolButton(QStringLiteral("FindOrder"))->trigger();
    ASSERT_EQ(column(list->grdPage, "Code").size(), 3);
    // The kind's own form opens the list and, being a main/sub form, is refused for a run of orders.
    EXPECT_EQ(list->cmbFile->currentText(), QStringLiteral("出入库单"));
    clickOrder("RK-1");
    clickOrder("RK-2", Qt::ControlModifier);
    // Cleared so that LastPrompt can only be a message raised by this print.
    boxes().Clear();
    menuItem("PrintSel");
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("系统检测到该报表为主从报表，套打只能打印分组报表形式报表！"));
    EXPECT_TRUE(printed.isEmpty());

    ASSERT_NO_FATAL_FAILURE(chooseTemplate(QStringLiteral("出入库单套打")));
    // The choice is made afresh after the form changed, and the row count is checked before
    // printing so that a failed click is not mistaken for a print that lost an order.
    clickOrder("RK-1");
    clickOrder("RK-2", Qt::ControlModifier);
    ASSERT_EQ(list->grdPage->SelectedRows(), 2);
    boxes().Clear();
    menuItem("PrintSel");
    ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
    // Taking the text out empties printed, so the next print is again expected to bring its size
    // to 1.
    const QString run = printed.takeFirst();
    // 86.00 is 50 + 36, the totals of the two chosen orders, and is expected in figures and in
    // words.
    for (const char* seen : {"RK-1", "RK-2", "货品M1", "货品M2", "货品M3", "86.00", "捌拾陆元整", "第1页"})
        EXPECT_TRUE(run.contains(QString::fromUtf8(seen))) << seen << "\n" << run.toStdString();
    // M9 is on RK-3, the order that was not chosen.
    for (const char* unseen : {"M9", "#错误"})
        EXPECT_FALSE(run.contains(QString::fromUtf8(unseen))) << unseen;

    ASSERT_NO_FATAL_FAILURE(chooseTemplate(QStringLiteral("出入库单列表")));
    menuItem("PrintList");
    ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
    const QString listed = printed.takeFirst();
    // 93.00 is 50 + 36 + 7, so the total covers RK-3 as well.
    for (const char* seen :
         {"出入库单列表", "RK-1", "RK-2", "RK-3", "东方机械", "西部电气", "93.00", "示范单位"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(seen))) << seen << "\n" << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("#错误"))) << listed.toStdString();
}

// Each run form of the order folders prints the orders' lines through 套打, 套打所有 and 套打选中,
// each list form the listed orders through 打印所有: numbers, the lines of exactly the printed
// orders, and nothing in the error log.
TEST_P(OrderListPrintTest, EachFolderFormPrintsItsOrdersThroughTheButtonsMadeForIt) {
    const struct {
        int kind;
        const char* header;
        const char* lines;
        const char* run;
        const char* list;
    } folders[] = {{31, "JXC_IOCK", "JXC_IOCKCJB", "出入库单套打", "出入库单列表"},
                   {1, "JXC_Order", "JXC_OrderCJB", "订单套打", "订单列表"},
                   {61, "JXC_SFB", "JXC_SFDetail", "收付款单套打", "收付款单列表"}};
    // Two orders of two lines each and one of one line; the first two are the chosen ones.
    const struct {
        const char* code;
        const char* vender;
        // The lines give totals of 50, 41 and 7. All three orders make 98 and the two chosen ones
        // 91, so the printed total tells which orders were taken.
        std::vector<std::pair<const char*, double>> lines;
    } orders[] = {{"A-1", "东方机械", {{"G1", 20}, {"G2", 30}}},
                  {"A-2", "华北五金", {{"G3", 36}, {"G4", 5}}},
                  {"A-3", "西部电气", {{"G9", 7}}}};
    const struct {
        bool run;        // the run form, else the list form
        const char* key; // a menu item of 套打, or the 套打 button itself
        bool chosenOnly;
    } pairs[] = {{true, "PrintPreview", false},
                 {true, "PrintAll", false},
                 {true, "PrintSel", true},
                 {false, "PrintList", false}};
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
    const QString logFile = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    // A log that does not exist yet counts as size 0, so the first entry written to it still shows
    // as growth.
    auto logSize = [&] { return QFileInfo(logFile).exists() ? QFileInfo(logFile).size() : 0; };
    // Reads what was added after the given size, for failure messages. A log that cannot be opened
    // gives an empty text.
    auto logSince = [&](qint64 at) {
        QFile log(logFile);
        return log.open(QIODevice::ReadOnly) && log.seek(at) ? log.readAll().toStdString() : std::string();
    };
    // Only this test's orders.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    // SetUp stored its orders in this table, which is also the first folder's, and they would
    // break the count of three below. The other two folders' tables get no rows from SetUp.
    exec(QStringLiteral("Delete From JXC_IOCK"));
    int id = 100;
    for (const auto& f : folders) {
        const QString lineTable = QString::fromLatin1(f.lines);
        // The fee table has other columns than the goods tables and needs its own insert. The same
        // "货品G1" style of name goes into FeeName there, so one check on the page serves all
        // folders.
        const bool fees = lineTable == QLatin1String("JXC_SFDetail");
        // The table name goes in front of the code, as in "JXC_IOCK-A-1", so codes differ between
        // folders.
        const QString prefix = QString::fromLatin1(f.header) + QLatin1Char('-');
        for (const auto& o : orders) {
            double total = 0;
            for (const auto& l : o.lines)
                total += l.second;
            const QString code = prefix + QString::fromLatin1(o.code);
            exec(QStringLiteral("Insert Into ") + QString::fromLatin1(f.header) +
                     QStringLiteral(
                         " (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan, Vender, TotalPrice, "
                         "YSFMoney, YTMoney, YUSFK) Values (?, ?, ?, 0, 0, ?, ?, ?, ?, 0, 0, 0)"),
                 {++id, code, f.kind, today, QStringLiteral("张三"), QString::fromUtf8(o.vender), total});
            int n = 0;
            for (const auto& [goods, sum] : o.lines) {
                const QString name = QStringLiteral("货品") + QString::fromLatin1(goods);
                if (fees)
                    exec(QStringLiteral(
                             "Insert Into JXC_SFDetail (ID, BillCode, OrderNo, FeeType, FeeName, YSFMoney, "
                             "BCSFMoney) Values (?, ?, ?, '费用', ?, ?, ?)"),
                         {++id, code, ++n, name, sum, sum});
                else
                    exec(QStringLiteral("Insert Into ") + lineTable +
                             QStringLiteral(
                                 " (ID, BillCode, OrderNo, CLCode, CLName, Amount, Price, SumP, IOType, "
                                 "BillDate) Values (?, ?, ?, ?, ?, 1, ?, ?, 1, ?)"),
                         {++id, code, ++n, QString::fromLatin1(goods), name, sum, sum, today});
            }
        }
        ASSERT_NO_FATAL_FAILURE(openList(f.kind));
        ASSERT_EQ(column(list->grdPage, "Code").size(), 3) << f.kind;
        for (const auto& p : pairs) {
            const char* form = p.run ? f.run : f.list;
            SCOPED_TRACE(std::string(form) + " " + p.key);
            ASSERT_NO_FATAL_FAILURE(chooseTemplate(QString::fromUtf8(form)));
            // Kept in named variables because clickOrder takes a plain pointer, which must stay
            // valid during the call.
            const QByteArray code1 = (prefix + QStringLiteral("A-1")).toUtf8();
            const QByteArray code2 = (prefix + QStringLiteral("A-2")).toUtf8();
            // Two orders are chosen before every print, including those that should take all
            // three. This shows that the choice matters to PrintSel and is ignored by the other
            // actions.
            ASSERT_NO_FATAL_FAILURE(clickOrder(code1.constData()));
            ASSERT_NO_FATAL_FAILURE(clickOrder(code2.constData(), Qt::ControlModifier));
            // Taken just before the press, so that only entries caused by this print count against
            // it.
            const qint64 logged = logSize();
            boxes().Clear();
            ASSERT_NO_FATAL_FAILURE(press(p.key));
            ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString() << logSince(logged);
            const QString page = printed.takeFirst();
            for (const auto& o : orders) {
                // A-3 is the order left unchosen and is missing from the page only when the action
                // prints the choice. Making one side a std::string compares the text and not the
                // pointers.
                const bool shown = !p.chosenOnly || o.code != std::string("A-3");
                EXPECT_EQ(page.contains(prefix + QString::fromLatin1(o.code)), shown) << o.code << "\n"
                                                                                      << page.toStdString();
                for (const auto& l : o.lines) {
                    // A list form is checked for order codes and the total, not for the names of
                    // lines.
                    if (!p.run) continue;
                    EXPECT_EQ(page.contains(QStringLiteral("货品") + QString::fromLatin1(l.first)), shown)
                        << l.first << "\n"
                        << page.toStdString();
                }
            }
            // The total is checked in figures and in words: 50 + 41 = 91 for the choice, 98 with
            // A-3 added.
            for (const char* seen : {p.chosenOnly ? "91.00" : "98.00",
                                     p.chosenOnly ? "玖拾壹元整" : "玖拾捌元整", "示范单位", "第1页"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(seen))) << seen << "\n" << page.toStdString();
            EXPECT_FALSE(page.contains(QStringLiteral("#错误"))) << page.toStdString();
            EXPECT_EQ(logSize(), logged) << logSince(logged);
        }
        list->close();
        // The next folder gets a window of its own, built for its kind.
        list.reset();
    }
}

// Whatever form is chosen, 套打, 套打所有 and 套打选中 hand the preview the chosen orders' lines and
// 打印所有 the listed orders with the list's parameter row: the form only decides the main/sub
// refusal. A user's list form whose remark column now shows the goods name, a field the order table
// lacks, shows the lines' goods through 套打 and none through 打印所有.
TEST_P(OrderListPrintTest, EachButtonHandsItsOwnRowsWhateverTheForm) {
    const QString shipped = gSettings.DftPathRpt;
    // Holds the user's copy of the form in a folder of its own, so the shipped file is read but
    // not changed.
    QTemporaryDir edited;
    ASSERT_TRUE(edited.isValid());
    ASSERT_TRUE(QDir().mkpath(edited.path() + QStringLiteral("/出入库")));
    {
        QFile in(shipped + QStringLiteral("/出入库/出入库单列表.tab"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QJsonObject form = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray cells = form.value(QStringLiteral("cells")).toArray();
        int changed = 0;
        for (int i = 0; i < cells.size(); ++i) {
            QJsonObject cell = cells.at(i).toObject();
            if (cell.value(QStringLiteral("field")).toString() != QLatin1String("Remark")) continue;
            cell.insert(QStringLiteral("field"), QStringLiteral("CLName"));
            // The cell is a copy taken out of the array, as the array is of the form, so both have
            // to be written back for the change to reach the file.
            cells.replace(i, cell);
            ++changed;
        }
        // With no matching cell the copy would equal the shipped form and its checks would not
        // test the changed column.
        ASSERT_EQ(changed, 1);
        form.insert(QStringLiteral("cells"), cells);
        QFile out(edited.path() + QStringLiteral("/出入库/出入库单列表.tab"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(form).toJson());
    }
    ASSERT_NO_FATAL_FAILURE(openList(31));
    ASSERT_EQ(column(list->grdPage, "Code").size(), 3);
    const QStringList allLines = {QStringLiteral("RK-1/M1"), QStringLiteral("RK-1/M2"),
                                  QStringLiteral("RK-2/M3"), QStringLiteral("RK-3/M9")};
    const QStringList listed = {QStringLiteral("RK-1"), QStringLiteral("RK-2"), QStringLiteral("RK-3")};
    const struct {
        const char* key;
        QStringList rows;
        bool listParms;
    } buttons[] = {{"PrintPreview", allLines, false},
                   {"PrintAll", allLines, false},
                   {"PrintSel", allLines.mid(0, 3), false},
                   {"PrintList", listed, true}};
    const struct {
        QString root;
        const char* form;
        bool user;
    } forms[] = {{shipped, "出入库单套打", false},
                 {shipped, "出入库单列表", false},
                 {edited.path(), "出入库单列表", true}};
    for (const auto& f : forms) {
        // The last form has the same name as the one before it, so the box is already on it and
        // gets no key press. What changes between the two is this folder, which TearDown puts
        // back.
        gSettings.DftPathRpt = f.root;
        ASSERT_NO_FATAL_FAILURE(chooseTemplate(QString::fromUtf8(f.form)));
        for (const auto& b : buttons) {
            SCOPED_TRACE(std::string(f.user ? "user's " : "") + f.form + " " + b.key);
            ASSERT_NO_FATAL_FAILURE(clickOrder("RK-1"));
            ASSERT_NO_FATAL_FAILURE(clickOrder("RK-2", Qt::ControlModifier));
            // The shipped forms leave their text in printed, so it is emptied here along with the
            // noted rows.
            handed.clear();
            printed.clear();
            boxes().Clear();
            ASSERT_NO_FATAL_FAILURE(press(b.key));
            ASSERT_EQ(handed.size(), 1u) << boxes().LastPrompt().toStdString();
            // The rows are joined into one text, so their order counts as well as their content,
            // and a mismatch prints both lists in full.
            EXPECT_EQ(handed.front().rows.join(u' ').toStdString(), b.rows.join(u' ').toStdString());
            EXPECT_EQ(handed.front().listParms, b.listParms);
            if (!f.user) continue;
            ASSERT_EQ(printed.size(), 1);
            const QString page = printed.front();
            for (const QString& line : allLines) {
                // Cuts the goods code from the row: "RK-1/M1" gives M1 and so the stored name
                // 货品M1.
                const QString goods = QStringLiteral("货品") + line.section(QLatin1Char('/'), 1);
                // Works in both directions: each line that was handed over must show its goods
                // name, and each one that was not must leave it out. For PrintList no row matches,
                // so none of the names may appear.
                EXPECT_EQ(page.contains(goods), b.rows.contains(line)) << goods.toStdString() << "\n"
                                                                       << page.toStdString();
            }
            for (const QString& code : listed) {
                if (b.listParms) {
                    EXPECT_TRUE(page.contains(code)) << code.toStdString() << "\n" << page.toStdString();
                }
            }
        }
    }
}

// 打印所有 over an empty list previews an empty report, whatever the form; nothing asks for orders.
TEST_P(OrderListPrintTest, PrintListOfAnEmptyListPreviewsAnEmptyReport) {
    // Emptied before openList, which searches at once. The lines go too, so an action that wrongly
    // took lines would have none to show.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    exec(QStringLiteral("Delete From JXC_IOCK"));
    ASSERT_NO_FATAL_FAILURE(openList(31));
    ASSERT_TRUE(column(list->grdPage, "Code").isEmpty());
    for (const char* form : {"出入库单套打", "出入库单列表"}) {
        SCOPED_TRACE(form);
        ASSERT_NO_FATAL_FAILURE(chooseTemplate(QString::fromUtf8(form)));
        handed.clear();
        printed.clear();
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(menuItem("PrintList"));
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_TRUE(handed.front().rows.isEmpty());
        // The parameter row is expected even though there are no order rows to go with it.
        EXPECT_TRUE(handed.front().listParms);
        ASSERT_EQ(printed.size(), 1);
        EXPECT_FALSE(printed.front().contains(QStringLiteral("RK-"))) << printed.front().toStdString();
    }
}

// 打印所有 before any search has no list to print: the failure is logged under its procedure and
// nothing is shown or previewed.
TEST_P(OrderListPrintTest, PrintListBeforeAnySearchIsLoggedOnly) {
    mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), 31);
    // Opened here step by step because openList would run the search that this test has to leave
    // out.
    list = std::make_unique<dlgFindOrder>();
    list->Init(nullptr, 31);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    const QString logFile = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    // The end of the log before the action, or 0 when there is no log yet. Reading starts from
    // here, so entries of earlier tests cannot satisfy the check.
    const qint64 logged = QFileInfo(logFile).exists() ? QFileInfo(logFile).size() : 0;
    handed.clear();
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(menuItem("PrintList"));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_TRUE(handed.empty());
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly) && log.seek(logged));
    // The log is written in code page 936, so its bytes are decoded before the text is searched.
    EXPECT_TRUE(vb::FromCP936(log.readAll()).contains(QStringLiteral("ProcPrintPreview")));
}

// The order window's 打印 hands the preview the order's lines, whatever the form: the run form
// prints them with the order's total and nothing in the error log, and a list form gets them too.
TEST_P(OrderListPrintTest, TheOrderWindowsPrintHandsTheOrdersLines) {
    // The order saved below has to be the only one, because the updates and the query for its code
    // have no condition.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    exec(QStringLiteral("Delete From JXC_IOCK"));
    inputAnswers.clear();
    auto w = receipt({{"M1", 2}, {"M2", 3}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ProcSaveOrder(false));
    // Prices of 10, as the stored order the print reads.
    exec(QStringLiteral("Update JXC_IOCKCJB Set Price=10, SumP=Amount*10"));
    exec(QStringLiteral("Update JXC_IOCK Set TotalPrice=50"));
    // The code is read back from the table once the order is saved, as the test does not choose
    // it.
    const QString code = conn().Scalar(QStringLiteral("Select Code From JXC_IOCK")).toString();
    ASSERT_FALSE(code.isEmpty());
    const QString logFile = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    auto logSize = [&] { return QFileInfo(logFile).exists() ? QFileInfo(logFile).size() : 0; };
    for (const auto& [form, run] : {std::pair{"出入库单套打", true}, std::pair{"出入库单列表", false}}) {
        SCOPED_TRACE(form);
        ASSERT_NO_FATAL_FAILURE(chooseIn(w->cmbFile, QString::fromUtf8(form)));
        const qint64 logged = logSize();
        handed.clear();
        printed.clear();
        boxes().Clear();
        QAction* button = nullptr;
        for (QAction* a : w->tbrTop[2]->actions())
            if (a->objectName() == QLatin1String("PrintPreview")) button = a;
        ASSERT_TRUE(button);
        button->trigger();
        ASSERT_EQ(handed.size(), 1u) << boxes().LastPrompt().toStdString();
        // Both forms must hand over the same two lines in this order; the text of the page is
        // checked for the run form alone.
        EXPECT_EQ(handed.front().rows.join(u' ').toStdString(),
                  (code + QStringLiteral("/M1 ") + code + QStringLiteral("/M2")).toStdString());
        if (!run) continue;
        ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
        const QString page = printed.front();
        for (const QString& seen : {code, QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("50.00"),
                                    QStringLiteral("伍拾元整"), QStringLiteral("示范单位")})
            EXPECT_TRUE(page.contains(seen)) << seen.toStdString() << "\n" << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("#错误"))) << page.toStdString();
        EXPECT_EQ(logSize(), logged);
    }
    w.reset();
}

// Tests declared with TEST_P do not run until their suite is instantiated, so the tests above
// depend on this line.
VR_INSTANTIATE_DB_TEST(OrderListPrintTest);

} // namespace
