// Printing from the order list as a user does, with the shipped configuration and templates: the
// kind's own form is a main/sub form and is refused for a run of orders; the kind's run template
// prints the chosen orders' lines and totals, its list template the listed orders and their total.
#include "records/list/list_fixture.h"
#include "report/pdf_tools.h"
#include "reports/frm_preview.h"
#include "stock/order_life_fixture.h"
#include "stock/order_list/dlg_find_order.h"
#include "support/top_levels.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <vector>

namespace {

class OrderListPrintTest : public ordertest::OrderLifeTest {
protected:
    std::unique_ptr<listtest::ProgramLinksForTest> links;
    std::unique_ptr<dlgFindOrder> list;
    QString keptReports = gSettings.DftPathRpt;
    QTemporaryDir out;
    QStringList printed; // the text of each report previewed, read back from its PDF

    void SetUp() override {
        OrderLifeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!vrtest::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
        auto msg = mdlLinks::Core().msgBox;
        links = std::make_unique<listtest::ProgramLinksForTest>();
        mdlLinks::Core().msgBox = msg;
        mdlLinks::Records().runModal = [this](QDialog& d) {
            auto* preview = qobject_cast<frmPreview*>(&d);
            if (!preview) return;
            const QString pdf = out.filePath(QStringLiteral("%1.pdf").arg(printed.size()));
            ASSERT_TRUE(preview->ExcelRpt->PrintToPdf(pdf));
            printed << vrtest::PdfLines(pdf).join(u'\n');
        };
        gSettings.DftPathRpt = vrtest::SourcePath("/resources/Report");
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
        const struct {
            int id;
            const char* code;
            const char* vender;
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
    void TearDown() override {
        list.reset();
        links.reset();
        gSettings.DftPathRpt = keptReports;
        OrderLifeTest::TearDown();
    }
    void chooseTemplate(const QString& name) {
        ASSERT_NO_FATAL_FAILURE(chooseIn(list->cmbFile, name));
        EXPECT_EQ(list->RptFileName, name);
    }
    static void chooseIn(QComboBox* box, const QString& name) {
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setFocus();
        while (box->currentIndex() != i)
            QTest::keyClick(box, box->currentIndex() < i ? Qt::Key_Down : Qt::Key_Up);
    }
    void menuItem(const char* key) {
        QMenu* menu = list->ToolButton(QStringLiteral("PrintPreview"))->menu();
        ASSERT_TRUE(menu);
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_TRUE(item) << key;
        item->trigger();
    }
    void clickOrder(const char* code, Qt::KeyboardModifiers keys = {}) {
        vgrid::FlexGrid* g = list->grdPage;
        const int c = g->ColIndex(QStringLiteral("Code"));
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
    boxes().Clear();
    menuItem("PrintSel");
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("系统检测到该报表为主从报表，套打只能打印分组报表形式报表！"));
    EXPECT_TRUE(printed.isEmpty());

    ASSERT_NO_FATAL_FAILURE(chooseTemplate(QStringLiteral("出入库单套打")));
    clickOrder("RK-1");
    clickOrder("RK-2", Qt::ControlModifier);
    ASSERT_EQ(list->grdPage->SelectedRows(), 2);
    boxes().Clear();
    menuItem("PrintSel");
    ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
    const QString run = printed.takeFirst();
    for (const char* seen : {"RK-1", "RK-2", "货品M1", "货品M2", "货品M3", "86.00", "捌拾陆元整", "第1页"})
        EXPECT_TRUE(run.contains(QString::fromUtf8(seen))) << seen << "\n" << run.toStdString();
    for (const char* unseen : {"M9", "#错误"})
        EXPECT_FALSE(run.contains(QString::fromUtf8(unseen))) << unseen;

    ASSERT_NO_FATAL_FAILURE(chooseTemplate(QStringLiteral("出入库单列表")));
    menuItem("PrintList");
    ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
    const QString listed = printed.takeFirst();
    for (const char* seen :
         {"出入库单列表", "RK-1", "RK-2", "RK-3", "东方机械", "西部电气", "93.00", "示范单位"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(seen))) << seen << "\n" << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("#错误"))) << listed.toStdString();
}

// Every run form and list form of the order folders prints the orders right through every print
// button of the list, and writes nothing to the error log.
TEST_P(OrderListPrintTest, EachFolderFormPrintsItsOrdersThroughEveryButton) {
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
        std::vector<std::pair<const char*, double>> lines;
    } orders[] = {{"A-1", "东方机械", {{"G1", 20}, {"G2", 30}}},
                  {"A-2", "华北五金", {{"G3", 36}, {"G4", 5}}},
                  {"A-3", "西部电气", {{"G9", 7}}}};
    const struct {
        const char* key; // a menu item of 套打, or the 套打 button itself
        bool chosenOnly;
    } buttons[] = {{"PrintPreview", false}, {"PrintList", false}, {"PrintAll", false}, {"PrintSel", true}};
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
    const QString logFile = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    auto logSize = [&] { return QFileInfo(logFile).exists() ? QFileInfo(logFile).size() : 0; };
    auto logSince = [&](qint64 at) {
        QFile log(logFile);
        return log.open(QIODevice::ReadOnly) && log.seek(at) ? log.readAll().toStdString() : std::string();
    };
    // Only this test's orders.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    exec(QStringLiteral("Delete From JXC_IOCK"));
    int id = 100;
    for (const auto& f : folders) {
        const QString lineTable = QString::fromLatin1(f.lines);
        const bool fees = lineTable == QLatin1String("JXC_SFDetail");
        const QString prefix = QString::fromLatin1(f.header) + QLatin1Char('-');
        for (const auto& o : orders) {
            double total = 0;
            for (const auto& l : o.lines)
                total += l.second;
            const QString code = prefix + QString::fromLatin1(o.code);
            exec(QStringLiteral("Insert Into ") + QString::fromLatin1(f.header) +
                     QStringLiteral(" (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan, Vender, TotalPrice, "
                                    "YSFMoney, YTMoney, YUSFK) Values (?, ?, ?, 0, 0, ?, ?, ?, ?, 0, 0, 0)"),
                 {++id, code, f.kind, today, QStringLiteral("张三"), QString::fromUtf8(o.vender), total});
            int n = 0;
            for (const auto& [goods, sum] : o.lines) {
                const QString name = QStringLiteral("货品") + QString::fromLatin1(goods);
                if (fees)
                    exec(QStringLiteral("Insert Into JXC_SFDetail (ID, BillCode, OrderNo, FeeType, FeeName, YSFMoney, "
                                        "BCSFMoney) Values (?, ?, ?, '费用', ?, ?, ?)"),
                         {++id, code, ++n, name, sum, sum});
                else
                    exec(QStringLiteral("Insert Into ") + lineTable +
                             QStringLiteral(" (ID, BillCode, OrderNo, CLCode, CLName, Amount, Price, SumP, IOType, "
                                            "BillDate) Values (?, ?, ?, ?, ?, 1, ?, ?, 1, ?)"),
                         {++id, code, ++n, QString::fromLatin1(goods), name, sum, sum, today});
            }
        }
        mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), f.kind);
        list = std::make_unique<dlgFindOrder>();
        list->Init(nullptr, f.kind);
        list->resize(1200, 700);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->ToolButton(QStringLiteral("FindOrder"))->trigger();
        ASSERT_EQ(column(list->grdPage, "Code").size(), 3) << f.kind;
        for (const char* form : {f.run, f.list}) {
            const bool run = form == f.run;
            ASSERT_NO_FATAL_FAILURE(chooseTemplate(QString::fromUtf8(form)));
            for (const auto& b : buttons) {
                SCOPED_TRACE(std::string(form) + " " + b.key);
                const QByteArray code1 = (prefix + QStringLiteral("A-1")).toUtf8();
                const QByteArray code2 = (prefix + QStringLiteral("A-2")).toUtf8();
                ASSERT_NO_FATAL_FAILURE(clickOrder(code1.constData()));
                ASSERT_NO_FATAL_FAILURE(clickOrder(code2.constData(), Qt::ControlModifier));
                const qint64 logged = logSize();
                boxes().Clear();
                if (QString::fromLatin1(b.key) == QLatin1String("PrintPreview"))
                    list->ToolButton(QStringLiteral("PrintPreview"))->trigger();
                else
                    menuItem(b.key);
                ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
                const QString page = printed.takeFirst();
                for (const auto& o : orders) {
                    const bool shown = !b.chosenOnly || o.code != std::string("A-3");
                    EXPECT_EQ(page.contains(prefix + QString::fromLatin1(o.code)), shown) << o.code << "\n"
                                                                                          << page.toStdString();
                    for (const auto& l : o.lines) {
                        if (!run) continue;
                        EXPECT_EQ(page.contains(QStringLiteral("货品") + QString::fromLatin1(l.first)), shown)
                            << l.first << "\n"
                            << page.toStdString();
                    }
                }
                for (const char* seen : {b.chosenOnly ? "91.00" : "98.00", b.chosenOnly ? "玖拾壹元整" : "玖拾捌元整",
                                         "示范单位", "第1页"})
                    EXPECT_TRUE(page.contains(QString::fromUtf8(seen))) << seen << "\n" << page.toStdString();
                EXPECT_FALSE(page.contains(QStringLiteral("#错误"))) << page.toStdString();
                EXPECT_EQ(logSize(), logged) << logSince(logged);
            }
        }
        list->close();
        list.reset();
    }
}

