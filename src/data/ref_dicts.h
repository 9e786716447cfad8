#pragma once
// The reference tables the program consults again and again, read once into memory: units and
// currencies with their factors, member discount types and member grades; the current currency;
// and the small look-ups around them (an ID by code, a row's record kind, a member's grade).
#include "core/calc_parm.h"
#include "platform/db/recordset.h"

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

// Text keys compared exactly, each at most once, kept in the order of adding.
template <class T> class KeyedDict {
public:
    int Count() const { return int(m_items.size()); }
    bool Exists(const QString& key) const { return m_index.contains(key); }
    // Null when the key is not present.
    const T* Find(const QString& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_items[size_t(*it)].second;
    }
    T* Find(const QString& key) {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_items[size_t(*it)].second;
    }
    // False (nothing changes) when the key is present already.
    bool Add(const QString& key, T value) {
        if (m_index.contains(key)) return false;
        m_index.insert(key, int(m_items.size()));
        m_items.emplace_back(key, std::move(value));
        return true;
    }
    void Clear() {
        m_items.clear();
        m_index.clear();
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::pair<QString, T>> m_items;
    QHash<QString, int> m_index;
};

// A unit or a currency and its factor to the base it converts to.
struct clsUnit {
    int ID = 0;
    QString BaseUnit;
    double dXS = 0;
    QString name;
    int IsStandard = 0;
};

// Units (Sys_UnitTran) and currencies (Sys_MoneyTran), keyed by name + "K".
extern KeyedDict<clsUnit> gDicUnit;
extern KeyedDict<clsUnit> gDicMoney;
// Member discount types (Mem_YHType: Value the rate, Code the kind) and grades (Mem_Grade, highest
// threshold first: Value the threshold, Code the rate), keyed by ID + "K".
extern KeyedDict<clsCalcParm> gDicYHType;
extern KeyedDict<clsCalcParm> gDicMemGrade;
// The currency a new material line gets: the currency table's base currency after loading.
extern QString gCurMoney;

namespace mdlSystem {

// Loads the units and currencies, then the system parameters, and sets gCurMoney ("人民币" when the
// currency table names no base). A failing step is logged and the next one runs: a repeated name
// keeps its first row; a factor that is empty or no number counts as 1 (never 0) and is logged.
void InitSysParms();
// Load the discount types and the grades; the first failure (a failed query, a row without a name,
// a repeated ID) is logged and ends the loading with the entries read so far.
void InitYHType();
void InitMemGrade();

// Gives the member the highest grade whose threshold lies below the amount (loading the grades when
// none are held). False without such a grade (nothing written); otherwise the update's success.
bool UpdateMemGrade(int memberId, double amount);

// The member line of a member order (kinds 46 and 47), which also takes the member's grade into the
// order's grade; "" for any other kind, the grade unchanged. member: positioned on the member's row.
QString GetMemberInfoText(int orderType, const QString& customer, QString& orderMemGrade,
                          vdb::Recordset& member);

// The ID of the table's row with that code (bound); 0 when there is none or it cannot be read.
int GetIDByCode(const QString& code, const QString& table);
// The record kind (GridType) of the table's row; 0 when there is no row. A failure is shown.
int GetGridTypeByID(const QString& table, int id);

} // namespace mdlSystem
