/*
 * Puts failures into short Norwegian phrases, from three kinds of source: a system error number, a
 * Qt file object and a libcurl result. The file variant hands over to the system variant whenever
 * it is given an error number, and uses Qt's coarser error only without one. The transfer variant
 * stands alone and weighs libcurl's result before the server's reply code. Each of them ends in a
 * general text for values it does not know, so a caller always has something to show.
 */
#include "platform/reasons.h"

#include <QFileDevice>

#include <cerrno>
#include <curl/curl.h>

namespace platform {

// The phrases start in lower case and have no full stop, because callers set them after a colon: a
// save that fails with ENOSPC reads "Kan ikke lagre filen", the path, and then ": det er ikke mer
// plass på disken". A new text should keep that form.
QString SystemReason(int errorNumber)
{
    switch (errorNumber) {
    // Zero is no success here: the caller knows that something failed but has no error number for
    // it.
    case 0: return QStringLiteral("ukjent feil");
    case ENOSPC: return QStringLiteral("det er ikke mer plass på disken");
#ifdef EDQUOT
    // Not every system defines this number, so the case is compiled only where it exists.
    case EDQUOT: return QStringLiteral("diskkvoten er brukt opp");
#endif
    case EACCES:
    case EPERM: return QStringLiteral("ingen tilgang");
    case EROFS: return QStringLiteral("filsystemet er skrivebeskyttet");
    case ENOENT: return QStringLiteral("filen eller mappen finnes ikke");
    case ENOTDIR: return QStringLiteral("en del av stien er ikke en mappe");
    case EISDIR: return QStringLiteral("er en mappe");
    case EEXIST: return QStringLiteral("finnes fra før");
    case ENOTEMPTY: return QStringLiteral("mappen er ikke tom");
    case EBUSY: return QStringLiteral("er opptatt");
    case ETXTBSY: return QStringLiteral("filen er i bruk");
    case EFBIG: return QStringLiteral("filen er for stor");
    case ENAMETOOLONG: return QStringLiteral("navnet er for langt");
    case ELOOP: return QStringLiteral("for mange symbolske lenker (en løkke)");
    case EMFILE:
    case ENFILE: return QStringLiteral("for mange åpne filer");
    case ENOMEM: return QStringLiteral("ikke nok minne");
    case EIO: return QStringLiteral("lese- eller skrivefeil på disken");
    case ENXIO:
    case ENODEV: return QStringLiteral("enheten finnes ikke");
    case EXDEV: return QStringLiteral("kan ikke flyttes til et annet filsystem");
    case EINVAL: return QStringLiteral("ugyldig verdi");
    // On Linux EWOULDBLOCK has the same value, so it gets this text too; a case of its own would
    // be a duplicate and would not compile.
    case EAGAIN: return QStringLiteral("ikke tilgjengelig nå, prøv igjen");
    case EINTR: return QStringLiteral("avbrutt");
    case ETIMEDOUT: return QStringLiteral("tidsavbrudd");
    case ECONNREFUSED: return QStringLiteral("tilkoblingen ble avvist");
    case ESTALE: return QStringLiteral("nettverksfilen er ikke lenger gyldig");
    // The program's own codes, which functions such as RawFile::open return through the same int
    // as errno values. They must differ from every errno value listed above, or the switch would
    // not compile, and from other errno values, or those would get the wrong text.
    case kNotARegularFile: return QStringLiteral("det er ikke en vanlig fil");
    case kSymbolicLink: return QStringLiteral("det er en symbolsk lenke");
    case kSeveralNames: return QStringLiteral("filen har flere navn (en hard lenke)");
    // Keeps the number so that the cause can still be looked up: 95, which has no case on Linux,
    // gives "systemfeil nr. 95".
    default: return QStringLiteral("systemfeil nr. %1").arg(errorNumber);
    }
}

// The error number is a parameter, not read from errno here, since later calls may have changed
// errno by then; the caller saves it right after the failure and passes 0 when it has none.
QString FileReason(const QFileDevice& file, int errorNumber)
{
    // The system's number says more than Qt's error: an open that fails with EACCES gives "ingen
    // tilgang", where OpenError alone would give "kan ikke åpne filen".
    if (errorNumber != 0)
        return SystemReason(errorNumber);
    switch (file.error()) {
    case QFileDevice::NoError: return QStringLiteral("ukjent feil");
    case QFileDevice::ReadError: return QStringLiteral("kan ikke lese filen");
    case QFileDevice::WriteError: return QStringLiteral("kan ikke skrive til filen");
    case QFileDevice::FatalError: return QStringLiteral("alvorlig feil");
    case QFileDevice::ResourceError: return QStringLiteral("ikke nok plass eller minne");
    case QFileDevice::OpenError: return QStringLiteral("kan ikke åpne filen");
    case QFileDevice::AbortError: return QStringLiteral("avbrutt");
    case QFileDevice::TimeOutError: return QStringLiteral("tidsavbrudd");
    case QFileDevice::RemoveError: return QStringLiteral("kan ikke slette filen");
    case QFileDevice::RenameError: return QStringLiteral("kan ikke gi filen nytt navn");
    case QFileDevice::PositionError: return QStringLiteral("kan ikke flytte i filen");
    case QFileDevice::ResizeError: return QStringLiteral("kan ikke endre størrelsen på filen");
    case QFileDevice::PermissionsError: return QStringLiteral("ingen tilgang");
    case QFileDevice::CopyError: return QStringLiteral("kan ikke kopiere filen");
    // Listed although it only leads to the last return: with every enumerator named and no
    // default, a compiler that checks enum switches can warn about one that is added to Qt.
    case QFileDevice::UnspecifiedError: break;
    }
    return QStringLiteral("ukjent feil");
}

// A result with a case returns from the switch, so the reply code can only refine a time-out or
// explain a result that has no case.
QString TransferReason(int curlCode, long responseCode)
{
    switch (curlCode) {
    case CURLE_OK: return QStringLiteral("ingen feil");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return QStringLiteral("ugyldig serveradresse");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("fant ikke serveren");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("får ikke kontakt med serveren");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST: return QStringLiteral("uventet svar fra serveren");
    case CURLE_REMOTE_ACCESS_DENIED: return QStringLiteral("serveren nekter tilgang");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED: return QStringLiteral("serveren får ikke åpnet dataforbindelsen");
    case CURLE_FTP_COULDNT_SET_TYPE: return QStringLiteral("serveren godtar ikke overføringsmåten");
    case CURLE_PARTIAL_FILE: return QStringLiteral("overføringen ble avbrutt før hele filen kom");
    case CURLE_FTP_COULDNT_RETR_FILE: return QStringLiteral("serveren kan ikke sende filen");
    case CURLE_WRITE_ERROR: return QStringLiteral("kan ikke skrive den mottatte filen");
    case CURLE_UPLOAD_FAILED: return QStringLiteral("serveren tok ikke imot filen");
    case CURLE_READ_ERROR: return QStringLiteral("kan ikke lese filen som skal sendes");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("ikke nok minne");
    case CURLE_OPERATION_TIMEDOUT:
        // A server that turns a client away with 421 can show up as a time-out, so the reply is
        // checked first: with 421 the text says that the server takes no more clients now, with
        // any other reply that it does not answer.
        if (responseCode == 421)
            return QStringLiteral("serveren tar ikke imot flere nå");
        return QStringLiteral("tidsavbrudd: serveren svarer ikke");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("avbrutt");
    case CURLE_SEND_ERROR: return QStringLiteral("feil ved sending til serveren");
    case CURLE_RECV_ERROR: return QStringLiteral("feil ved mottak fra serveren");
    case CURLE_GOT_NOTHING: return QStringLiteral("serveren svarte ikke");
    case CURLE_SSL_CONNECT_ERROR:
    // libcurl gives this when the required TLS level could not be had, for instance when the
    // server refuses to switch to TLS; it therefore shares the text of a failed handshake.
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED: return QStringLiteral("kryptert forbindelse (TLS) kunne ikke opprettes");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return QStringLiteral("serverens sertifikat kan ikke godkjennes");
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE: return QStringLiteral("sertifikatfilen kan ikke brukes");
    case CURLE_FILESIZE_EXCEEDED: return QStringLiteral("filen er for stor");
    case CURLE_LOGIN_DENIED: return QStringLiteral("feil brukernavn eller passord");
    case CURLE_REMOTE_DISK_FULL: return QStringLiteral("serverens disk er full");
    case CURLE_REMOTE_FILE_EXISTS: return QStringLiteral("filen finnes allerede på serveren");
    case CURLE_REMOTE_FILE_NOT_FOUND: return QStringLiteral("filen finnes ikke på serveren");
    case CURLE_QUOTE_ERROR: return QStringLiteral("serveren avviste en kommando");
    default: break;
    }
    // The last reply explains results that have no case above. CURLE_LOGIN_DENIED has already
    // given the same login text without needing the 530.
    if (responseCode == 530)
        return QStringLiteral("feil brukernavn eller passord");
    if (responseCode == 550)
        return QStringLiteral("serveren nekter: filen finnes ikke eller kan ikke brukes");
    // With neither a case nor a telling reply, libcurl's number is shown: result 36 with reply 0
    // gives "overføringsfeil nr. 36".
    return QStringLiteral("overføringsfeil nr. %1").arg(curlCode);
}

} // namespace platform
