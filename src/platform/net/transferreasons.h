#pragma once
// The reasons of failed transfers in Norwegian, from libcurl's result codes
// (the file and system reasons are in platform/core/reasons.h).

#include <QString>

namespace platform {

// The reason a transfer failed, from libcurl's result code. `responseCode` is
// the server's last reply code (0 when none), which tells some results apart
// (a 421 "too many users" shows as a time-out, a 530 as a failed login).
QString TransferReason(int curlCode, long responseCode = 0);

} // namespace platform
