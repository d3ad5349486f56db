/*
 * Runs a handler's body and turns what it throws into a message box: the program's own errors show
 * their message unchanged, while other exceptions get a Norwegian text by kind.
 */
#include "platform/gui/guard.h"

#include "platform/core/error.h"
#include "platform/core/reasons.h"
#include "platform/gui/ui.h"

#include <exception>
#include <new>
#include <system_error>

namespace platform {

void Guarded(const std::function<void()>& body)
{
    // The first matching handler is taken: bad_alloc and system_error derive from std::exception,
    // so behind its handler they would not be reached and would lose their own texts.
    try {
        body();
    } catch (const Error& e) {
        ShowMessage(QStringLiteral("FEIL"), e.message());
    } catch (const std::bad_alloc&) {
        ShowMessage(QStringLiteral("FEIL"), QStringLiteral("Handlingen ble avbrutt: ikke nok minne"));
    } catch (const std::system_error& e) {
        ShowMessage(QStringLiteral("FEIL"),
                    QStringLiteral("Handlingen ble avbrutt: ") + SystemReason(e.code().value()));
    } catch (const std::exception& e) {
        // The library's own text is English: it follows the Norwegian one, for
        // whoever has to find the fault.
        ShowMessage(QStringLiteral("FEIL"),
                    QStringLiteral("Handlingen ble avbrutt av en uventet feil i programmet (%1)")
                        .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        ShowMessage(QStringLiteral("FEIL"), QStringLiteral("Ukjent feil"));
    }
}

} // namespace platform
