/*
 * Turns error codes into short Norwegian reasons. FileReason hands a known error number to
 * SystemReason and looks at Qt's own error kind only when the number is 0. Both give a fixed text
 * for each code and keep no state, and neither ever returns an empty string.
 */
#include "platform/core/reasons.h"

#include <QFileDevice>

#include <cerrno>

namespace platform {

// The texts have no capital or full stop, because callers put them inside a longer message, as
// RecoverInterruptedSave does after a colon.
QString SystemReason(int errorNumber)
{
    switch (errorNumber) {
    // Zero does not mean success here: the caller knows that something failed, but has no code for
    // it.
    case 0:
        return QStringLiteral("ukjent feil");
    case ENOSPC:
        return QStringLiteral("det er ikke mer plass på disken");
#ifdef EDQUOT
    // Guarded so that the switch still compiles where the system headers do not define this code.
    case EDQUOT:
        return QStringLiteral("diskkvoten er brukt opp");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("ingen tilgang");
    case EROFS:
        return QStringLiteral("filsystemet er skrivebeskyttet");
    case ENOENT:
        return QStringLiteral("filen eller mappen finnes ikke");
    case ENOTDIR:
        return QStringLiteral("en del av stien er ikke en mappe");
    case EISDIR:
        return QStringLiteral("er en mappe");
    case EEXIST:
        return QStringLiteral("finnes fra før");
    case ENOTEMPTY:
        return QStringLiteral("mappen er ikke tom");
    case EBUSY:
        return QStringLiteral("er opptatt");
    case ETXTBSY:
        return QStringLiteral("filen er i bruk");
    case EFBIG:
        return QStringLiteral("filen er for stor");
    case ENAMETOOLONG:
        return QStringLiteral("navnet er for langt");
    // This is the system's own refusal of a path with too many links. A link refused by the
    // program itself comes as kSymbolicLink, into which openRegular turns ELOOP when it accepts
    // only the file itself.
    case ELOOP:
        return QStringLiteral("for mange symbolske lenker (en løkke)");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("for mange åpne filer");
    case ENOMEM:
        return QStringLiteral("ikke nok minne");
    case EIO:
        return QStringLiteral("lese- eller skrivefeil på disken");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("enheten finnes ikke");
    case EXDEV:
        return QStringLiteral("kan ikke flyttes til et annet filsystem");
    case EINVAL:
        return QStringLiteral("ugyldig verdi");
    case EAGAIN:
        return QStringLiteral("ikke tilgjengelig nå, prøv igjen");
    case EINTR:
        return QStringLiteral("avbrutt");
    case ETIMEDOUT:
        return QStringLiteral("tidsavbrudd");
    case ECONNREFUSED:
        return QStringLiteral("tilkoblingen ble avvist");
    case ESTALE:
        return QStringLiteral("nettverksfilen er ikke lenger gyldig");
    // The program's own codes start at 1000, above the errno values Linux gives, so they can share
    // this switch and travel through the same int results.
    case kNotARegularFile:
        return QStringLiteral("det er ikke en vanlig fil");
    case kSymbolicLink:
        return QStringLiteral("det er en symbolsk lenke");
    case kSeveralNames:
        return QStringLiteral("filen har flere navn (en hard lenke)");
    // The number is kept in the text so that the cause can still be looked up: EPIPE, which has no
    // case above, gives "systemfeil nr. 32" on Linux.
    default:
        return QStringLiteral("systemfeil nr. %1").arg(errorNumber);
    }
}

QString FileReason(const QFileDevice& file, int errorNumber)
{
    // The program's own codes pass through here as well, since they are not 0 either.
    if (errorNumber != 0)
        return SystemReason(errorNumber);
    switch (file.error()) {
    // Neither the caller nor Qt knows a cause, so the text is the same as SystemReason gives for
    // 0.
    case QFileDevice::NoError:
        return QStringLiteral("ukjent feil");
    case QFileDevice::ReadError:
        return QStringLiteral("kan ikke lese filen");
    case QFileDevice::WriteError:
        return QStringLiteral("kan ikke skrive til filen");
    case QFileDevice::FatalError:
        return QStringLiteral("alvorlig feil");
    case QFileDevice::ResourceError:
        return QStringLiteral("ikke nok plass eller minne");
    case QFileDevice::OpenError:
        return QStringLiteral("kan ikke åpne filen");
    case QFileDevice::AbortError:
        return QStringLiteral("avbrutt");
    case QFileDevice::TimeOutError:
        return QStringLiteral("tidsavbrudd");
    case QFileDevice::RemoveError:
        return QStringLiteral("kan ikke slette filen");
    case QFileDevice::RenameError:
        return QStringLiteral("kan ikke gi filen nytt navn");
    case QFileDevice::PositionError:
        return QStringLiteral("kan ikke flytte i filen");
    case QFileDevice::ResizeError:
        return QStringLiteral("kan ikke endre størrelsen på filen");
    case QFileDevice::PermissionsError:
        return QStringLiteral("ingen tilgang");
    case QFileDevice::CopyError:
        return QStringLiteral("kan ikke kopiere filen");
    // Without a default label the compiler can warn when a Qt error kind has no case; this one and
    // any value outside the list end at the return below.
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("ukjent feil");
}

} // namespace platform
