#pragma once
// Opening a SQLite file reads and parses its whole schema (an account set holds some 800 tables,
// views and indexes). The files start-up opens first, the configuration and the single-user
// account set of the data folder, are opened on a worker while the splash shows; start-up takes
// each when it comes to open it, or opens it itself as before (and reports what fails as before).
#include <QString>
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// Starts the worker for the program folder appPath; it reads SysInfo.ini on its own.
void StartEarlyOpen(const QString& appPath);
// Waits for the worker (nothing without one). Called before start-up's first database work: the
// engine takes its process-wide settings from the first connection opened.
void FinishEarlyOpen();
// The connection opened ahead for this file, handed out once; null when none was (the caller opens
// the file itself).
std::shared_ptr<vdb::Vollex11Conn> TakeEarlyOpened(const QString& file);
// Closes what was not taken.
void DropEarlyOpened();

} // namespace mdlSystem