// The order window offers the same forms for the order it shows: the run form prints its lines, the
// list form the order itself, each with the order's total and nothing in the error log.
TEST_P(OrderListPrintTest, TheOrderWindowPrintsItsOrderThroughTheRunAndTheListForm) {
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    exec(QStringLiteral("Delete From JXC_IOCK"));
    inputAnswers.clear();
    auto w = receipt({{"M1", 2}, {"M2", 3}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ProcSaveOrder(false));
    // Prices of 10, as the stored order the print reads.
    exec(QStringLiteral("Update JXC_IOCKCJB Set Price=10, SumP=Amount*10"));
    exec(QStringLiteral("Update JXC_IOCK Set TotalPrice=50"));
    const QString logFile = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    auto logSize = [&] { return QFileInfo(logFile).exists() ? QFileInfo(logFile).size() : 0; };
    for (const auto& [form, run] : {std::pair{"出入库单套打", true}, std::pair{"出入库单列表", false}}) {
        SCOPED_TRACE(form);
        ASSERT_NO_FATAL_FAILURE(chooseIn(w->cmbFile, QString::fromUtf8(form)));
        const qint64 logged = logSize();
        boxes().Clear();
        QAction* button = nullptr;
        for (QAction* a : w->tbrTop[2]->actions())
            if (a->objectName() == QLatin1String("PrintPreview")) button = a;
        ASSERT_TRUE(button);
        button->trigger();
        ASSERT_EQ(printed.size(), 1) << boxes().LastPrompt().toStdString();
        const QString page = printed.takeFirst();
        const QString code = conn().Scalar(QStringLiteral("Select Code From JXC_IOCK")).toString();
        ASSERT_FALSE(code.isEmpty());
        EXPECT_TRUE(page.contains(code)) << page.toStdString();
        for (const char* goods : {"M1", "M2"})
            EXPECT_EQ(page.contains(QString::fromLatin1(goods)), run) << goods << "\n" << page.toStdString();
        for (const char* seen : {"50.00", "伍拾元整", "示范单位"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(seen))) << seen << "\n" << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("#错误"))) << page.toStdString();
        EXPECT_EQ(logSize(), logged);
    }
    w.reset();
}

VR_INSTANTIATE_DB_TEST(OrderListPrintTest);

} // namespace
