#pragma once
// Long server work (dumps, restores) off the window's thread: the window goes on painting while a
// modal progress window shows what is being done and for how long.
#include <QString>
#include <functional>

namespace mdlLongWork {

// Runs work on a thread of its own and returns its result (the text of an exception it threw).
// The progress window ("dlgLongWork") appears when the work lasts longer than a moment; the user's
// input waits until the work ends. The work must touch no window and no connection of this thread.
QString Run(const QString& caption, const std::function<QString()>& work);

// Runs work on a thread of its own while this thread's event loop goes on without user input, and
// returns when it ends; an exception of the work is raised again here.
void RunBeside(const std::function<void()>& work);

} // namespace mdlLongWork
