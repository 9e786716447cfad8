#pragma once
// The data side of the list window's asset scrap ("资产清理") and of a picked project: the copy of
// an equipment row filed in Equip_BF, and the equipment issued to a project.
#include <QList>
#include <QString>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

// Files the equipment row as it is now in Equip_BF under its ID, replacing an earlier copy, in one
// transaction; the columns both tables have are copied by the class of their type (an empty text
// as "", an empty number and a text that is no date as Null, an empty yes/no as False). Call it
// once the scrap edit was saved. False (told to the user, logged under "ProcEquipScrap", the earlier copy kept) when the
// equipment row is gone or a write failed.
bool FileEquipScrapCopy(vdb::Vollex11Conn& conn, long equipID);

// The IDs of the equipment issued out to the project (v_Equip_IODOut), the name bound.
QList<long> GetProjIODOutIDs(vdb::Vollex11Conn& conn, const QString& projName);

// "ID In (1,2)" for the IDs, or a condition that lists nothing when there are none.
QString IDInCondition(const QList<long>& ids);

} // namespace mdlDoc
