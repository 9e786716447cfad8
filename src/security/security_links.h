#pragma once
// What the users-and-rights windows ask of the layers above them. The program fills these links at
// start-up (program_links.cpp); tests fill them through the same struct (mdlLinks::KeepLinks).
#include <functional>

class QWidget;

struct SecurityLinks {
    // The user records (record kind 534) in the shared record list window, with the navigation pane
    // and without property panes, modal over owner (record windows). Empty: not available yet.
    std::function<void(QWidget* owner)> showUserRecords;
    // Started when the login shows: prepares, in the turns where the user types, what the first
    // window after the login would otherwise make for the first time. Empty: nothing.
    std::function<void()> prepareWhileLoginWaits;
};

namespace mdlLinks {

SecurityLinks& Security();

} // namespace mdlLinks
