// The registry: in memory, and as it answers from the machine.

#include "platform/core/registry.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTest>

// Reads through RegistryKey from two backends: a MemRegistry the test fills, and the one that
// answers from the machine once SetLocalMachine has been given null. That choice is shared by the
// whole process, so a test that sets a backend puts null back when done, and the machine test sets
// null before it opens a key. ResolverDomain is first tested on fixed texts, then gives the
// expected value for the Domain read from the machine.
class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void memRegistry();
    void closedKeyReadsNothing();
    void resolverDomain_data();
    void resolverDomain();
    void systemRegistryAnswersFromTheMachine();
};

void TestRegistry::memRegistry()
{
    platform::MemRegistry reg;
    reg.AddKey(QStringLiteral("System\\A\\Zeta"));
    reg.SetString(QStringLiteral("system\\a\\Alpha"), QStringLiteral("Name"), QStringLiteral("first"));
    reg.SetOther(QStringLiteral("System\\A\\Alpha"), QStringLiteral("List"));
    // The same key and value as "first" above, spelt differently, so it overwrites: "name" reads
    // as "second" below.
    reg.SetString(QStringLiteral("SYSTEM\\A\\ALPHA"), QStringLiteral("NAME"), QStringLiteral("second"));
    reg.AddKey(QStringLiteral("System\\A\\Mid"));

    // Parents exist, names match without case, subkeys keep the order they came in.
    QVERIFY(reg.KeyExists(QStringLiteral("System")));
    QVERIFY(reg.KeyExists(QStringLiteral("system\\a")));
    QVERIFY(!reg.KeyExists(QStringLiteral("System\\B")));
    // Alpha came in second, through SetString. The later write to ALPHA neither adds an entry nor
    // changes how the name is spelt.
    QCOMPARE(reg.SubkeyNames(QStringLiteral("System\\A")),
             QStringList({QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Mid")}));
    // A key that does not exist gives an empty list, the same as a key without subkeys; KeyExists
    // tells the two apart.
    QCOMPARE(reg.SubkeyNames(QStringLiteral("System\\Nowhere")), QStringList());

    platform::SetLocalMachine(std::make_shared<platform::MemRegistry>(reg));
    platform::RegistryKey key;
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("System\\A\\alpha")));
    QCOMPARE(key.Value(QStringLiteral("name")).type, platform::RegistryValue::Type::String);
    QCOMPARE(key.ReadString(QStringLiteral("name")), QStringLiteral("second"));
    QCOMPARE(key.Value(QStringLiteral("List")).type, platform::RegistryValue::Type::Other);
    // ReadString gives an empty string for a value that is not text. To tell such a value from a
    // missing one, look at the type.
    QCOMPARE(key.ReadString(QStringLiteral("List")), QString());
    QCOMPARE(key.Value(QStringLiteral("None")).type, platform::RegistryValue::Type::Missing);
    QCOMPARE(key.SubkeyNames(), QStringList());
    // An opened key keeps the backend it was opened on.
    platform::SetLocalMachine(nullptr);
    QCOMPARE(key.ReadString(QStringLiteral("Name")), QStringLiteral("second"));
    // A new open goes to the backend set now, the machine's, which has no such key, although the
    // earlier open still reads from memory.
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("System\\A\\Alpha")));
}

void TestRegistry::closedKeyReadsNothing()
{
    auto reg = std::make_shared<platform::MemRegistry>();
    reg->SetString(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("x"));
    reg->AddKey(QStringLiteral("K\\Sub"));
    platform::SetLocalMachine(reg);
    platform::RegistryKey key;
    QVERIFY(!key.IsOpen());
    QCOMPARE(key.Value(QStringLiteral("v")).type, platform::RegistryValue::Type::Missing);
    // K has no subkey Other, so the open fails and the key stays closed: v, which K does hold,
    // reads as empty.
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("K\\Other")));
    QCOMPARE(key.ReadString(QStringLiteral("v")), QString());
    QCOMPARE(key.SubkeyNames(), QStringList());
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("K")));
    QCOMPARE(key.SubkeyNames(), QStringList{QStringLiteral("Sub")});
    platform::SetLocalMachine(nullptr);
}

