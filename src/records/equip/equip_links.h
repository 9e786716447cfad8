#pragma once
// Fills the record windows' links to the depreciation run and text, the asset split window and the
// equipment batch commands; called once at start-up (tests call it too).

namespace mdlDoc {

void InstallEquipDepreciationLinks();

} // namespace mdlDoc
