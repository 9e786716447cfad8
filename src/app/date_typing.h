#pragma once
// Typing a whole date into a date box: the box moves on to the next part by itself once a part is
// full ("2026" of "yyyy"), and would then take the separator typed after it as a move to the part
// after that, so "2026-12-26" ended as 2026-12-12.
class QDateTimeEdit;
class QKeyEvent;

namespace mdlControl {

// True when the key is a separator typed at the start of a part the box already moved on to: the
// caller drops the key.
bool IsSeparatorAlreadyPassed(const QDateTimeEdit& edit, const QKeyEvent& key);

} // namespace mdlControl
