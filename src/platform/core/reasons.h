#pragma once
// Reasons in Norwegian. The system and Qt give their reasons in English;
// whatever the program shows or logs as the reason of a failure comes
// from these tables, inside the program's own message texts.

#include <QString>

class QFileDevice;

namespace platform {

// A result code of the program's own, beside the system's error numbers: the
// path holds something other than a regular file (a FIFO, a device, a socket),
// which the program does not open as a file.
constexpr int kNotARegularFile = 1000;
// The path is a symbolic link where the program writes only to the file itself.
constexpr int kSymbolicLink = 1001;
// The file has more than one name (a hard link), where the program writes only
// to a file that is nobody else's under another name.
constexpr int kSeveralNames = 1002;

// The reason for a system error number (errno): "det er ikke mer plass på
// disken" for ENOSPC and so on; an unknown number gives "systemfeil nr. N".
QString SystemReason(int errorNumber);

// The reason a file operation failed. `errorNumber` is the errno saved right
// after the failing call (0 when not known): it wins, since it tells most. Else
// the kind of Qt's error gives a general reason.
QString FileReason(const QFileDevice& file, int errorNumber = 0);

} // namespace platform
