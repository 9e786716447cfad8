// The printer object: this program's current printer, never the system's default.
#include "app/print_info.h"
#include "platform/report/china_excel.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

class PrintInfoTest : public testing::Test {
protected:
    void SetUp() override {
        vrpt::SetCurrentPrinter(QString());
        p.SetPrinterListSourceForTest([this] { return printers; });
        p.SetDftPrinterSourceForTest([this] {
            ++systemAsked;
            return systemDefault;
        });
    }
    void TearDown() override { vrpt::SetCurrentPrinter(QString()); }
    clsPrint p;
    QStringList printers{"前台打印机", "厨房打印机", " 带空格 "};
    QString systemDefault = "前台打印机";
    int systemAsked = 0;
};

TEST_F(PrintInfoTest, AChosenPrinterIsThisProgramsAndReleasePutsBackOnlyThat) {
    EXPECT_EQ(p.GetDftPrintName(), "前台打印机");
    EXPECT_TRUE(p.SetPrinterAsDefault("厨房打印机"));
    EXPECT_EQ(vrpt::CurrentPrinter(), "厨房打印机") << "direct printing follows it";
    EXPECT_EQ(systemDefault, "前台打印机");
    // Kitchen printing: save, switch, print, switch back.
    const QString saved = p.GetDftPrintName();
    EXPECT_EQ(saved, "厨房打印机");
    EXPECT_EQ(systemAsked, 1) << "the program's own choice is read without asking the system";
    EXPECT_TRUE(p.SetPrinterAsDefault(" 带空格 "));
    EXPECT_TRUE(p.SetPrinterAsDefault(saved));
    EXPECT_EQ(vrpt::CurrentPrinter(), "厨房打印机");
    p.Release();
    EXPECT_EQ(vrpt::CurrentPrinter(), "厨房打印机") << "nothing changed since the last read";
}

TEST_F(PrintInfoTest, ReleaseAfterTheFirstReadGoesBackToTheSystemsPrinter) {
    systemDefault.clear();
    EXPECT_EQ(p.GetDftPrintName(), "");
    EXPECT_TRUE(p.SetPrinterAsDefault("厨房打印机"));
    p.Release();
    EXPECT_EQ(vrpt::CurrentPrinter(), "");
    EXPECT_EQ(p.CurrentName(), "");
}

struct SetCase {
    const char* current; // after GetDftPrintName, from the system
    const char* name;
    bool result;
    const char* programPrinter; // afterwards
};

class PrintInfoSet : public PrintInfoTest, public testing::WithParamInterface<SetCase> {};

TEST_P(PrintInfoSet, OnlyInstalledPrintersAreTaken) {
    systemDefault = QString::fromUtf8(GetParam().current);
    p.GetDftPrintName();
    EXPECT_EQ(p.SetPrinterAsDefault(QString::fromUtf8(GetParam().name)), GetParam().result);
    EXPECT_EQ(vrpt::CurrentPrinter(), QString::fromUtf8(GetParam().programPrinter));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintInfoSet,
                         testing::Values(SetCase{"前台打印机", "前台打印机", true, ""},  // the current one: nothing to do
                                         SetCase{"前台打印机", "厨房打印机", true, "厨房打印机"},
                                         SetCase{"前台打印机", "", false, ""},             // an empty name
                                         SetCase{"", "", true, ""},                        // equal to an empty current one
                                         SetCase{"前台打印机", "没有这台", false, ""},     // not installed
                                         SetCase{"前台打印机", "厨房打印机 ", false, ""})); // names are exact

TEST(PrintInfoParse, DriverAndPortComeFromTheirCommas) {
    struct {
        const char* buffer;
        const char* driver;
        const char* port;
    } cases[] = {{"winspool,Ne00:,15,45", "winspool", "Ne00:"}, {"winspool,LPT1:", "winspool", ""},
                 {"winspool", "", ""}, {"", "", ""}, {",,", "", ""}};
    for (const auto& c : cases) {
        QString d = "old", port = "old";
        clsPrint::GetDriverAndPort(QString::fromUtf8(c.buffer), d, port);
        EXPECT_EQ(d, QString::fromUtf8(c.driver)) << c.buffer;
        EXPECT_EQ(port, QString::fromUtf8(c.port)) << c.buffer;
    }
}

TEST_F(PrintInfoTest, ComboAndListShowEveryPrinterTheCurrentOneSelected) {
    QComboBox box;
    box.addItem("旧的");
    systemDefault = "厨房打印机";
    p.LoadCmbPrint(&box);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(2), " 带空格 ") << "names are kept untrimmed";
    EXPECT_EQ(box.currentText(), "厨房打印机");
    EXPECT_EQ(p.RestoreName(), "厨房打印机") << "the read refreshes the name Release puts back";
    EXPECT_EQ(p.GetCmbListString(), "前台打印机|厨房打印机| 带空格 ");
    p.ParseComboxEx(&box, QString("A") + QChar(0) + "  " + QChar(0) + QChar(0) + "B  ");
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(1), "B  ");
    printers.clear();
    p.LoadCmbPrint(&box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(p.GetCmbListString(), "");
}

} // namespace
