// Word templates filled for a record on both engines: placeholders across split runs and in any
// letter case, amounts in capitals, detail sections with and without totals, a second section read
// by its kind with the owner bound, refusals, safe names, and the result read by LibreOffice.
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "office/soffice_convert.h"
#include "platform/db/recordset.h"
#include "platform/office/docx_document.h"
#include "records/records_links.h"
#include "reports/word_print.h"
#include "security/perm_cache.h"
#include "shell/extern_programs.h"
#include "support/db_test_support.h"
#include "support/desktop_spy.h"
#include "support/fixed_file_dialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {

const char* kWordSchema = "table Rec\n    ID long key\n    Code text\n    Name text\n    Price money\n    Remark memo\n"
                          "table Line\n    ID long key\n    ObjID long\n    Item text\n    Qty double\n"
                          "table Part\n    ID long key\n    ObjID long\n    PartName text\n"
                          "table DBTblList\n    ID long key\n    TblName text\n    TableView text\n";

QString Run(const QString& text) {
    return QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + text.toHtmlEscaped() +
           QStringLiteral("</w:t></w:r>");
}
// A paragraph of runs (each text a run of its own, so placeholders may be split).
QString Para(const QStringList& runs) {
    QString p = QStringLiteral("<w:p>");
    for (const QString& r : runs) p += Run(r);
    return p + QStringLiteral("</w:p>");
}
QString Table(const QList<QStringList>& rows) {
    QString t = QStringLiteral("<w:tbl><w:tblGrid>");
    for (int i = 0; i < rows.value(0).size(); ++i) t += QStringLiteral("<w:gridCol w:w=\"2000\"/>");
    t += QStringLiteral("</w:tblGrid>");
    for (const QStringList& row : rows) {
        t += QStringLiteral("<w:tr>");
        for (const QString& cell : row) t += QStringLiteral("<w:tc>") + Para({cell}) + QStringLiteral("</w:tc>");
        t += QStringLiteral("</w:tr>");
    }
    return t + QStringLiteral("</w:tbl>");
}

bool WriteDocx(const QString& path, const QString& bodyXml) {
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                           bodyXml.toUtf8() + "<w:sectPr/></w:body></w:document>";
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (const auto& [name, bytes] : {std::pair{"[Content_Types].xml", types}, std::pair{"_rels/.rels", rels},
                                      std::pair{"word/document.xml", doc}}) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)))) return false;
        f.write(bytes);
        f.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

class WordPrintTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kWordSchema));
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Rec (ID,Code,Name,Price,Remark) Values (?,?,?,?,?)"),
                                    {7, QStringLiteral("SB-007"), QStringLiteral("数控车床"), 1005.0,
                                     QStringLiteral("[Remark]")}));
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Rec (ID,Code,Name,Price,Remark) Values (?,?,?,?,?)"),
                                    {8, QStringLiteral("A/B:C"), QStringLiteral("其它"), 1.0, QString()}));
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBTblList (ID,TblName,TableView) Values (?,?,?)"),
                                    {12, QStringLiteral("Part"), QString()}));
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBTblList (ID,TblName,TableView) Values (?,?,?)"),
                                    {13, QStringLiteral("Part;Drop Table Rec"), QString()}));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Part (ID,ObjID,PartName) Values (?,?,?)"),
                                        {i, i == 3 ? 8 : 7, QStringLiteral("零件%1").arg(i)}));
        // The administrator prints: the kinds' rows are his to read.
        gSession.IsAdmin = true;
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        gSession.DbConn = db->conn;
        gDbSys = db->conn;
        out = dir.filePath(QStringLiteral("out"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
    }
    void TearDown() override {
        gSession.IsAdmin = false;
        gPermCache.reset();
        gSession.DbConn.reset();
        gDbSys.reset();
        vrtest::DbTest::TearDown();
    }
    std::shared_ptr<vdb::Recordset> record(int id) {
        return conn().OpenRecordsetP(QStringLiteral("Select * From Rec Where ID=?"), {id});
    }
    std::shared_ptr<vdb::Recordset> lines(int n) {
        for (int i = 1; i <= n; ++i)
            EXPECT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Line (ID,ObjID,Item,Qty) Values (?,?,?,?)"),
                                        {i, 7, QStringLiteral("行%1").arg(i), i * 1.25}));
        return conn().OpenRecordsetP(QStringLiteral("Select * From Line Where ObjID=? Order By ID"), {7});
    }
    // Fills the template for record 7 with the lines; the new document read back.
    voffice::DocxDocument fill(const QString& bodyXml, std::shared_ptr<vdb::Recordset> detail) {
        const QString tpl = dir.filePath(QStringLiteral("模板.docx"));
        EXPECT_TRUE(WriteDocx(tpl, bodyXml));
        QString written, error;
        auto rs = record(7);
        EXPECT_TRUE(mdlRpt::FillWordTemplate(tpl, *rs, detail.get(), out, &written, &error)) << error.toStdString();
        EXPECT_EQ(written, out + QStringLiteral("/SB-007_模板.docx"));
        voffice::DocxDocument doc;
        EXPECT_TRUE(doc.Load(written));
        return doc;
    }
    QTemporaryDir dir;
    QString out;
    MsgBoxCapture boxes;
};

