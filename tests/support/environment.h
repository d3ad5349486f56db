#pragma once
// Small scoped changes to the process for one test: an environment variable,
// and the registry backend.

#include "platform/core/registry.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace testsupport {

// Sets (or, with no value, unsets) one environment variable and puts the old
// state back when it goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QString> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// An in-memory registry in place of the system's, for as long as it lives.
class ScopedRegistry {
public:
    ScopedRegistry() : reg_(std::make_shared<platform::MemRegistry>()) { platform::SetLocalMachine(reg_); }
    ~ScopedRegistry() { platform::SetLocalMachine(nullptr); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
    platform::MemRegistry* operator->() { return reg_.get(); }
    platform::MemRegistry& operator*() { return *reg_; }

private:
    std::shared_ptr<platform::MemRegistry> reg_;
};

} // namespace testsupport
