#pragma once
// The lookup lists of the open account set (Pub_TypeList, entries in Pub_TypeDetail or in a table of
// the list's own): the session's registry of the lists offered as drop-downs, the grid text of a list
// and the list that serves a field.
#include "core/calc_parm.h"
#include "platform/db/sql_translate.h"
#include "ref_dicts.h"

#include <QString>

struct SessionRecord;

// Lower-cased list code -> key: the entries' data column ("ID" when the list names none); name: the
// list's own table ("" for Pub_TypeDetail); Func: the grid text, "null" until a grid first asks.
// Only drop-down lists are held, and of codes that differ only in letter case the one of smallest ID.
extern KeyedDict<clsCalcParm> gDicTypeList;
// The minor version the about box shows.
extern int gMinorVer;

// One entry of the rate-type list ("ratetype" fields).
struct RateTypeEntry {
    int ID = 0;
    QString name;
};
// Nothing fills it yet: a rate-type field offers no entries.
extern std::vector<RateTypeEntry> gDicRateType;

namespace mdlSystem {

// Reads the account set's version into the session record, builds the registry from its lists, then
// loads the units, currencies and system parameters (InitSysParms). Called each time an account set
// is opened. A failed step is logged and the next one runs.
void InitSysComboList(SessionRecord& session);

// Builds the registry from the account set of gSession when it was not built for that connection
// (the grids ask before any account set was opened in tests); ForgetTypeListRegistry empties it so
// that the next use reads it afresh.
void EnsureTypeListRegistry();
void ForgetTypeListRegistry();

using vdb::IsPlainName;

// The grid text of a list: "|" then "|" + name of each entry with a name ("||A|B"; "|" for none).
// The entries come from the table when one is given, else from the list of that code. dataField is
// accepted for the callers and changes nothing. "" when the entries cannot be read or the table is
// no plain name.
QString GetTypeDetailList(const QString& code, const QString& table, const QString& dataField = QString());

// The ID of the list serving the field (the field's list code: department fields "Department", the
// warehouse fields "CkSet" …, any other name itself). Without such a list the user is asked whether
// to make one: OK adds it with the smallest ID so far minus 1 and answers its ID, Cancel answers 0.
// A failed query or save raises.
int GetTypeListIDByField(const QString& fieldName);
// The list code of a field name, as GetTypeListIDByField looks it up.
QString TypeListCodeOfField(const QString& fieldName);

} // namespace mdlSystem
