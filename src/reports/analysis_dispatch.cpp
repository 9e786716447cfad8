/*
 * Keeps one table from grid type to analysis and fills in the equipment and customer part of it.
 * Registration has to run before a lookup can find anything. A caller gets the entry for its grid
 * type and calls it with AnalysisArgs; the equipment entries pass through runEquipAnalysis, which
 * picks the result slot and turns the bool into an AnalysisOutcome.
 */
#include "reports/analysis_dispatch.h"

#include "platform/db/recordset.h"
#include "records/equip/equip_cost_stats.h"
#include "records/equip/plan_due.h"
#include "records/equip/zjf_run.h"

#include <map>

namespace mdlRpt {

namespace {

// Built on first use: registration runs from start-up code, never from static initialisers.
std::map<int, AnalysisEntry>& dispatchTable() {
    static std::map<int, AnalysisEntry> table;
    return table;
}

// The analyses write into the window's result slot; a caller without one still gets a run.
AnalysisOutcome runEquipAnalysis(AnalysisArgs& a,
                                 const std::function<bool(std::shared_ptr<vdb::Recordset>&)>& analysis) {
    std::shared_ptr<vdb::Recordset> scratch;
    AnalysisOutcome out;
    out.ran = true;
    out.ok = analysis(a.recordSet ? *a.recordSet : scratch);
    return out;
}

} // namespace

// Stores a copy of the entry under each type. A type registered again replaces its earlier entry
// without notice.
void RegisterAnalysis(std::initializer_list<int> gridTypes, AnalysisEntry entry) {
    for (int type : gridTypes)
        dispatchTable()[type] = entry;
}

// Returns null both for an unknown type and for an empty function, so a non-null result can be
// called. The pointer leads into the map and stays valid when other types are added, because
// std::map does not move its elements.
const AnalysisEntry* FindAnalysis(int gridType) {
    const auto& table = dispatchTable();
    const auto it = table.find(gridType);
    return it == table.end() || !it->second ? nullptr : &it->second;
}

void RegisterEquipAnalyses() {
    // The entries keep the bare pointers to the field names, so the arguments must be string
    // literals, which live as long as the program.
    auto crm = [](const char* dateField, const char* periodField) {
        return [dateField, periodField](AnalysisArgs& a) {
            return runEquipAnalysis(a, [&](std::shared_ptr<vdb::Recordset>& rs) {
                return AnlyCrmWX(rs, a.grid, QLatin1String(dateField), QLatin1String(periodField), a.today,
                                 a.tipDays);
            });
        };
    };
    RegisterAnalysis({2073}, crm("BYDate1", "BYPeriod1"));
    RegisterAnalysis({2074}, crm("BYDate2", "BYPeriod2"));
    auto zjf = [](int mode) {
        return [mode](AnalysisArgs& a) {
            return runEquipAnalysis(a, [&](std::shared_ptr<vdb::Recordset>& rs) {
                return AnlyEquipZJF(rs, a.grid, a.startDate, a.endDate, a.condition, mode, a.hideScrapped);
            });
        };
    };
    RegisterAnalysis({5026}, zjf(0));
    RegisterAnalysis({5035}, zjf(1));
    RegisterAnalysis({5074}, zjf(2));
    RegisterAnalysis({5029}, [](AnalysisArgs& a) {
        return runEquipAnalysis(a, [&](std::shared_ptr<vdb::Recordset>& rs) {
            // The call gets its own copy of the date, so whatever it does with the string, a.today
            // keeps its value.
            QString cutOff = a.today;
            return AnlyEquipWX(rs, a.grid, cutOff, a.tipDays);
        });
    });
    // The trailing underscore is needed because register is a reserved word in C++. The kind is
    // decoded as UTF-8, since its text is not Latin-1.
    auto register_ = [](const char* kind) {
        return [kind](AnalysisArgs& a) {
            return runEquipAnalysis(a, [&](std::shared_ptr<vdb::Recordset>& rs) {
                return AnlyEquipIO(rs, a.grid, a.startDate, a.endDate, QString::fromUtf8(kind), a.condition,
                                   a.subtotalValue, a.totalValue);
            });
        };
    };
    RegisterAnalysis({5117}, register_("固定资产"));
    RegisterAnalysis({6097}, register_("库存物资"));
    RegisterAnalysis({6122}, [](AnalysisArgs& a) {
        return runEquipAnalysis(a, [&](std::shared_ptr<vdb::Recordset>& rs) {
            return AnlySBTJ(rs, a.grid, a.startDate, a.endDate, a.condition);
        });
    });
}

} // namespace mdlRpt
