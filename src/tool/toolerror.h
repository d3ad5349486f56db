#pragma once
// How oppsett-ini ends: its exit codes, and the failure that carries one with
// the message for the user (in Norwegian).

#include <QString>

namespace oppsettini {

enum Exit : int {
    kDone = 0,
    kNotFound = 1, // also: a dry run would change something
    kUsage = 2,
    kRefused = 3, // a value or name the settings file cannot hold
    kFileError = 4,
    kLockBusy = 5,
};

struct Failure {
    int code;
    QString message;
};

} // namespace oppsettini
