#pragma once
// Helpers the room billing services share among their files.
#include <QString>
#include <QVariantList>

class clsHotel;
namespace vdb {
class Vollex11Conn;
}

namespace mdlHotel {

// The connection given, else the open account set; raises 91 when there is none.
vdb::Vollex11Conn& HotelConnOrRaise(vdb::Vollex11Conn* conn);
// CalcHotel without its error block: raises, inside a nested level of its own.
void CalcHotelOrRaise(vdb::Vollex11Conn& c, const QString& billCode, clsHotel* bill);
// Runs one statement in a nested level of its own and ignores its failure, so that a statement allowed
// to fail never spoils the transaction around it. True when it ran.
bool TryStatement(vdb::Vollex11Conn& c, const QString& sql, const QVariantList& params);

} // namespace mdlHotel
