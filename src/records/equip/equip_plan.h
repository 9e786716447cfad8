#pragma once
// Executing an equipment plan in one step: an inspection plan (kind 6045, Equip_DJJH) or a
// maintenance plan (kind 6042, Equip_BYJH) becomes an execution record with one line per plan item,
// and the plan's dates move on.
namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

// Executes the plan `planID` of that kind at the current time: the record is dated now, the plan's
// DateL becomes now and, for a fixed-time plan (JHType 0), DateN now plus its period. Record, lines
// and plan update land in one transaction. True (after "执行成功!") when all of it was written; any
// other kind writes nothing and says nothing; a missing plan or a failed write is logged, told to
// the user and leaves everything as it was.
bool ExecEquipPlan(vdb::Vollex11Conn& conn, long kind, long planID);

} // namespace mdlDoc
