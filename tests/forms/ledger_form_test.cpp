// The entry form of the equipment ledger as a fresh install ships it: built from the shipped layout
// rows, placed by the layout formula, every control kind on it, a ledger record moved into the
// controls and back into the EquipMent table unchanged, a record of Nulls through the table of
// conversions, and its picture saved beside the build for review.
#include "forms_fixture.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "data/grid_disp.h"
#include "data/tree_index.h"
#include "forms/record_transfer.h"
#include "platform/db/schema_def.h"
#include "support/test_dirs.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace formstest;
using mdlControl::SerialAdoRs;

namespace {

constexpr int kLedger = 6020;

// Kinds the shipped ledger layout has no field of, added below it as an administrator would: two
// check boxes, a picture three rows high, a remark line, a grid and a rich-text field.
const std::vector<Cell> kExtraCells = {
    {12, 2, "IsMain", "主设备", 3},
    {12, 4, "DelFlag", "已报废", 3},
    {12, 6, "ImgUrl", "照片", 5, 0, 0, 3},
    {13, 2, "", "以下为附加信息", 8},
    {14, 2, "Custom1", "附属部件", 10, 0, 0, 3, 2},
    {17, 2, "Custom2", "技术参数", 7, 0, 0, 1, 2},
};

// The depreciation methods with their codes, as the field's value list gives them.
void LoadDepreciationMethods(QComboBox& combo, const QString& code, bool clearFirst, int) {
    if (clearFirst) combo.clear();
    if (code.compare(QStringLiteral("ZJMethod"), Qt::CaseInsensitive) != 0) return;
    int n = 0;
    for (const char* name : {"直线法", "工作量法", "双倍余额递减法", "年数总和法"})
        combo.addItem(QString::fromUtf8(name), n++);
    combo.setCurrentIndex(-1);
}

class LedgerFormTest : public vrtest::DbTest {
protected:
    mdlLinks::KeepLinks<FormsLinks> keepForms{mdlLinks::Forms()};
    std::shared_ptr<Vollex11Conn> savedSys, savedCur;
    int savedImgMode = 0;
    QTemporaryDir files;
    QString photo;

    void SetUp() override {
        shipped = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        // The shipped configuration database, and the ledger's tables of the account set beside it.
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("vrcfg"), &err)) << err.toStdString();
        MakeTables(conn(), "tmpvr", {QStringLiteral("EquipMent"), QStringLiteral("Equip_Group")},
                   {QStringLiteral("Equip_Group")});
        if (HasFatalFailure()) return;
        int id = 0;
        auto last = conn().OpenRecordset(QStringLiteral("Select Max(ID) As M From DBTblField"));
        ASSERT_TRUE(last && !last->EOF_());
        id = last->Value(0).toInt();
        for (const Cell& c : kExtraCells)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, Style, "
                    "NotNull, HasButton, RowCount, ColCount, IsLocked, DataFormat, CmbStyle, DataType) "
                    "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"),
                {++id, kLedger, kLedger, c.row, c.col, QString::fromUtf8(c.code), QString::fromUtf8(c.title),
                 c.style, c.notNull, c.hasButton, c.rowCount, c.colCount}))
                << conn().LastError().toStdString();
        // The layout of the grid fields of entry forms: a part and its quantity.
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows, FrozenCols, RowHeight) Values "
                           "(200, 0, 1, 0, 300)")));
        for (auto [order, key, caption] :
             {std::tuple{1, "PartName", "部件名称"}, std::tuple{2, "Qty", "数量"}})
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into GridDisp (GridType, OrderNo, Key, Caption, Name, Width, DataType, "
                    "Alignment, IsHidden) Values (200, ?, ?, ?, ?, 1500, 8, 1, 0)"),
                {order, QString::fromLatin1(key), QString::fromUtf8(caption), QString::fromUtf8(caption)}))
                << conn().LastError().toStdString();
        gGridDispCache.Clear();
        savedSys = gDbSys;
        savedCur = gSession.DbConn;
        gDbSys = db->conn;
        gSession.DbConn = db->conn;
        savedImgMode = gParms.ImgSaveMode;
        gParms.ImgSaveMode = 0;
        mdlLinks::Forms().loadCmbList = LoadDepreciationMethods;

        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(30, 144, 255));
        photo = files.filePath(QStringLiteral("车床.png"));
        ASSERT_TRUE(image.save(photo));
    }
    void TearDown() override {
        gDbSys = savedSys;
        gSession.DbConn = savedCur;
        gParms.ImgSaveMode = savedImgMode;
        gGridDispCache.Clear();
        DbTest::TearDown();
    }

    // The ledger's form, with its group tree loaded as the record window loads it.
    void build(FormHost& host) {
        auto rs = OpenLayout(conn(), kLedger);
        ASSERT_TRUE(rs && !rs->EOF_()) << conn().LastError().toStdString();
        mdlControl::InitControls(host.items, *rs);
        ASSERT_TRUE(rs->EOF_()) << "the build stopped early";
        ControlItem* group = host.items.GetItem(QStringLiteral("GroupID"));
        ASSERT_TRUE(group && group->cmbTree);
        mdlIndex::SetTreeTable(group->cmbTree, QStringLiteral("Equip_Group"));
        mdlIndex::LoadIndexCmb(group->cmbTree, conn(), 1, 0, QString(), false);
        group->cmbTree->setCurrentIndex(-1);
    }
    RecordsetPtr open(int id) {
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=%1").arg(id));
        EXPECT_TRUE(rs && !rs->EOF_()) << conn().LastError().toStdString();
        return rs;
    }
};

