// Orders printed straight through a template on both engines: without a printer each lands as a PDF
// in the output folder, read back by poppler; a template that cannot be opened prints nothing.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/msg_box.h"
#include "platform/db/schema_def.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_file.h"
#include "records/records_links.h"
#include "reports/order_print_direct.h"
#include "reports/word_print.h"
#include "stock/order_header.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Text of a PDF in a form that can be compared exactly. With -layout the cells of one printed row
// stay on one line, and "-" sends the text to standard output. simplified() then shrinks each run
// of spaces to one and blank lines drop out, so "M1     轴承1    10" is returned as "M1 轴承1 10".
// When pdftotext does not run, the result is an empty string.
QString PdfTextOf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(vrtest::kWaitMs);
    QStringList lines;
    for (QString l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!(l = l.simplified()).isEmpty()) lines << l;
    return lines.join('\n');
}

class OrderPrintDirect : public vrtest::DbTest {
protected:
    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function only, so this one has to
        // return by itself before it uses the connection.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        gSession.DbConn = db->conn;
        keepOut = gSettings.DftPathOutput;
        gSettings.DftPathOutput = dir.filePath("out");
        mdlRpt::InstallReportLinks();
        // The apostrophes in the customer's name and in the code RK'001 are there on purpose: a
        // query that pasted either into its SQL text unescaped would fail. Here they go in as
        // parameters.
        exec("Insert Into Pub_Customer (ID, Code, Name) Values (1, 'K01', ?)", {QStringLiteral("O'Brien 商贸")});
        exec("Insert Into JXC_IOCK (ID, Code, OrderType, Customer) Values (1, ?, 31, ?)",
             {QStringLiteral("RK'001"), QStringLiteral("O'Brien 商贸")});
        exec("Insert Into JXC_IOCK (ID, Code, OrderType, Customer) Values (2, 'RK002', 31, '')");
        for (int i = 1; i <= 3; ++i)
            exec("Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, CLName, Amount) Values (?, ?, ?, ?, ?, ?)",
                 {i, i, i < 3 ? QStringLiteral("RK'001") : QStringLiteral("RK002"), QStringLiteral("M%1").arg(i),
                  QStringLiteral("轴承%1").arg(i), i * 10});
        // A main/sub template: the number and the customer's name above the lines.
        vrpt::RptSheet s(3, 3);
        // The user value of cell (1,1) tells the two templates apart: 1 here, 0 in the list saved
        // below, with the other cells shared. "main." binds a cell to the order's header, a bare
        // field name to its lines, and the user string names a parameter.
        s.at(1, 1).userValue = 1;
        s.at(1, 1).text = QStringLiteral("单号");
        s.at(1, 2).dataField = "main.Code";
        s.at(1, 3).userString = "C_CorpName";
        s.at(3, 1).dataField = "CLCode";
        s.at(3, 2).dataField = "CLName";
        s.at(3, 3).dataField = "Amount";
        mainSub = dir.filePath(QStringLiteral("入库单.tab"));
        ASSERT_TRUE(vrpt::SaveTemplateFile(s, mainSub));
        // A list template: the lines only.
        s.at(1, 1).userValue = 0;
        list = dir.filePath(QStringLiteral("入库清单.tab"));
        ASSERT_TRUE(vrpt::SaveTemplateFile(s, list));
    }
    void TearDown() override {
        gSession.DbConn.reset();
        gSettings.DftPathOutput = keepOut;
        DbTest::TearDown();
    }
    // ASSERT_TRUE leaves exec only: the test is marked as failed, but the caller goes on with its
    // next statement.
    void exec(const char* sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(QString::fromUtf8(sql), params)) << sql << conn().LastError().toStdString();
    }
    // Sorted by name, so that the batch test can tell its two files apart by position.
    QStringList pdfs() const {
        return QDir(dir.filePath("out")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
    vrtest::TestProgramDir dir;
    MsgBoxCapture boxes;
    QString keepOut, mainSub, list;
};

TEST_P(OrderPrintDirect, MainSubTemplatesPrintTheHeaderOnceAndTheLines) {
    // The order is filled by hand with type, code and customer; its lines have to be found in the
    // database by the code.
    clsOrder order;
    order.SetOrderType(31);
    order.Code = QStringLiteral("RK'001");
    order.Customer = QStringLiteral("O'Brien 商贸");
    vrpt::ChinaExcel report;
    mdlRpt::PrintOrder(order, report, mainSub);
    ASSERT_EQ(pdfs().size(), 1) << dir.ErrorLog().toStdString();
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("PDF"))) << "a message names the file";
    EXPECT_EQ(PdfTextOf(QDir(dir.filePath("out")).filePath(pdfs()[0])),
              QStringLiteral("单号 RK'001 O'Brien 商贸\nM1 轴承1 10\nM2 轴承2 20"));
}

TEST_P(OrderPrintDirect, TheBatchGoesOnAndAnUnopenableTemplatePrintsNothing) {
    const auto print = mdlLinks::Records().printOrder;
    ASSERT_TRUE(print);
    QFile foreign(dir.filePath("foreign.tab"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("\xd0\xcf\x11\xe0 binary", 11));
    foreign.close();
    // Three calls that must print nothing stand between two good ones: a missing template, a file
    // of foreign bytes and an order that does not exist. The last print proves that none of them
    // stops the batch.
    print(31, QStringLiteral("RK002"), list);
    print(31, QStringLiteral("RK'001"), dir.filePath("missing.tab"));
    print(31, QStringLiteral("RK'001"), foreign.fileName());
    print(31, QStringLiteral("RK-none"), list);
    print(31, QStringLiteral("RK'001"), list);
    const QStringList out = pdfs();
    ASSERT_EQ(out.size(), 2) << "one PDF for each order whose template opened";
    // RK002 has an empty customer, so the parameter cell adds nothing and the heading stands
    // alone.
    EXPECT_EQ(PdfTextOf(QDir(dir.filePath("out")).filePath(out[0])), QStringLiteral("单号\nM3 轴承3 30"));
    // A list template binds the lines only; the partner reaches it through its parameter cell.
    EXPECT_EQ(PdfTextOf(QDir(dir.filePath("out")).filePath(out[1])),
              QStringLiteral("单号 O'Brien 商贸\nM1 轴承1 10\nM2 轴承2 20"));
    const QByteArray log = dir.ErrorLog();
    // One entry for each of the three calls that printed nothing.
    EXPECT_EQ(log.count("PrintOrder"), 3) << log.toStdString();
}

VR_INSTANTIATE_DB_TEST(OrderPrintDirect);

} // namespace
