#pragma once
// Where the kinds live: the kind table, its entry-form layout table and its print-template table.
// Order kinds kept tables of their own up to configuration version 13; record kinds, and order
// kinds from version 14 on, share DBTblList, DBTblField and DBTblDftRpt. Every reader and the
// designer take the tables from here, so what the designer writes is what the windows show.
#include <QString>

namespace mdlKind {

struct KindTables {
    QString list;   // one row per kind
    QString field;  // the entry-form layout rows (ObjID = the kind's ID)
    QString dftRpt; // the print templates offered for the kind
};

// The order kinds' tables at a configuration version (gSession.SysDBVer).
KindTables OrderKindTables(int sysDBVer);
// The same at the session's configuration version.
KindTables OrderKindTables();
// The record kinds' tables: the same at every version.
KindTables RecordKindTables();

// The smallest configuration version at which order kinds live in the record kinds' tables.
constexpr int kSharedKindTablesVersion = 14;

} // namespace mdlKind
