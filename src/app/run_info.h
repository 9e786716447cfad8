#pragma once
// The run-information file SysInfo.ini of the program folder: section SysInfo (contacts, run mode,
// language, first run) and section DBSet (the database connection), read into gSession and the
// start-up globals through gSysIni.

namespace mdlSystem {

// Creates gSysIni on SysInfo.ini (made empty, after a message, when missing) and reads section
// SysInfo. False when the program must end: after the first-run clean-up and its message, or when
// the file could not be made or read (logged).
bool InitIniInfo();

// Reads section DBSet through gSysIni. The stored password is the transformed text. Throws when
// gSysIni is not set.
void ReadDbConfig();

} // namespace mdlSystem
