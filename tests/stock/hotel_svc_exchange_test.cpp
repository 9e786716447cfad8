// The room bill's exchange with header controls and place-grid rows: what each key moves in each
// direction, the number conversions, stay days, leave and remaining times, lists filled and their
// first entry chosen, the multi-line remark, and where a failing conversion stops.
#include "app/user_settings.h"
#include "core/core_links.h"
#include "forms/field_values.h"
#include "forms/forms_fixture.h"
#include "hotel_fixture.h"

#include <QComboBox>

namespace {

using hoteltest::keyedGrid;

// Runs the room bill against header controls and grid rows, where a flag gives the direction: true
// shows the bill, false takes the typed text. A control's field name or a column's key chooses the
// rule, and the checks start from one sample bill with a fixed clock and list source. The two
// routes treat a strict number that cannot be read differently: the header save logs it and stops,
// the grid save throws to its caller. This moment is the base for leave times worked out from stay
// days.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 30, 0));

// Swaps the clock and the list loader through links, and saves and restores AutoLog by hand
// because it is a plain global setting.
class HotelExchange : public testing::Test {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<FormsLinks> keepForms{mdlLinks::Forms()};
    vrtest::TestProgramDir dir;
    // Read when the fixture is built, before SetUp sets 1, so TearDown can put the earlier value
    // back.
    int keptAutoLog = gSettings.AutoLog;
    void SetUp() override {
        mdlLinks::Core().now = [] { return kNow; };
        gSettings.AutoLog = 1;
        // Only the region has a value list.
        mdlLinks::Forms().loadCmbList = [](QComboBox& combo, const QString& code, bool clear, int) {
            if (clear) combo.clear();
            // Other codes get no entries, which the Sex control below uses to show how an empty
            // list is treated.
            if (code.compare(QLatin1String("CusArea"), Qt::CaseInsensitive) == 0)
                combo.addItems({QStringLiteral("华东"), QStringLiteral("华北")});
        };
    }
    void TearDown() override { gSettings.AutoLog = keptAutoLog; }
    // The values are picked to expose rules: 12.125 is an exact half for rounding, 12.125-10 gives
    // a discount of 2.125, and 08:10 and 11:00 are less than three hours apart but cross three
    // hour marks. SKMode and CusArea stay empty for the rules about empty values.
    static clsHotel sample() {
        clsHotel h;
        h.BillCode = QStringLiteral("K-0001");
        h.State = 1;
        h.TotalSumHK = 12.125;
        h.TotalPrice = 10;
        h.Agio = 0.85;
        h.AutoCancel = 1;
        h.Price = 88.5;
        h.MinConsume = 300;
        h.BeginDate = QStringLiteral("2024-05-01 08:10:00");
        h.RemainTimes = QStringLiteral("2024-05-01 11:00:00");
        h.Remark = QStringLiteral("靠窗");
        return h;
    }
};

// DateType decides how RemainTimes is shown: 0 gives hours, 2 the full time, and 1 leaves the
// control alone. Hours count the marks passed, 9, 10 and 11 o'clock, so the answer is 3 although 2
// hours 50 minutes lie between. Where before and after are the same text, the control must not be
// touched.
TEST_F(HotelExchange, HeaderLoadWritesEachKeyByItsRule) {
    struct Case {
        const char* field;
        int type;
        int dateType;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"BillCode", CtrlType::TextBox, 0, "", "K-0001"}, // any letter case matches
        {"state", CtrlType::TextBox, 0, "", "1"},
        {"TotalSumHK", CtrlType::TextBox, 0, "", "12.12"}, // rounded, the half to even
        {"agio", CtrlType::TextBox, 0, "", "0.85"},
        {"ssmoney", CtrlType::TextBox, 0, "", "10"}, // the computed amount to collect
        {"yhmoney", CtrlType::TextBox, 0, "", "2.12"},
        {"SKMode", CtrlType::TextBox, 0, "刷卡", "刷卡"}, // an empty mode leaves the control
        {"ID", CtrlType::TextBox, 0, "x", "x"},           // not loaded into the header
        {"Foo", CtrlType::TextBox, 0, "x", "x"},          // not a key
        {"RemainTimes", CtrlType::TextBox, 0, "", "3"},   // hour boundaries from BeginDate
        {"RemainTimes", CtrlType::TextBox, 2, "", "2024-05-01 11:00:00"},
        {"RemainTimes", CtrlType::TextBox, 1, "x", "x"},
        {"CusArea", CtrlType::ComboBox, 0, "", "华东"}, // empty value: the first entry
        {"Remark", CtrlType::TextBox, 0, "", "靠窗"},
    };
    for (const Case& c : cases) {
        // A new host per case makes the control just added item 1; the collection counts from 1.
        formstest::FormHost host;
        host.items.AddCtrl(c.type, QString::fromUtf8(c.field), QString(), 0, 0, 1000, 300);
        ControlItem* item = host.items.Item(1);
        ASSERT_TRUE(item);
        item->DateType = c.dateType;
        item->SetText(QString::fromUtf8(c.before));
        clsHotel h = sample();
        EXPECT_TRUE(h.SerialControls(true, &host.items));
        EXPECT_EQ(item->Text().toStdString(), std::string(c.after)) << c.field << "/" << c.dateType;
    }
    // A list without entries stays to be filled at the next load; one with entries is filled once.
    formstest::FormHost host;
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Sex"), QString(), 0, 0, 1000, 300);
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("CusArea"), QString(), 0, 400, 1000, 300);
    clsHotel h = sample();
    h.CusArea = QStringLiteral("华北");
    EXPECT_TRUE(h.SerialControls(true, &host.items));
    // IsLoadList records that a list was filled. Sex received no entries and stays open for
    // another try; CusArea received two, and the bill's own 华北 wins over the first entry.
    EXPECT_FALSE(host.items.Item(1)->IsLoadList);
    EXPECT_TRUE(host.items.Item(2)->IsLoadList);
    EXPECT_EQ(host.items.Item(2)->Text(), QStringLiteral("华北"));
    // A null collection is accepted and counts as success.
    EXPECT_TRUE(h.SerialControls(false, nullptr));
}

