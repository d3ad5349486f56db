/*
 * Handles what must be settled before the application object exists, using only C library calls.
 * main first calls AnswerInfoOption, and a result of 0 or more ends the process with that status.
 * Otherwise DisplayAvailable decides whether start-up goes on or main returns 1. Neither function
 * changes the arguments, which main reads again afterwards.
 */
#include "app/usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

const char kHelp[] = "Bruk: oppsett [--debug] [-install] [-ip ADRESSE] [--user NAVN]\n"
                     "Bruker oppsett: innstillingene til forretningssystemet (TOVALDIR.INI).\n"
                     "\n"
                     "  --debug          diagnoselinjer i loggen (loggen skrives når LogToFile=1)\n"
                     "  -install         som --debug, og mappetreet under produsentmappen opprettes\n"
                     "  -ip ADRESSE      adressen loggen oppgir i stedet for maskinens (høyst 15 tegn)\n"
                     "  --user NAVN      brukernavnet i stedet for påloggingsbrukeren (høyst 63 tegn)\n"
                     "  -h, --help       viser denne hjelpen og avslutter\n"
                     "  -v, --version    viser versjonen og avslutter\n"
                     "\n"
                     "Valgene sammenlignes nøyaktig, også store og små bokstaver; andre argumenter\n"
                     "blir ikke brukt. Se også: man oppsett\n";

// OPPSETT_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
const char kVersion[] = "oppsett (Bruker oppsett) " OPPSETT_VERSION "\n";

int print(const char* text)
{
    // The flush makes a write error, such as a full disk, show up here; fputs alone may succeed by
    // just filling the buffer.
    const bool ok = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return ok ? 0 : 1;
}

} // namespace

int AnswerInfoOption(int argc, char* argv[])
{
    // The first match wins: "-v --help" prints the version.
    for (int i = 1; i < argc; ++i) {
        // The argument right after --user or -ip is that option's value,
        // whatever it spells: only one in an option's place asks for help.
        if (i > 1 && (std::strcmp(argv[i - 1], "--user") == 0 || std::strcmp(argv[i - 1], "-ip") == 0))
            continue;
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            return print(kHelp);
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0)
            return print(kVersion);
    }
    // Distinct from print's 0 and 1, so main can tell "carry on" from an exit status.
    return -1;
}

bool DisplayAvailable(int argc, char* argv[])
{
    // A variable that is set but empty counts as unset.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"))
        return true;
    if (const char* session = std::getenv("XDG_SESSION_TYPE"); session && std::strcmp(session, "wayland") == 0)
        return true;
    // A trailing "-platform" without a value does not count, matching the test main uses when
    // passing the pair to Qt.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc)
            return true;
    std::fputs("oppsett: ingen skjerm å vise vinduet på (DISPLAY og WAYLAND_DISPLAY er ikke satt); "
               "start programmet i en grafisk økt, eller uten skjerm under Xvfb: xvfb-run -a oppsett\n",
               stderr);
    return false;
}

} // namespace app
