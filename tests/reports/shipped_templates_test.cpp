// The print templates shipped in the program's Report folder: each opens and saves back unchanged,
// every order kind's configured template exists with its default-template row, and an order
// template prints its lines, totals, amount in capitals and page numbers.
#include "platform/report/china_excel.h"
#include "platform/report/rpt_file.h"
#include "records/input/input_print.h"
#include "reports/rpt_fill_steps.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the shipped print templates against the schema's rows files. Templates are loaded through
// the report library, and the rows that name them are read as plain text, so broken links between
// a kind, its folder and its file show up without a database. Most tests walk rows or files and
// count what they checked, so that an empty input cannot pass. The last two look at the forms
// themselves: one fills and prints an order, the other measures a bill number against its column.
QString ReportDir() { return vrtest::SourcePath("/resources/Report"); }

// The rows of a shipped rows file as maps of column to text.
std::vector<QHash<QString, QString>> ShippedRows(const char* file) {
    QFile f(vrtest::SourcePath(file));
    // ASSERT cannot be used in a function that returns a value, so an unreadable file records a
    // failure and goes on with no rows. The callers' loops then do nothing.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    std::vector<QHash<QString, QString>> rows;
    const QStringList head = lines.value(0).split('\t');
    for (int i = 1; i < lines.size(); ++i) {
        // Empty cells are kept here, unlike the empty lines above, because a cell is matched to
        // its heading by position alone.
        const QStringList cells = lines[i].split('\t');
        QHash<QString, QString> row;
        // A line shorter than the heading gives empty text for the columns it lacks: headings ID,
        // Name, Path with cells 7, A give an empty Path.
        for (int c = 0; c < head.size(); ++c) row.insert(head[c], cells.value(c));
        rows.push_back(row);
    }
    return rows;
}

