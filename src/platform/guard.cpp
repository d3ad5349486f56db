/*
 * Runs a callable and turns whatever it throws into a message box titled FEIL, so that no
 * exception of the body reaches the caller.
 */
#include "guard.h"

#include "error.h"
#include "ui.h"

#include <exception>

namespace platform {

void Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Error& e) {
        ShowMessage(QStringLiteral("FEIL"), e.message());
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("FEIL"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("FEIL"), QStringLiteral("Ukjent feil"));
    }
}

} // namespace platform