TEST_P(WordPrintTest, PlaceholdersAcrossRunsAnyCaseAndAmountsInCapitals) {
    const QString body = Para({QStringLiteral("编号[Co"), QStringLiteral("de]"), QStringLiteral("，[code]；")}) +
                         Para({QStringLiteral("{Price}元 {Name} [Nope] [NAME]")}) +
                         Para({QStringLiteral("备注："), QStringLiteral("[Remark]")}) + Para({QStringLiteral("[ID]")});
    voffice::DocxDocument doc = fill(body, nullptr);
    const QStringList text = doc.Text().split(u'\n');
    ASSERT_GE(text.size(), 4);
    EXPECT_EQ(text[0], QStringLiteral("编号SB-007，SB-007；"));
    EXPECT_EQ(text[1], QStringLiteral("壹仟零伍元整元 {Name} [Nope] 数控车床")) << "braces only for amounts";
    EXPECT_EQ(text[2], QStringLiteral("备注：[Remark]")) << "a value holding its own placeholder is put in once";
    EXPECT_EQ(text[3], QStringLiteral("[ID]")) << "the first field has no placeholder";
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_P(WordPrintTest, SectionsWithAndWithoutTotals) {
    struct Case {
        int lines;
        bool total;
        int rowsAfter;      // the table's rows after filling
        int totalRow;       // where "合计：" ends up (0: none)
        const char* sum;
    };
    const Case cases[] = {{5, true, 9, 8, "18.75"}, {2, true, 7, 6, "3.75"}, {4, false, 10, 0, ""},
                          {0, true, 7, 6, "0.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Line")));
        QList<QStringList> rows = {{QStringLiteral("清单"), QString(), QString()},
                                   {QStringLiteral("序号"), QStringLiteral("项目"), QStringLiteral("数量")},
                                   {QStringLiteral("[PS]1"), QStringLiteral("Item"), QStringLiteral("Qty")},
                                   {QString(), QString(), QString()},
                                   {QString(), QString(), QString()}};
        rows << (c.total ? QStringList{QStringLiteral("[PTotal]"), QString(), QStringLiteral("Sum")}
                         : QStringList{QStringLiteral("尾"), QString(), QString()});
        rows << QStringList{QStringLiteral("签字"), QString(), QString()};
        voffice::DocxDocument doc = fill(Table(rows), lines(c.lines));
        EXPECT_EQ(doc.TableRows(), c.rowsAfter);
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(doc.CellText(3 + i, 1), QString::number(i + 1));
            EXPECT_EQ(doc.CellText(3 + i, 2), QStringLiteral("行%1").arg(i + 1));
            EXPECT_EQ(doc.CellText(3 + i, 3), QString::number((i + 1) * 1.25, 'f', 2));
        }
        if (c.lines == 0) {
            EXPECT_TRUE(doc.CellText(3, 2).isEmpty()) << "the head row is emptied";
        }
        if (c.totalRow) {
            EXPECT_EQ(doc.CellText(c.totalRow, 1), QStringLiteral("合计："));
            EXPECT_EQ(doc.CellText(c.totalRow, 3), QString::fromLatin1(c.sum));
        }
        EXPECT_EQ(doc.CellText(doc.TableRows(), 1), QStringLiteral("签字"));
    }
}