TEST_F(HotelExchange, HeaderSaveConvertsEachKeyByItsRule) {
    struct Case {
        const char* field;
        int dateType;
        const char* text;
        const char* target; // the bill field read back
        const char* value;
    };
    const Case cases[] = {
        {"price", 0, "12.5x", "Price", "12.5"},
        {"price", 0, "", "Price", "0"},
        {"CusCount", 0, "2.5", "CusCount", "2"},
        {"CusCount", 0, "3.5", "CusCount", "4"},
        {"MinConsume", 0, " 250 ", "MinConsume", "250"},
        {"AutoCancel", 0, "1.5", "AutoCancel", "2"},
        {"YZDays", 0, "2", "YDLKDate", "2024-05-03 09:30:00"}, // from now, not from BeginDate
        {"XZDays", 0, "3天", "YDLKDate", "2024-05-04 09:30:00"},
        {"YDLKDate", 0, "2024-5-6 8:05", "YDLKDate", "2024-05-06 08:05:00"},
        {"RemainTimes", 0, "3", "RemainTimes", "2024-05-01 11:10:00"},
        {"RemainTimes", 1, "3", "RemainTimes", "2024-05-01 11:00:00"},
        {"BillCode", 0, "X", "BillCode", "K-0001"}, // not saved from the header
        {"ParentCode", 0, "P1", "ParentCode", "P1"},
        {"ssmoney", 0, "5", "mSSMoney", "0"},
    };
    for (const Case& c : cases) {
        formstest::FormHost host;
        host.items.AddCtrl(CtrlType::TextBox, QString::fromUtf8(c.field), QString(), 0, 0, 1000, 300);
        ControlItem* item = host.items.Item(1);
        item->DateType = c.dateType;
        item->SetText(QString::fromUtf8(c.text));
        clsHotel h = sample();
        EXPECT_TRUE(h.SerialControls(false, &host.items));
        // Reading by name and turning the value into text lets one table serve numbers, dates and
        // text.
        EXPECT_EQ(mdlControl::ValueText(h.Value(QString::fromLatin1(c.target))).toStdString(),
                  std::string(c.value))
            << c.field << " '" << c.text << "'";
    }
    // The stay days themselves.
    formstest::FormHost host;
    host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("yzdays"), QString(), 0, 0, 1000, 300);
    host.items.Item(1)->SetText(QStringLiteral("2"));
    clsHotel h = sample();
    h.SerialControls(false, &host.items);
    EXPECT_EQ(h.YZDays, 2);
}

// SKMoney is left without text and converts strictly, unlike price, where empty means 0. The first
// save therefore keeps Customer and Remark, which come before it, and does not reach Tel. It logs
// the failure and still returns true, so true does not mean that the whole header was taken.
TEST_F(HotelExchange, AFailingConversionStopsTheSaveAtItsControlAndTheRemarkBoxWins) {
    formstest::FormHost host;
    for (const char* f : {"Customer", "Remark", "SKMoney", "Tel"})
        host.items.AddCtrl(CtrlType::TextBox, QString::fromUtf8(f), QString(), 0, 0, 1000, 300);
    // A multi-line box of the pool tagged for the remark.
    host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Memo"), QString(), 0, 400, 1000, 600, 1);
    QPlainTextEdit* box = host.items.GetItem(QStringLiteral("Memo"))->txtBoxMul;
    ASSERT_TRUE(box);
    // The tag, not the field name Memo, ties the box to the remark, and its upper-case spelling is
    // accepted.
    box->setProperty("Tag", QStringLiteral("REMARK"));
    box->setPlainText(QStringLiteral("多行备注"));
    host.items.GetItem(QStringLiteral("Customer"))->SetText(QStringLiteral("王五"));
    host.items.GetItem(QStringLiteral("Remark"))->SetText(QStringLiteral("单行"));
    host.items.GetItem(QStringLiteral("Tel"))->SetText(QStringLiteral("123"));
    clsHotel h = sample();
    EXPECT_TRUE(h.SerialControls(false, &host.items));
    EXPECT_EQ(h.Customer, QStringLiteral("王五"));
    EXPECT_EQ(h.Remark, QStringLiteral("单行")) << "the remark boxes are not visited after a failure";
    EXPECT_TRUE(h.Tel.isEmpty());
    EXPECT_TRUE(dir.ErrorLog().contains("SerialControls"));

    // With a number in place the save runs to its end. Remark boxes come after the controls, so
    // 多行备注 replaces the 单行 taken earlier in the same call.
    host.items.GetItem(QStringLiteral("SKMoney"))->SetText(QStringLiteral("40"));
    EXPECT_TRUE(h.SerialControls(false, &host.items));
    EXPECT_DOUBLE_EQ(h.SKMoney, 40);
    EXPECT_EQ(h.Tel, QStringLiteral("123"));
    EXPECT_EQ(h.Remark, QStringLiteral("多行备注"));
    h.Remark = QStringLiteral("新");
    h.SerialControls(true, &host.items);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("新"));
}