// The columns the ledger form edits, with the values of one full record.
struct Column {
    const char* name;
    QVariant value;
};

std::vector<Column> FullRecord(const QString& photo) {
    return {
        {"Code", QStringLiteral("EQ-0001")},
        {"Name", QStringLiteral("数控车床")},
        {"BarCode", QStringLiteral("00000001")},
        {"GroupID", 3},
        {"EquipType", QStringLiteral("生产设备")},
        {"EquipTypeX", QStringLiteral("车床")},
        {"XHType", QStringLiteral("CK6140")},
        {"Factory", QStringLiteral("沈阳第一机床厂")},
        {"SerialNo", QStringLiteral("SN-778")},
        {"BuildDate", QDateTime(QDate(2019, 5, 6), QTime(0, 0))},
        {"BuyDate", QDateTime(QDate(2020, 1, 2), QTime(0, 0))},
        {"BeginDate", QDateTime(QDate(2020, 2, 3), QTime(0, 0))},
        {"UseDepartMent", QStringLiteral("机加车间")},
        {"BGMan", QStringLiteral("张三")},
        {"Address", QStringLiteral("一号厂房")},
        {"UseTeam", QStringLiteral("甲班")},
        {"ProjName", QStringLiteral("技改项目")},
        {"UseState", QStringLiteral("在用")},
        {"Amount", 1.5},
        {"Price", 125000.25},
        {"OriginValue", 187500.38},
        {"JRate", 5.0},
        {"EndValue", 9375.02},
        {"UseYears", 10},
        {"ZJMethod", QStringLiteral("年数总和法")},
        {"WXPeriod", 6},
        {"BYPeriod", 3},
        {"Vender", QStringLiteral("华东机电")},
        {"DayRent", 300.5},
        {"GBCode", QStringLiteral("04010101")},
        {"Remark", QStringLiteral("第一行\n第二行")},
        {"IsMain", QStringLiteral("1")},
        {"DelFlag", 0},
        {"ImgUrl", photo},
        {"Custom1", QStringLiteral(R"([{"PartName":"主轴","Qty":"2"},{"PartName":"卡盘","Qty":"1"}])")},
        {"Custom2", QStringLiteral("最大回转直径400mm")},
    };
}

void InsertRecord(Vollex11Conn& conn, int id, const std::vector<Column>& columns) {
    QStringList names{QStringLiteral("ID")}, marks{QStringLiteral("?")};
    QVariantList values{id};
    for (const Column& c : columns) {
        names << QString::fromLatin1(c.name);
        marks << QStringLiteral("?");
        values << c.value;
    }
    ASSERT_TRUE(conn.ExecuteP(
        QStringLiteral("Insert Into EquipMent (%1) Values (%2)").arg(names.join(u','), marks.join(u',')),
        values))
        << conn.LastError().toStdString();
}

// A stored value compared with what was meant: numbers by value, dates by date, texts exactly.
void ExpectStored(const QVariant& stored, const QVariant& meant, const char* field) {
    SCOPED_TRACE(field);
    if (!meant.isValid()) {
        EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        return;
    }
    ASSERT_FALSE(stored.isNull());
    switch (meant.metaType().id()) {
    case QMetaType::QString:
        EXPECT_EQ(stored.toString(), meant.toString());
        break;
    case QMetaType::QDateTime:
        EXPECT_EQ(stored.toDateTime(), meant.toDateTime());
        break;
    default:
        EXPECT_NEAR(stored.toDouble(), meant.toDouble(), 1e-9);
    }
}

} // namespace