TEST_P(WordPrintTest, SecondSectionReadByItsKindForThisRecordOnly) {
    const QList<QStringList> rows = {{QStringLiteral("[PS]1"), QStringLiteral("Item")},
                                     {QStringLiteral("[PTotal]"), QString()},
                                     {QStringLiteral("[PS]12"), QStringLiteral("PartName")},
                                     {QString(), QString()},
                                     {QStringLiteral("[PS]13"), QStringLiteral("PartName")}};
    voffice::DocxDocument doc = fill(Table(rows), lines(1));
    EXPECT_EQ(doc.CellText(1, 2), QStringLiteral("行1"));
    EXPECT_EQ(doc.CellText(2, 1), QStringLiteral("合计："));
    EXPECT_EQ(doc.CellText(3, 1), QStringLiteral("1"));
    EXPECT_EQ(doc.CellText(3, 2), QStringLiteral("零件1"));
    EXPECT_EQ(doc.CellText(4, 2), QStringLiteral("零件2"));
    EXPECT_EQ(doc.TableRows(), 6) << "two parts of record 7 (one row added), the part of record 8 left out";
    EXPECT_TRUE(doc.CellText(5, 2).isEmpty());
    EXPECT_TRUE(doc.CellText(6, 1).isEmpty()) << "the refused section's head row is emptied";
    // The kind whose table is no plain name is refused, not run.
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("报表设计错误重点查看 [PS]13部分设置！"));
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("Rec")));
}