// clang-format off
void TestRegistry::resolverDomain_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("domain");
    QTest::newRow("domain line") << QByteArray("nameserver 10.0.0.1\ndomain firma.no\n") << "pc1" << "firma.no";
    QTest::newRow("search gives its first name")
        << QByteArray("search kontor.firma.no firma.no\nnameserver ::1\n") << "pc1" << "kontor.firma.no";
    // The later line replaces the earlier one whichever keyword it has. Here b.no, the first name
    // of the search line, also goes before x.no from the host name.
    QTest::newRow("the last of domain and search wins")
        << QByteArray("domain a.no\nsearch b.no c.no\n") << "pc1.x.no" << "b.no";
    // The name ends before the blanks and the carriage return, so a file with Windows line ends
    // gives the same domain.
    QTest::newRow("tabs and blanks") << QByteArray("domain\t  lan.local  \r\n") << "pc1" << "lan.local";
    QTest::newRow("comments are not read") << QByteArray("# domain no.no\n; search nei.no\n") << "pc1.hjemme.no"
                                            << "hjemme.no";
    // The empty keyword leaves the choice to the host name, and pc1 has no dot, so the result is
    // empty.
    QTest::newRow("keyword without a name is not read") << QByteArray("domain\n") << "pc1" << "";
    QTest::newRow("host name after its first dot") << QByteArray() << "pc1.avd.firma.no" << "avd.firma.no";
    QTest::newRow("nothing known") << QByteArray("nameserver 1.1.1.1\n") << "pc1" << "";
}
// clang-format on

void TestRegistry::resolverDomain()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, host);
    QFETCH(QString, domain);
    QCOMPARE(platform::registry::ResolverDomain(conf, host), domain);
}

// The system backend on this machine, against what Qt finds by its own means.
void TestRegistry::systemRegistryAnswersFromTheMachine()
{
    platform::SetLocalMachine(nullptr);
    const QString parameters = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    platform::RegistryKey key;
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName")));
    const QString host = QSysInfo::machineHostName();
    // The computer name stops at the first dot: a host called pc1.avd.firma.no must read as pc1.
    QCOMPARE(key.ReadString(QStringLiteral("ComputerName")), host.section(u'.', 0, 0));

    QVERIFY(key.OpenKeyReadOnly(parameters));
    QFile conf(QStringLiteral("/etc/resolv.conf"));
    // A file that is missing or cannot be read counts as empty text, so the expected domain then
    // comes from the host name alone.
    const QByteArray confText = conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    QCOMPARE(key.ReadString(QStringLiteral("Domain")), platform::registry::ResolverDomain(confText, host));

    QStringList expected;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if ((i.flags() & QNetworkInterface::IsUp) && !(i.flags() & QNetworkInterface::IsLoopBack))
            expected.append(i.name());
    }
    QVERIFY(key.OpenKeyReadOnly(parameters + QStringLiteral("\\Interfaces")));
    // Kept in the backend's own order, since the second spelling below must give the same order.
    // Only the copy is sorted, because Qt may list the interfaces in another one.
    QStringList names = key.SubkeyNames();
    QStringList sortedNames = names;
    sortedNames.sort();
    expected.sort();
    QCOMPARE(sortedNames, expected);
    // However the key is spelt.
    platform::RegistryKey spelt;
    // Lower case, a doubled separator and one at the end must all lead to the same key.
    QVERIFY(spelt.OpenKeyReadOnly(parameters.toLower() + QStringLiteral("\\\\INTERFACES\\")));
    QCOMPARE(spelt.SubkeyNames(), names);
    for (const QString& name : names) {
        QStringList v4;
        for (const QNetworkAddressEntry& e : QNetworkInterface::interfaceFromName(name).addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                v4.append(e.ip().toString());
        }
        platform::RegistryKey one;
        QVERIFY(one.OpenKeyReadOnly(parameters + QStringLiteral("\\Interfaces\\") + name));
        const platform::RegistryValue ip = one.Value(QStringLiteral("IPAddress"));
        // An interface that is up without an IPv4 address, for example with IPv6 only, has its key
        // but no IPAddress value.
        if (v4.isEmpty()) {
            QCOMPARE(ip.type, platform::RegistryValue::Type::Missing);
        } else {
            QCOMPARE(ip.type, platform::RegistryValue::Type::String);
            // An interface can carry several IPv4 addresses while the value holds one text, so
            // whichever of them it gives will pass.
            QVERIFY2(v4.contains(ip.text), qPrintable(name + u' ' + ip.text));
        }
    }
    // Neither a spool folder nor a logon key.
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("Network\\Logon")));
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("System\\CurrentControlSet\\Control\\Print\\Printers")));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
