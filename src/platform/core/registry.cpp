/*
 * Serves registry-style lookups on a system without a registry by building a small in-memory key
 * tree from live machine data and asking that tree. A RegistryKey takes the backend in use, tests
 * once whether its key exists, and passes later reads to that same backend. The system backend
 * keeps no state: each question builds a new MemRegistry through SystemSnapshotFor, queries it and
 * drops it. The backend in use is the one piece of shared mutable state, reached through current()
 * and replaced by SetLocalMachine.
 */
#include "platform/core/registry.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>

namespace platform {

namespace {

// Empty parts are dropped, so leading, trailing and doubled backslashes make no difference, and an
// empty key has no parts at all.
QStringList partsOf(const QString& key) { return key.split(u'\\', Qt::SkipEmptyParts); }

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QString kComputerName = QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName");
const QString kTcpip = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
// Built from kTcpip, so it must stay defined after it: globals in one source file are initialised
// in the order they are written.
const QString kInterfaces = kTcpip + QStringLiteral("\\Interfaces");

QString hostName()
{
    // One byte more than the call is told about, and zeroed: a name that fills the buffer still
    // ends in a null.
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buf);
}

QByteArray readResolvConf()
{
    QFile f(QStringLiteral("/etc/resolv.conf"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB. A file that cannot be opened gives empty content, and ResolverDomain
    // then falls back to the host name.
    return f.read(1 << 20);
}

// The interfaces that are up and not loopback, in the order the system lists
// them, each with its first IPv4 address (empty when it has none).
QList<std::pair<QString, QString>> upInterfaces()
{
    QList<std::pair<QString, QString>> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        qsizetype at = -1;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i].first == name)
                at = i;
        }
        if (at < 0) {
            out.append({name, QString()});
            at = out.size() - 1;
        }
        // ifa_addr may be null for an interface without an address; such an interface stays in the
        // list with empty text.
        if (out[at].second.isEmpty() && a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                out[at].second = QString::fromLatin1(text);
        }
    }
    ::freeifaddrs(list);
    return out;
}

// The system backend: each question is answered from the machine as it is now.
class SystemRegistry : public RegistryBackend {
public:
    // Two calls in a row may see different machine states, since nothing is cached between them.
    bool KeyExists(const QString& key) const override { return registry::SystemSnapshotFor(key).KeyExists(key); }
    RegistryValue Value(const QString& key, const QString& name) const override
    {
        return registry::SystemSnapshotFor(key).Value(key, name);
    }
    QStringList SubkeyNames(const QString& key) const override
    {
        return registry::SystemSnapshotFor(key).SubkeyNames(key);
    }
};

// Whether the key is `under` or a key below it.
bool isAtOrBelow(const QString& key, const QString& under)
{
    // Compared part by part, not as a text prefix, so "...\Interfaces2" does not count as below
    // "...\Interfaces".
    const QStringList parts = partsOf(key);
    const QStringList base = partsOf(under);
    if (parts.size() < base.size())
        return false;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (!sameName(parts[i], base[i]))
            return false;
    }
    return true;
}

std::shared_ptr<const RegistryBackend>& current()
{
    // Made on first use; handing out a reference to the pointer itself is what lets
    // SetLocalMachine replace it.
    static std::shared_ptr<const RegistryBackend> backend = std::make_shared<SystemRegistry>();
    return backend;
}

} // namespace

// ---- MemRegistry ----

