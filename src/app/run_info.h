#pragma once
// The run-information file SysInfo.ini of the program folder: section SysInfo (contacts, run mode,
// language, first run) and section DBSet (the database connection), read into gSession and the
// start-up globals through gSysIni.

namespace mdlSystem {

// Creates gSysIni on SysInfo.ini (made empty, after a message, when missing) and reads section
// SysInfo. False when the program must end: after the first-run clean-up and its message, or after
// the component registration when the file could not be made or read.
bool InitIniInfo();

// The component registration of a first run: its message, the readme, the batch files, the count
// of runs in RegTimes; from the second run on, the hint for running it by hand and the end.
void RegisterComponents();

// Reads section DBSet through gSysIni. The stored password is the transformed text. Throws when
// gSysIni is not set.
void ReadDbConfig();

} // namespace mdlSystem
