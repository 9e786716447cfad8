#pragma once
// The colour and size groups goods and order lines choose from, read into memory each time an
// account set opens: per group its members in order, and the groups as a grid combo list.
#include "core/calc_parm.h"
#include "data/ref_dicts.h"

#include <QString>

// A group's members keyed by member ID + "K" (key, Code and name of each member).
using ColorSizeMembers = KeyedDict<clsCalcParm>;
// Groups keyed by group ID + "K", in OrderNo order.
using ColorSizeGroups = KeyedDict<ColorSizeMembers>;

extern ColorSizeGroups gColorGroups;
extern ColorSizeGroups gSizeGroups;
// "#1;红|#2;蓝": the groups in OrderNo order; empty when there is none.
extern QString gColorGroupList;
extern QString gSizeGroupList;

namespace mdlJxc {

// kind "Color" or "Size" (any other kind loads nothing). Reads the groups of FZ_<kind>Group and
// their members (FZ_<kind>Rel joined to FZ_<kind>) of the session's account set. A failure is logged
// and ends the loading with what was read before it; a key met twice counts as a failure.
void InitColorSizeDic(const QString& kind, ColorSizeGroups& dict, QString& list);
// The members of one group, in OrderNo order.
void InitColorSizeDicChild(const QString& kind, long groupID, ColorSizeMembers& dict);
// Both kinds into the program-wide dictionaries (the main window, after an account set opened).
void InitColorSizeDicts();

} // namespace mdlJxc