TEST(ShippedTemplates, EachOpensAndSavesBackUnchanged) {
    QTemporaryDir tmp;
    int n = 0;
    for (QDirIterator it(ReportDir(), {"*.tab"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); ++n) {
        const QString path = it.next();
        vrpt::RptSheet s;
        QString err;
        ASSERT_TRUE(vrpt::LoadTemplateFile(path, s, &err)) << path.toStdString() << err.toStdString();
        EXPECT_TRUE(s.isTemplate);
        const QString copy = tmp.filePath("copy.tab");
        ASSERT_TRUE(vrpt::SaveTemplateFile(s, copy));
        vrpt::RptSheet back;
        ASSERT_TRUE(vrpt::LoadTemplateFile(copy, back));
        // The two loaded sheets are compared, not the bytes of the files, so this covers only what
        // the sheet's equality looks at.
        EXPECT_TRUE(back == s) << path.toStdString();
    }
    // The count is exact: a template added to or removed from the folder must change it too. It
    // also fails when the folder is not found and the loop never runs.
    EXPECT_EQ(n, 16);
    // The count alone would miss a renamed file, so these are also looked for by name.
    for (const char* name : {"资产/资产卡片.tab", "资产/附属资产凭证.tab", "设备/设备卡片.tab",
                             "设备/维修单.tab", "默认报表.tab", "仓库管理/商品条码标签.tab",
                             "仓库管理/物料结构清单.tab"})
        EXPECT_TRUE(QFile::exists(QDir(ReportDir()).filePath(QString::fromUtf8(name)))) << name;
}

// A record kind prints the template its row names, in the folder its row names.
TEST(ShippedTemplates, EveryRecordKindsTemplateIsWhereItsRowPointsTo) {
    int withTemplate = 0;
    std::vector<QHash<QString, QString>> kinds = ShippedRows("/schema/vrcfg/DBTblList.rows");
    for (QDirIterator it(vrtest::SourcePath("/schema/vrcfg/DBTblList"), {"*.rows"}, QDir::Files); it.hasNext();) {
        // ShippedRows puts the source path in front itself, so the absolute path found is cut back
        // to a relative one. The bytes are held in a local because only a pointer to them is
        // passed.
        const QByteArray file = ("/schema/vrcfg/DBTblList/" + QFileInfo(it.next()).fileName()).toUtf8();
        for (auto& row : ShippedRows(file.constData())) kinds.push_back(row);
    }
    for (const auto& row : kinds) {
        // A column missing from the rows also reads as empty and is skipped here, which the
        // minimum count after the loop would reveal.
        if (row["RptFileName"].isEmpty()) continue;
        ++withTemplate;
        const QString path =
            mdlDoc::RecordTemplatePath(ReportDir(), row["ParentPath"], row["RptFileName"]);
        EXPECT_TRUE(QFile::exists(path)) << row["ID"].toStdString() << " " << path.toStdString();
    }
    EXPECT_GE(withTemplate, 5);
}

TEST(ShippedTemplates, EveryOrderKindsTemplateExistsWithItsDefaultRow) {
    // Kind to the file name of its row numbered 1; if a kind had two such rows, the later would
    // win.
    QHash<QString, QString> dftByKind;
    for (const auto& row : ShippedRows("/schema/vrcfg/OrderDftRpt.rows"))
        if (row["OrderNo"] == QLatin1String("1")) dftByKind.insert(row["ObjID"], row["FileName"]);
    int withTemplate = 0;
    for (const auto& row : ShippedRows("/schema/vrcfg/OrderList.rows")) {
        const QString file = row["RptFileName"];
        if (file.isEmpty()) continue;
        ++withTemplate;
        const QString path = QDir(ReportDir()).filePath(row["ParentPath"] + '/' + file + ".tab");
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        // A kind without a default row gives empty text, which cannot equal the name, so a missing
        // row fails as a wrong one does.
        EXPECT_EQ(dftByKind.value(row["OrderType"]), file) << row["OrderType"].toStdString();
        vrpt::RptSheet s;
        ASSERT_TRUE(vrpt::LoadTemplateFile(path, s));
        EXPECT_EQ(s.at(1, 1).userValue, 1) << "order templates are main/sub";
    }
    EXPECT_GE(withTemplate, 40);
}

// Every template a kind offers in its template list is in the kind's folder; the ones for a run of
// orders and for the list are single-list templates, which those printings take.
TEST(ShippedTemplates, EveryTemplateAnOrderKindOffersIsThereAndTheRunAndListOnesAreNotMainSub) {
    QHash<QString, QString> folderOf;
    for (const auto& row : ShippedRows("/schema/vrcfg/OrderList.rows")) folderOf.insert(row["OrderType"], row["ParentPath"]);
    int runs = 0;
    for (const auto& row : ShippedRows("/schema/vrcfg/OrderDftRpt.rows")) {
        // The offered rows carry only the kind, so the folder comes from the order list. An
        // unknown kind gives "/name.tab", which QDir takes as an absolute path, and the load
        // fails.
        const QString path = QDir(ReportDir()).filePath(folderOf.value(row["ObjID"]) + '/' + row["FileName"] + ".tab");
        vrpt::RptSheet s;
        ASSERT_TRUE(vrpt::LoadTemplateFile(path, s)) << path.toStdString();
        // Row 1 is the kind's default, a main/sub template by the test above; the rest must not
        // be.
        if (row["OrderNo"] == QLatin1String("1")) continue;
        ++runs;
        EXPECT_NE(s.at(1, 1).userValue, 1) << path.toStdString();
    }
    EXPECT_GE(runs, 80);
}

TEST(ShippedTemplates, AnOrderTemplatePrintsItsLinesTotalsAndPages) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    mdlRpt::InstallReportServices();
    vrpt::ChinaExcel ctl;
    ASSERT_TRUE(ctl.OpenFile(QDir(ReportDir()).filePath(QStringLiteral("出入库/出入库单.tab"))));
    auto head = std::make_shared<vrpt::RptTable>();
    head->fields = QStringList{"Code", "Customer", "EmpMan"};
    // The apostrophe in the customer's name must come through filling and printing unchanged.
    head->rows.push_back({"CK-01", QStringLiteral("华东'机械"), QStringLiteral("李四")});
    auto lines = std::make_shared<vrpt::RptTable>();
    lines->fields = QStringList{"CLCode", "CLName", "Amount", "Price", "SumP"};
    // Twelve lines of 2 x 5 = 10 add up to 120, the total looked for below in figures and in
    // capitals. At ten lines to a page they need a second page, where M12 falls.
    for (int i = 1; i <= 12; ++i) lines->rows.push_back({QStringLiteral("M%1").arg(i), QStringLiteral("轴承%1").arg(i), 2.0, 5.0, 10.0});
    ctl.SetTables(head, lines);
    // The tables must be set before this, since it fills the opened template from them.
    ctl.Recalculate();
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath("o.pdf");
    ASSERT_TRUE(ctl.PrintToPdf(pdf));
    QProcess p;
    // The dash sends the extracted text to standard output, where it is read back.
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished(vrtest::kWaitMs);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("华东'机械")));
    EXPECT_TRUE(text.contains("M12"));
    EXPECT_TRUE(text.contains("120.00")) << "the total of every line";
    EXPECT_TRUE(text.contains(QStringLiteral("壹佰贰拾元整"))) << text.toStdString();
    // The extracted text may keep one or two spaces between the page number and the page count, so
    // both are accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("第2页  共2页")) || text.contains(QStringLiteral("第2页 共2页")));
    EXPECT_EQ(ctl.PageCount(), 2) << "ten lines to a page";
}

} // namespace

namespace {

// A bill's number of today's form, as the order and repair windows give it.
TEST(ShippedTemplates, ABillsNumberFitsItsCellOnTheBillForms) {
    for (const char* file : {"出入库/出入库单.tab", "订单/订单.tab", "收付款/收付款单.tab", "设备/维修单.tab"}) {
        SCOPED_TRACE(file);
        vrpt::RptSheet s;
        ASSERT_TRUE(vrpt::LoadTemplateFile(QDir(ReportDir()).filePath(QString::fromUtf8(file)), s));
        int row = 0, col = 0;
        // Cells count from 1, so row 0 means not found yet. The break leaves only the inner loop;
        // the test on row ends the outer one.
        for (int r = 1; r <= s.rowCount() && !row; ++r)
            for (int c = 1; c <= s.colCount(); ++c)
                if (s.at(r, c).dataField.compare(QLatin1String("main.Code"), Qt::CaseInsensitive) == 0) {
                    row = r;
                    col = c;
                    break;
                }
        ASSERT_GT(row, 0);
        // A cell without its own font name or size takes the sheet's default, so the width is
        // measured in the font the cell resolves to.
        QFont font(s.at(row, col).fontName.isEmpty() ? s.defaultFont : s.at(row, col).fontName);
        font.setPointSizeF(s.at(row, col).fontSize > 0 ? s.at(row, col).fontSize : s.defaultFontSize);
        const int needed = QFontMetrics(font).horizontalAdvance(QStringLiteral("RK20261217-0001"));
        // Eight units are kept beyond the text: a number measuring 100 needs a column of at least
        // 108.
        EXPECT_GE(s.colWidth(col), needed + 8) << needed;
    }
}

} // namespace
