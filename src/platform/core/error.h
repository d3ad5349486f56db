#pragma once
// The one error type the program raises. Its text is shown to the user as it
// stands (by the event guard or a caller), so it is written in Norwegian.

#include <QString>
#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace platform
