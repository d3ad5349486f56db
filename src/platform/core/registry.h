#pragma once
// A read-only view of the registry hive HKEY_LOCAL_MACHINE, as the suite's
// Windows programs read it for machine identification.
//
// Key paths use backslashes ("System\CurrentControlSet\..."); key and value
// names match without regard to case. On this system there is no registry:
// the system backend answers the identification keys from the machine itself
// (host name, resolver domain, network interfaces) and has nothing else.
// Tests put an in-memory registry in its place.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// One value as read: a single string, a value of another type (a number, a
// list of strings, binary data), or no value of that name.
struct RegistryValue {
    enum class Type { Missing, String, Other };
    Type type = Type::Missing;
    QString text; // the string, for Type::String only
};

// Where the reader's answers come from.
class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;
    // True when the key exists and can be opened for reading.
    virtual bool KeyExists(const QString& key) const = 0;
    virtual RegistryValue Value(const QString& key, const QString& name) const = 0;
    // The names of the key's subkeys, in the order the registry enumerates them.
    virtual QStringList SubkeyNames(const QString& key) const = 0;
};

// An in-memory registry: subkeys enumerate in the order they were added.
class MemRegistry : public RegistryBackend {
public:
    // Adds the key together with any missing parent keys.
    void AddKey(const QString& key);
    void SetString(const QString& key, const QString& name, const QString& value);
    // A value that is not a single string, e.g. a list of strings.
    void SetOther(const QString& key, const QString& name);

    bool KeyExists(const QString& key) const override;
    RegistryValue Value(const QString& key, const QString& name) const override;
    QStringList SubkeyNames(const QString& key) const override;

private:
    struct Node {
        QString name;
        QList<std::pair<QString, RegistryValue>> values;
        QList<Node> children;
    };
    const Node* find(const QString& key) const;
    Node* make(const QString& key);
    void set(const QString& key, const QString& name, const RegistryValue& value);
    Node root_;
};

// The backend in use: the system's unless a test has put another in its place.
const RegistryBackend& LocalMachine();
// Replaces the backend; an empty pointer puts the system's back.
void SetLocalMachine(std::shared_ptr<const RegistryBackend> backend);

// One key of HKEY_LOCAL_MACHINE, opened for reading only.
class RegistryKey {
public:
    // False when the key is missing or cannot be opened.
    bool OpenKeyReadOnly(const QString& key);
    bool IsOpen() const { return open_; }
    RegistryValue Value(const QString& name) const;
    // The value as a single string; empty when missing or of another type.
    QString ReadString(const QString& name) const;
    QStringList SubkeyNames() const;

private:
    std::shared_ptr<const RegistryBackend> backend_;
    QString key_;
    bool open_ = false;
};

namespace registry {

// What the system backend answers, read afresh from the machine.
MemRegistry SystemSnapshot();
// The same, with the network interfaces' keys only when the question is about
// them: the key given is the interfaces' key or one below it. Listing the
// interfaces asks the kernel for every address; the other answers cost a
// system call and a small file.
MemRegistry SystemSnapshotFor(const QString& key);

// The resolver's own domain as the C library finds it: the last "domain" or
// "search" line of resolv.conf (for "search", its first name); without either,
// the host name's part after its first dot.
QString ResolverDomain(const QByteArray& resolvConf, const QString& hostName);

} // namespace registry

} // namespace platform