TEST_P(WordPrintTest, NoFurtherSectionEndsTheLoopAndMissingFieldsAreTold) {
    // Row 2 holds a long text in its first cell: it is no kind marker.
    const QList<QStringList> rows = {{QStringLiteral("[PS]1"), QStringLiteral("Item"), QStringLiteral("Nope")},
                                     {QStringLiteral("1234 说明"), QStringLiteral("x"), QString()},
                                     {QStringLiteral("[PTotal]"), QString(), QStringLiteral("Sum")}};
    voffice::DocxDocument doc = fill(Table(rows), lines(2));
    EXPECT_EQ(doc.CellText(1, 2), QStringLiteral("行1"));
    EXPECT_EQ(doc.CellText(2, 2), QStringLiteral("行2"));
    EXPECT_TRUE(doc.CellText(1, 3).isEmpty());
    EXPECT_EQ(doc.CellText(3, 3), QStringLiteral("Sum")) << "a missing field's sum keeps its text";
    ASSERT_EQ(boxes.Count(), 3) << "one message per line and one for the sum";
    for (const auto& m : boxes.Messages()) EXPECT_EQ(m.prompt, QStringLiteral("字段Nope不存在，请重新设置一下Word模版"));

    // Without any section, the loop does not read row 2 as a kind.
    boxes.Clear();
    voffice::DocxDocument plain = fill(Table({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("12345"), QString()}}), nullptr);
    EXPECT_EQ(plain.CellText(2, 1), QStringLiteral("12345"));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_P(WordPrintTest, RefusalsNamesAndTheTemplateOnlyRead) {
    auto rs = record(8);
    QString written, error;
    for (const char* ext : {"doc", "rtf", "txt"}) {
        const QString tpl = dir.filePath(QStringLiteral("t.") + QString::fromLatin1(ext));
        QFile f(tpl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        EXPECT_FALSE(mdlRpt::FillWordTemplate(tpl, *rs, nullptr, out, &written, &error)) << ext;
        EXPECT_TRUE(error.contains(QStringLiteral(".docx"))) << ext;
    }
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    const QString tpl = dir.filePath(QStringLiteral("单据.docx"));
    ASSERT_TRUE(WriteDocx(tpl, Para({QStringLiteral("[Name]")})));
    QFile t(tpl);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray before = t.readAll();
    t.close();
    ASSERT_TRUE(mdlRpt::FillWordTemplate(tpl, *rs, nullptr, out, &written, &error)) << error.toStdString();
    EXPECT_EQ(written, out + QStringLiteral("/A_B_C_单据.docx"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), before);

    const std::pair<const char*, const char*> names[] = {
        {"", "_单据.docx"}, {"..", "___单据.docx"}, {"a\\b", "a_b_单据.docx"}, {"设备-1", "设备-1_单据.docx"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(mdlRpt::WordOutputName(QString::fromUtf8(code), tpl), QString::fromUtf8(name)) << code;
}

TEST_P(WordPrintTest, PrintFromTheRecordWindowsLink) {
    // The Word flow as the input window's "打印Word" runs it: the template chosen in the Open dialog,
    // the new document in the output folder, the folder question answered No, then Yes.
    const QString tpl = dir.filePath(QStringLiteral("单据.docx"));
    ASSERT_TRUE(WriteDocx(tpl, Para({QStringLiteral("设备：[Name]")}) +
                                   Table({{QStringLiteral("[PS]1"), QStringLiteral("Item")}})));
    auto dialogs = std::make_shared<vrtest::FixedFileDialog>();
    dialogs->path = tpl;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = dialogs;
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    mdlRpt::InstallReportLinks();
    gSettings.DftPathOutput = out;
    RecordPrintJob job;
    job.viewType = RecordPrintJob::Word;
    job.main = record(7);
    job.detail = lines(2);
    boxes.Queue({vbNo});
    mdlLinks::Records().printPreview(nullptr, job);
    gSettings.DftPathOutput.clear();
    EXPECT_TRUE(job.printed);
    EXPECT_EQ(dialogs->asked, 1);
    const QString written = out + QStringLiteral("/SB-007_单据.docx");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功生成新报表Word文档") + written + QStringLiteral(",是否现在打开文档的文件夹？"));
    voffice::DocxDocument doc;
    ASSERT_TRUE(doc.Load(written));
    EXPECT_TRUE(doc.Text().startsWith(QStringLiteral("设备：数控车床")));
    EXPECT_EQ(doc.CellText(2, 2), QStringLiteral("行2"));

    // Yes opens the output folder; where the desktop cannot, the user is told and the document stays
    // printed.
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    const QString folder = dir.filePath(QStringLiteral("open"));
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        desktop.opens = opens;
        desktop.asked.clear();
        boxes.Clear();
        boxes.Queue({vbYes});
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        gSettings.DftPathOutput = folder;
        RecordPrintJob again;
        again.viewType = RecordPrintJob::Word;
        again.main = record(7);
        again.detail = conn().OpenRecordsetP(QStringLiteral("Select * From Line Where ObjID=? Order By ID"), {7});
        mdlLinks::Records().printPreview(nullptr, again);
        gSettings.DftPathOutput.clear();
        EXPECT_TRUE(again.printed);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/SB-007_单据.docx")));
        EXPECT_EQ(desktop.asked, QStringList{folder});
        // Whether or not the desktop opens it, nothing more is said.
        EXPECT_EQ(boxes.Count(), 1);
    }

    // A template the fill cannot read is told and logged; nothing is printed.
    {
        const QString doc = dir.filePath(QStringLiteral("旧.doc"));
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        dialogs->path = doc;
        QFile log(QDir(mdlFile::LogFolder()).filePath(QStringLiteral("ErrorOper.log")));
        auto logged = [&] {
            const int n = log.open(QIODevice::ReadOnly) ? int(log.readAll().count("PrintWord")) : 0;
            log.close();
            return n;
        };
        const int before = logged();
        boxes.Clear();
        RecordPrintJob old;
        old.viewType = RecordPrintJob::Word;
        old.main = record(7);
        mdlLinks::Records().printPreview(nullptr, old);
        EXPECT_FALSE(old.printed);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Messages().back().Icon(), 0) << "an OK box without an icon";
        EXPECT_EQ(logged() - before, 1);
    }

    // The preview mode goes to the preview window, which names a missing template and prints nothing.
    job.viewType = RecordPrintJob::Preview;
    job.templateFile = dir.path() + QStringLiteral("/缺少.tab");
    job.printed = false;
    mdlLinks::Records().printPreview(nullptr, job);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不存在!"))) << boxes.LastPrompt().toStdString();
    EXPECT_FALSE(job.printed);

    if (!vrtest::SofficeReadsOn(GetParam())) return;
    const QString txt = vrtest::SofficeConvert(written, QStringLiteral("txt:Text"), dir.path(), QStringLiteral("txt"));
    ASSERT_FALSE(txt.isEmpty()) << "LibreOffice opens the new document";
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("设备：数控车床")));
    EXPECT_TRUE(text.contains(QStringLiteral("行1")));
    EXPECT_TRUE(text.contains(QStringLiteral("行2")));
}

VR_INSTANTIATE_DB_TEST(WordPrintTest);

} // namespace