TEST_F(HotelExchange, AGridRowShowsAndTakesItsKeysAndCarriesItsBill) {
    const QStringList keys{
        QStringLiteral("BillCode"),    QStringLiteral("agio"),    QStringLiteral("TotalSumHK"),
        QStringLiteral("OriginPrice"), QStringLiteral("State"),   QStringLiteral("CusCount"),
        QStringLiteral("AmountBed"),   QStringLiteral("RZState"), QStringLiteral("Other")};
    // Column 0 is the fixed one, so BillCode is column 1 and Other column 9; the loops below count
    // the same way.
    auto g = keyedGrid(keys);
    g->SetRows(3);
    // Held by a shared pointer so that the row can carry this very object, unlike the plain local
    // bill at the end of the test.
    auto h = std::make_shared<clsHotel>(sample());
    h->Agio = 0;
    h->OriginPrice = 120;
    h->CusCount = 3;
    h->RZState = QStringLiteral("在住");
    // A marker under a key the bill does not know; it must survive the load.
    g->SetTextMatrix(1, 9, QStringLiteral("留"));
    h->SerialGridRow(true, g.get(), 1);
    QStringList shown;
    for (int c = 1; c <= keys.size(); ++c)
        shown << g->TextMatrix(1, c);
    // No discount shows the rate 1; RZState is saved from the grid only.
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), "K-0001|1|12.12|120|1|3|0||留");
    EXPECT_EQ(HotelOfRow(g.get(), 1).get(), h.get()) << "the row carries the very bill";

    const char* typed[] = {"K-2", "0.5", "99.5x", "130", "2.5", "9", "2", "离店", "x"};
    for (int c = 1; c <= keys.size(); ++c)
        g->SetTextMatrix(2, c, QString::fromUtf8(typed[c - 1]));
    // From row 2, 99.5x reads as 99.5 and 2.5 in State goes to the even 2. Agio and CusCount keep
    // the sample's 0.85 and 1 despite the typed 0.5 and 9.
    clsHotel back = sample();
    back.SerialGridRow(false, g.get(), 2);
    EXPECT_EQ(back.BillCode, QStringLiteral("K-2"));
    EXPECT_DOUBLE_EQ(back.Agio, 0.85) << "agio is not saved from the grid";
    EXPECT_DOUBLE_EQ(back.TotalSumHK, 99.5);
    EXPECT_DOUBLE_EQ(back.OriginPrice, 130);
    EXPECT_EQ(back.State, 2);
    EXPECT_EQ(back.CusCount, 1) << "the guests are not saved from the grid";
    EXPECT_EQ(back.AmountBed, 2);
    EXPECT_EQ(back.RZState, QStringLiteral("离店"));
    // Saving reads the cells without attaching the bill to the row.
    EXPECT_FALSE(HotelOfRow(g.get(), 2));

    // A strict cell that is no number reaches the caller; the columns before it were taken.
    g->SetTextMatrix(2, 7, QStringLiteral("两张"));
    // Column 7 is AmountBed, where 两张 throws. BillCode in column 1 is set by then and RZState in
    // column 8 is not reached, so the bill is partly filled when the exception arrives.
    clsHotel failed = sample();
    EXPECT_THROW(failed.SerialGridRow(false, g.get(), 2), vb::VbError);
    EXPECT_EQ(failed.BillCode, QStringLiteral("K-2"));
    EXPECT_TRUE(failed.RZState.isEmpty());

    // A grid without data columns only sets the row's bill; a bill no one shares is copied in.
    auto bare = keyedGrid({});
    // Without keys the grid has just its fixed column and fixed row; the second row gives the bill
    // a place to sit.
    bare->SetRows(2);
    clsHotel alone = sample();
    alone.SerialGridRow(true, bare.get(), 1);
    ASSERT_TRUE(HotelOfRow(bare.get(), 1));
    EXPECT_EQ(HotelOfRow(bare.get(), 1)->BillCode, QStringLiteral("K-0001"));
}

} // namespace