TEST_P(LedgerFormTest, TheShippedLayoutIsPlacedByTheFormulaWithEveryKind) {
    FormHost host;
    build(host);
    ControlItems& items = host.items;

    // The layout numbers of the kind row.
    auto kind = conn().OpenRecordset(QStringLiteral("Select * From DBTblList Where ID=%1").arg(kLedger));
    ASSERT_TRUE(kind && !kind->EOF_());
    const int lbl = kind->Value(QStringLiteral("lblWidth")).toInt();
    const int colWidth = kind->Value(QStringLiteral("ColWidth")).toInt();
    const int gap = kind->Value(QStringLiteral("SpaceColWidth")).toInt();
    const int rowHeight = kind->Value(QStringLiteral("RowHeight")).toInt();
    const int rowGap = kind->Value(QStringLiteral("SpaceRowHeight")).toInt();
    const int pitch = lbl + colWidth + gap;
    // Rows 1 to 11 are one row high but the remark, which spans two.
    auto topOf = [&](int row) { return 120 + rowGap + (row - 1) * (rowHeight + rowGap); };
    auto expectCell = [&](const char* field, int row, int col, int colCount, int rowCount, int buttonWidth) {
        SCOPED_TRACE(field);
        const int x0 = (col / 2 - 1) * pitch + 120;
        ControlItem* label = items.GetLableItem(QString::fromLatin1(field));
        ASSERT_TRUE(label);
        EXPECT_EQ(
            TwipsRect(label->mCtrl),
            QStringLiteral("%1,%2,%3,%4").arg(x0).arg(topOf(row) + 50).arg(lbl).arg(rowHeight * rowCount));
        ControlItem* item = items.GetItem(QString::fromLatin1(field));
        ASSERT_TRUE(item);
        const int x = x0 + lbl - gap, width = colCount * pitch - lbl;
        EXPECT_EQ(TwipsRect(item->mCtrl),
                  QStringLiteral("%1,%2,%3,%4").arg(x).arg(topOf(row)).arg(width).arg(rowHeight * rowCount));
        // A button stands right of the box, where the next column's caption begins.
        QWidget* button = nullptr;
        for (ControlItem* b : items.Items())
            if (b->FieldName == QLatin1String(field) &&
                (b->ControlType == CtrlType::CommandButton || b->ControlType == CtrlType::UpDown))
                button = b->mCtrl;
        ASSERT_EQ(button != nullptr, buttonWidth > 0);
        if (button) {
            EXPECT_EQ(TwipsRect(button), QStringLiteral("%1,%2,%3,%4")
                                             .arg(x + width)
                                             .arg(topOf(row))
                                             .arg(buttonWidth)
                                             .arg(rowHeight * rowCount));
        }
    };
    // The first cell in plain numbers, then cells of each column and row kind by the formula.
    EXPECT_EQ(TwipsRect(items.GetLableItem(QStringLiteral("Code"))->mCtrl),
              QStringLiteral("120,250,1100,300"));
    EXPECT_EQ(TwipsRect(items.GetItem(QStringLiteral("Code"))->mCtrl), QStringLiteral("1070,200,2150,300"));
    expectCell("Code", 1, 2, 1, 1, 0);
    expectCell("BarCode", 1, 6, 1, 1, 0);
    expectCell("GroupID", 2, 2, 1, 1, 0);
    expectCell("Factory", 3, 4, 1, 1, 350);
    expectCell("BuyDate", 4, 4, 1, 1, 250); // an optional date: a text box and its clear button
    expectCell("BeginDate", 4, 6, 1, 1, 0);
    expectCell("UseYears", 8, 6, 1, 1, 350);
    expectCell("Remark", 11, 2, 3, 2, 0);
    // Below the two-row remark; the picture spans three rows and the next rows go on beside it.
    const int row12 = topOf(11) + 2 * rowHeight + rowGap;
    EXPECT_EQ(
        TwipsRect(items.GetItem(QStringLiteral("ImgUrl"))->mCtrl),
        QStringLiteral("%1,%2,%3,%4").arg(2 * pitch + 120 + lbl - gap).arg(row12).arg(pitch - lbl).arg(900));
    EXPECT_EQ(mdlControl::TwipsTop(items.GetLableItem(QStringLiteral("rem_ark132"))->mCtrl),
              row12 + rowHeight + rowGap + 50);
    EXPECT_EQ(TwipsRect(items.GetItem(QStringLiteral("Custom1"))->mCtrl),
              QStringLiteral("%1,%2,%3,%4")
                  .arg(120 + lbl - gap)
                  .arg(row12 + 2 * (rowHeight + rowGap))
                  .arg(2 * pitch - lbl)
                  .arg(3 * rowHeight));
    EXPECT_EQ(items.RowHeight, rowHeight);

    // Required captions, the locked bar code, every kind of control.
    EXPECT_EQ(qobject_cast<QLabel*>(items.GetLableItem(QStringLiteral("Name"))->mCtrl.data())->text(),
              QStringLiteral("设备名称*"));
    EXPECT_EQ(qobject_cast<QLabel*>(items.GetLableItem(QStringLiteral("XHType"))->mCtrl.data())->text(),
              QStringLiteral("规格型号"));
    EXPECT_FALSE(items.GetItem(QStringLiteral("BarCode"))->Enabled());
    QMap<int, QStringList> kinds;
    for (ControlItem* item : items.Items())
        kinds[item->ControlType] << item->FieldName;
    for (int k : {CtrlType::TextBox, CtrlType::ComboBox, CtrlType::DTPicker, CtrlType::CheckBox,
                  CtrlType::CommandButton, CtrlType::PictureBox, CtrlType::UpDown, CtrlType::VSFlexGrid,
                  CtrlType::ImageCombo})
        EXPECT_TRUE(kinds.contains(k)) << k;
    EXPECT_EQ(kinds[CtrlType::DTPicker], QStringList{QStringLiteral("BeginDate")});
    EXPECT_TRUE(items.GetItem(QStringLiteral("Remark"))->txtBoxMul);
    EXPECT_EQ(items.GetItem(QStringLiteral("Custom2"))->ControlType, CtrlType::TextBox); // rich text
    EXPECT_EQ(items.GetItem(QStringLiteral("GroupID"))->cmbTree->count(), 4);
    EXPECT_FALSE(items.GetItem(QStringLiteral("rem_ark132")));

    CheckShownForm(host, QString::fromLatin1(isPg() ? "forms_ledger_pg.png" : "forms_ledger.png"));
}

