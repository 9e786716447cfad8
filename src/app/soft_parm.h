#pragma once
// The module configuration of the running variant or module: its row of SoftParm.
#include <QString>

struct SoftParmRecord {
    QString TableGroup;
    QString StrIndex;
    QString RoleStrIndex;
    QString StrGridListIndex; // SoftIDs whose grid layouts belong to the module, as an SQL list
    QString RptStrIndex;
    QString DftDBMtlFile;
    QString TableColor;
    QString DftCfgFile;
    int ColorObjID = 0;
    QString DBIDIndex;
    QString CheckList;
};

extern SoftParmRecord gSoftParm;

namespace mdlSoftParm {

// Reads the row of gSoftID from gDbSys into gSoftParm; ends the program when there is none.
void InitSoftParm();

} // namespace mdlSoftParm
