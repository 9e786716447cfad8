/*
 * Checks the helpers that tell who and where this computer is: its IPv4 address, user name,
 * computer name and socket start. The address tests run from the pure choice functions, fed with
 * fixed lists, to GetLocalIP on the real interfaces, whose result must match the same choice made
 * over Qt's list. The user name tests change the process environment, so they go through EnvGuard,
 * which puts the old values back when a scope ends.
 */
#include "core/machine_identity.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QtGlobal>
#include <optional>

using namespace mdlMachine;

namespace {

QStringList Addresses(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromLatin1(t));
    return list;
}

// Sets or removes an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<QByteArray> value) : m_name(name) {
        // Tells an unset variable from one set to an empty value, so the destructor can restore
        // either state.
        if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

TEST(MachineIdentity, ChoosesTheLocalAddressFromInterfaceAddresses) {
    struct Case {
        const char* name;
        QStringList candidates;
        QString expected;
    } cases[] = {
        {"none", {}, QString()},
        {"only loopback", Addresses({"127.0.0.1", "::1"}), "127.0.0.1"},
        {"loopback first, then a network address", Addresses({"127.0.0.1", "192.168.1.20"}), "192.168.1.20"},
        {"first of several network addresses", Addresses({"10.0.0.5", "192.168.1.20"}), "10.0.0.5"},
        {"IPv6 before IPv4 is passed over", Addresses({"fe80::1", "2001:db8::2", "172.16.0.9"}),
         "172.16.0.9"},
        {"only IPv6", Addresses({"::1", "fe80::1"}), QString()},
        {"other loopback address", Addresses({"127.0.1.1"}), "127.0.1.1"},
        {"high bytes print unsigned", Addresses({"255.254.200.129"}), "255.254.200.129"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseLocalIPv4(c.candidates), c.expected);
    }
}

TEST(MachineIdentity, FirstIPv4OfALookupKeepsItsOrder) {
    EXPECT_EQ(FirstIPv4(Addresses({"::1", "127.0.0.1", "10.1.2.3"})), "127.0.0.1");
    EXPECT_EQ(FirstIPv4(Addresses({"2001:db8::2"})), QString());
    EXPECT_EQ(FirstIPv4({}), QString());
}

TEST(MachineIdentity, LocalAddressOfThisComputerIsDottedIPv4) {
    const QString ip = GetLocalIP(QString());
    // The same as Qt's own reading of the interfaces.
    QStringList qtAddresses;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        qtAddresses << a.toString();
    EXPECT_EQ(ip, ChooseLocalIPv4(qtAddresses));
    // A computer without an IPv4 address gives an empty string, which is a valid result here.
    if (!ip.isEmpty()) {
        EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol);
    }
    EXPECT_EQ(GetLocalIP(QStringLiteral("   ")), ip); // blanks name this computer too
}

TEST(MachineIdentity, NamedHostIsTrimmedAndUnknownHostIsEmpty) {
    EXPECT_EQ(GetLocalIP(QStringLiteral("  127.0.0.1  ")), "127.0.0.1");
    EXPECT_EQ(GetLocalIP(QStringLiteral("no-such-host.invalid")), QString());
}

TEST(MachineIdentity, UserNameFromTheEnvironmentThenTheAccount) {
    {
        // Both variables are set to different values, so the result shows that USERNAME goes
        // before USER.
        EnvGuard a("USERNAME", QByteArray("张三"));
        EnvGuard b("USER", QByteArray("other"));
        EXPECT_EQ(GetWinUserName(), QStringLiteral("张三"));
    }
    {
        EnvGuard a("USERNAME", std::nullopt);
        EnvGuard b("USER", QByteArray("li4"));
        EXPECT_EQ(GetWinUserName(), QStringLiteral("li4"));
    }
    {
        EnvGuard a("USERNAME", std::nullopt);
        EnvGuard b("USER", std::nullopt);
        EXPECT_FALSE(GetWinUserName().isEmpty()); // the process's account
    }
}

TEST(MachineIdentity, ComputerNameAndSocketStart) {
    EXPECT_FALSE(GetPcName().isEmpty());
    // Filled beforehand so that a successful start which touched the message would show.
    QString message = QStringLiteral("unchanged");
    EXPECT_TRUE(WinsockStart(message));
    EXPECT_EQ(message, QStringLiteral("unchanged"));
}