TEST_P(LedgerFormTest, ALedgerRecordRoundTripsThroughTheForm) {
    const std::vector<Column> full = FullRecord(photo);
    InsertRecord(conn(), 1, full);
    FormHost host;
    build(host);
    auto rs = open(1);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));

    // What the user sees.
    auto text = [&](const char* field) { return host.items.GetItem(QString::fromLatin1(field))->Text(); };
    EXPECT_EQ(text("Code"), QStringLiteral("EQ-0001"));
    EXPECT_EQ(text("GroupID"), QStringLiteral("检测仪器"));
    EXPECT_EQ(text("EquipType"), QStringLiteral("生产设备"));
    EXPECT_EQ(text("BuyDate"), QStringLiteral("2020-01-02"));
    EXPECT_EQ(host.items.GetItem(QStringLiteral("BeginDate"))->dtp->date(), QDate(2020, 2, 3));
    EXPECT_EQ(text("Price"), QStringLiteral("125000.25"));
    EXPECT_EQ(text("UseYears"), QStringLiteral("10"));
    EXPECT_EQ(text("ZJMethod"), QStringLiteral("年数总和法"));
    EXPECT_EQ(host.items.GetItem(QStringLiteral("ZJMethod"))->cmbBox->currentData().toInt(), 3);
    EXPECT_EQ(text("Remark"), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(text("IsMain"), QStringLiteral("1"));
    EXPECT_EQ(text("DelFlag"), QStringLiteral("0"));
    EXPECT_FALSE(host.items.GetItem(QStringLiteral("ImgUrl"))->picBox->Picture().isNull());
    vgrid::FlexGrid* parts = host.items.GetItem(QStringLiteral("Custom1"))->Grid;
    ASSERT_EQ(parts->Rows() - parts->FixedRows(), 2);
    EXPECT_EQ(parts->TextMatrix(parts->FixedRows(), parts->ColIndex(QStringLiteral("PartName"))),
              QStringLiteral("主轴"));
    CheckShownForm(host,
                   QString::fromLatin1(isPg() ? "forms_ledger_record_pg.png" : "forms_ledger_record.png"));

    // Into a new record of the table, written, read back: the same values, the picture aside
    // (pictures are stored by the attachment button, not by the form) and the method's code beside it.
    auto added = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=0"));
    ASSERT_TRUE(added);
    added->AddNew();
    added->SetValue(QStringLiteral("ID"), 2);
    MsgBoxCapture box;
    ASSERT_TRUE(SerialAdoRs(&host.items, added.get(), false)) << box.LastPrompt().toStdString();
    ASSERT_TRUE(added->Update()) << added->LastError().toStdString();
    auto back = open(2);
    for (const Column& c : full)
        ExpectStored(back->Value(QString::fromLatin1(c.name)),
                     qstrcmp(c.name, "ImgUrl") == 0 ? QVariant() : c.value, c.name);
    EXPECT_EQ(back->Value(QStringLiteral("ZJType")).toString(), QStringLiteral("3"));
    EXPECT_EQ(box.Count(), 0);
}