const MemRegistry::Node* MemRegistry::find(const QString& key) const
{
    // An empty key skips the loop and yields the root, so it exists even in a registry with
    // nothing added.
    const Node* node = &root_;
    for (const QString& part : partsOf(key)) {
        const Node* next = nullptr;
        for (const Node& child : node->children) {
            if (sameName(child.name, part)) {
                next = &child;
                break;
            }
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// Walks like find, but adds each missing part on the way. The returned pointer holds only until
// the tree changes again, as an append may move the nodes of a list.
MemRegistry::Node* MemRegistry::make(const QString& key)
{
    Node* node = &root_;
    for (const QString& part : partsOf(key)) {
        Node* next = nullptr;
        for (Node& child : node->children) {
            if (sameName(child.name, part)) {
                next = &child;
                break;
            }
        }
        if (!next) {
            node->children.append(Node{part, {}, {}});
            // Taken after the append, since growing the list may move its elements.
            next = &node->children.last();
        }
        node = next;
    }
    return node;
}

void MemRegistry::AddKey(const QString& key) { make(key); }

void MemRegistry::set(const QString& key, const QString& name, const RegistryValue& value)
{
    Node* node = make(key);
    // An existing value is overwritten in place, keeping its position and the spelling of its name
    // from when it was first set.
    for (auto& [n, v] : node->values) {
        if (sameName(n, name)) {
            v = value;
            return;
        }
    }
    node->values.append({name, value});
}

void MemRegistry::SetString(const QString& key, const QString& name, const QString& value)
{
    set(key, name, RegistryValue{RegistryValue::Type::String, value});
}

void MemRegistry::SetOther(const QString& key, const QString& name)
{
    set(key, name, RegistryValue{RegistryValue::Type::Other, QString()});
}

bool MemRegistry::KeyExists(const QString& key) const { return find(key) != nullptr; }

RegistryValue MemRegistry::Value(const QString& key, const QString& name) const
{
    if (const Node* node = find(key)) {
        for (const auto& [n, v] : node->values) {
            if (sameName(n, name))
                return v;
        }
    }
    // A missing key and a missing value look the same here: Type::Missing.
    return {};
}

QStringList MemRegistry::SubkeyNames(const QString& key) const
{
    QStringList names;
    if (const Node* node = find(key)) {
        for (const Node& child : node->children)
            names.append(child.name);
    }
    return names;
}

// ---- The backend in use ----

const RegistryBackend& LocalMachine() { return *current(); }

void SetLocalMachine(std::shared_ptr<const RegistryBackend> backend)
{
    // Keys opened earlier hold their own share of the old backend and go on reading from it.
    current() = backend ? std::move(backend) : std::make_shared<SystemRegistry>();
}

// ---- RegistryKey ----

bool RegistryKey::OpenKeyReadOnly(const QString& key)
{
    backend_ = current();
    key_ = key;
    // Settled once, at opening. With the system backend an interface may vanish later; the key
    // then still counts as open, but its values come back as Missing.
    open_ = backend_->KeyExists(key);
    return open_;
}

RegistryValue RegistryKey::Value(const QString& name) const
{
    // Before the first opening backend_ is null, so open_ must be tested first.
    return open_ ? backend_->Value(key_, name) : RegistryValue{};
}

QString RegistryKey::ReadString(const QString& name) const
{
    const RegistryValue v = Value(name);
    return v.type == RegistryValue::Type::String ? v.text : QString();
}

QStringList RegistryKey::SubkeyNames() const { return open_ ? backend_->SubkeyNames(key_) : QStringList(); }

// ---- The system's answers ----

namespace registry {

QString ResolverDomain(const QByteArray& resolvConf, const QString& hostName)
{
    QString domain;
    bool found = false;
    // Runs through to the end so that a later line overrides an earlier one: "domain a.example"
    // followed by "search b.example c.example" gives "b.example".
    for (const QByteArray& raw : resolvConf.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        // simplified() turns tabs and runs of blanks into single spaces and trims the ends, so
        // splitting on a space is enough.
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        // A keyword with no name after it leaves the earlier result standing.
        if (words.size() < 2)
            continue;
        if (words[0] == QLatin1String("domain") || words[0] == QLatin1String("search")) {
            domain = words[1];
            found = true;
        }
    }
    if (found)
        return domain;
    // "pc7.office.example" gives "office.example"; a name without a dot gives an empty domain.
    const qsizetype dot = hostName.indexOf(u'.');
    return dot < 0 ? QString() : hostName.mid(dot + 1);
}

MemRegistry SystemSnapshot() { return SystemSnapshotFor(kInterfaces); }

MemRegistry SystemSnapshotFor(const QString& key)
{
    MemRegistry reg;
    const QString host = hostName();
    // Only the part before the first dot: "pc7.office.example" gives "pc7". If the host name
    // cannot be read, the value still exists, as an empty string.
    reg.SetString(kComputerName, QStringLiteral("ComputerName"), host.section(u'.', 0, 0));
    reg.SetString(kTcpip, QStringLiteral("Domain"), registry::ResolverDomain(readResolvConf(), host));
    // Added before the early return, so that listing the subkeys of the Parameters key shows
    // Interfaces whichever key was asked about.
    reg.AddKey(kInterfaces);
    if (!isAtOrBelow(key, kInterfaces))
        return reg;
    for (const auto& [name, address] : upInterfaces()) {
        const QString key = kInterfaces + u'\\' + name;
        // The key is added even without an address, so the interface is still enumerated; its
        // IPAddress is then Missing, not an empty string.
        reg.AddKey(key);
        if (!address.isEmpty())
            reg.SetString(key, QStringLiteral("IPAddress"), address);
    }
    return reg;
}

} // namespace registry

} // namespace platform
