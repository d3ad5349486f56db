#include "validator.h"

#include "cp1252.h"

namespace platform {

QValidator::State Cp1252Validator::validate(QString& input, int&) const
{
    return cp1252::canEncode(input) ? Acceptable : Invalid;
}

} // namespace platform
