#pragma once
// Who and where the program runs: the user name, the computer name and the IPv4 address of this
// computer or of a named host. None of these shows a message.
#include <QString>
#include <QStringList>

namespace mdlMachine {

// Kept for the callers that pair them with an address lookup; Qt's network layer needs no
// start-up here, so the start always succeeds and leaves message as it was.
bool WinsockStart(QString& message);
void WinsockStop();

// The login name: USERNAME, else USER, else the account of the process; empty when none is known.
QString GetWinUserName();
// The computer's host name.
QString GetPcName();
// The first IPv4 address of the host, dotted decimal; this computer when hostName is blank
// (surrounding blanks are ignored). Empty when the name does not resolve or has no IPv4 address.
QString GetLocalIP(const QString& hostName = QString());

// This computer's address from its interface addresses (as texts): the first IPv4 address that is
// not a loopback one, else the first loopback IPv4 address (a computer without a network, as the
// system's own host lookup answers then), else the empty text.
QString ChooseLocalIPv4(const QStringList& candidates);
// The first IPv4 address of a host lookup's answer (as texts), else the empty text.
QString FirstIPv4(const QStringList& addresses);

} // namespace mdlMachine