TEST_P(LedgerFormTest, ARecordOfNullsThroughTheTableOfConversions) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into EquipMent (ID) Values (5)")));
    FormHost host;
    build(host);
    auto rs = open(5);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    // Shown: empty boxes, the required date without a date, the boxes unchecked, no group, no rows.
    for (const char* field : {"Code", "BuyDate", "Amount", "UseYears", "Remark", "EquipType", "Custom2"})
        EXPECT_TRUE(host.items.GetItem(QString::fromLatin1(field))->Text().isEmpty()) << field;
    EXPECT_TRUE(host.items.GetItem(QStringLiteral("BeginDate"))->dtp->IsEmpty());
    EXPECT_EQ(host.items.GetItem(QStringLiteral("IsMain"))->Text(), QStringLiteral("0"));
    EXPECT_FALSE(host.items.GetItem(QStringLiteral("GroupID"))->Value().isValid());
    vgrid::FlexGrid* parts = host.items.GetItem(QStringLiteral("Custom1"))->Grid;
    EXPECT_EQ(parts->Rows(), parts->FixedRows());

    // Stored back: texts empty (not Null), numbers 0, dates Null, a group of none 0, the check box
    // as its value, the grid as an empty list; the picture box stores nothing.
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), false));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    auto back = open(5);
    const std::vector<Column> expected = {
        {"Code", QString(QLatin1String(""))},
        {"EquipType", QString(QLatin1String(""))},
        {"Remark", QString(QLatin1String(""))},
        {"Amount", 0.0},
        {"Price", 0.0},
        {"UseYears", 0},
        {"GroupID", 0},
        {"BuildDate", QVariant()},
        {"BuyDate", QVariant()},
        {"BeginDate", QVariant()},
        {"IsMain", QStringLiteral("0")},
        {"DelFlag", 0},
        {"Custom1", QStringLiteral("[]")},
        {"ImgUrl", QVariant()},
    };
    for (const Column& c : expected)
        ExpectStored(back->Value(QString::fromLatin1(c.name)), c.value, c.name);

    // A date typed into the optional date box, the required one picked, the clear button used.
    FormHost second;
    build(second);
    auto again = open(5);
    ASSERT_TRUE(SerialAdoRs(&second.items, again.get(), true));
    second.items.GetItem(QStringLiteral("BuyDate"))->SetText(QStringLiteral("2021-3-4"));
    second.items.GetItem(QStringLiteral("BuildDate"))->SetText(QStringLiteral("2021-02-30"));
    // A text that is no date stores no date, without a word.
    MsgBoxCapture box;
    second.items.GetItem(QStringLiteral("BeginDate"))->SetValue(QDateTime(QDate(2022, 7, 8), QTime(0, 0)));
    ASSERT_TRUE(SerialAdoRs(&second.items, again.get(), false));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(again->Value(QStringLiteral("BuyDate")).toDateTime(),
              QDateTime(QDate(2021, 3, 4), QTime(0, 0)));
    EXPECT_EQ(again->Value(QStringLiteral("BeginDate")).toDateTime(),
              QDateTime(QDate(2022, 7, 8), QTime(0, 0)));
    EXPECT_TRUE(again->Value(QStringLiteral("BuildDate")).isNull());
}

VR_INSTANTIATE_DB_TEST(LedgerFormTest);
