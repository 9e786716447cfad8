#pragma once
// The built-in analyses of the report browser, chosen by a report's GridType. Each family of analyses
// registers its entries once at start-up (RegisterEquipAnalyses and its kin); a grid type no family
// registered runs nothing.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>

class QWidget;
namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

struct AnalysisArgs {                       // the values the report window hands to an analysis
    int reportId = 0, gridType = 0, tipDays = 30;
    std::shared_ptr<vdb::Recordset>* recordSet = nullptr;        // result slot, set by the analysis
    vgrid::FlexGrid* grid = nullptr;                              // grdPage
    QString startDate, endDate, year, today, project;             // texts as the window holds them
    QStringList periodList; int periodIndex = -1;                // the items and current index of cmbPeriod(i)
    QWidget* periodBox = nullptr;                                 // that cmbPeriod(i), for the focus
    QString condition, dateCondition, reportSql, goodsKeys;
    int subtotalValue = 0, totalValue = 0, storedTotal = 0; bool subtotalFlag = false, totalFlag = false;
    int sizeColour = 0, batch = 0, hideZeroClosing = 0, hideDeleted = 0, hideIdle = 0, hideScrapped = 0;
    std::shared_ptr<vdb::Recordset>* projectRecordSet = nullptr;
    QVariantMap* printParams = nullptr;                           // the print-parameter dictionary slot
    QVariantMap* counters = nullptr;                              // mDicAnlyCount of the window
    QWidget* window = nullptr;                                    // for messages and progress captions
};
struct AnalysisOutcome { bool ran = false; bool ok = true; QString continuationSql; };  // continuationSql: the ledger's paged SQL
using AnalysisEntry = std::function<AnalysisOutcome(AnalysisArgs&)>;
void RegisterAnalysis(std::initializer_list<int> gridTypes, AnalysisEntry entry);   // later registration of a type replaces
const AnalysisEntry* FindAnalysis(int gridType);                                     // nullptr: nothing runs

// The equipment family: the due lists (2073, 2074, 5029), the depreciation reports (5026, 5035, 5074),
// the stock-asset registers (5117, 6097) and the cost and benefit statistics (6122).
void RegisterEquipAnalyses();
// The goods family: prices, purchases and sales by month and by period, stock structure, stock by month,
// the stock summaries and the stock detail ledger.
void RegisterGoodsAnalyses();
// The money family: purchases against sales, money types, bank balances, receivables and payables
// with their ageing and detail, sales by month of a year, and the contract plans and periods.
void RegisterMoneyAnalyses();

} // namespace mdlRpt
