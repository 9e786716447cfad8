#pragma once
// A server database replaced by another made beside it: the names the two take on the way, and the
// repair of a switch that an older, two-step program left half done.
#include <QString>

namespace vdb {

class Vollex11Conn;

// The database a replacement is made in before it takes live's place: "<live>_rs_<8 hex>".
QString StagedDatabaseName(const QString& live);
// The name the replaced database takes: "<live>_old_<8 hex>".
QString RetiredDatabaseName(const QString& live);

// live missing while a database retired from it is there: a switch was cut after the live one was
// renamed away and before its replacement took the name. Puts the newest retired one back under
// live, so the account set opens as it was before the switch. server: a connection to the same
// server (any database). True when it put one back; false with LastError empty when there was
// nothing to do.
bool RepairCutSwitch(Vollex11Conn& server, const QString& live);

} // namespace vdb
