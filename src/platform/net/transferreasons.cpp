/*
 * Turns the numeric result of a libcurl transfer, together with the server's last reply code, into
 * a short Norwegian phrase. The result code decides first: the switch returns at once for the
 * codes it names, and looks at the reply code there only for a time-out. Codes without a case go
 * on to the reply code, and then to a text that carries the number, so the phrase is never empty.
 */
#include "platform/net/transferreasons.h"

#include <curl/curl.h>

namespace platform {

// The code comes in as a plain int, so the compiler cannot point out a libcurl result that lacks a
// case; such a result ends in the numbered text at the bottom.
QString TransferReason(int curlCode, long responseCode)
{
    switch (curlCode) {
    case CURLE_OK:
        return QStringLiteral("ingen feil");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("ugyldig serveradresse");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("fant ikke serveren");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("får ikke kontakt med serveren");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("uventet svar fra serveren");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("serveren nekter tilgang");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("serveren får ikke åpnet dataforbindelsen");
    case CURLE_FTP_COULDNT_SET_TYPE:
        return QStringLiteral("serveren godtar ikke overføringsmåten");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("overføringen ble avbrutt før hele filen kom");
    case CURLE_FTP_COULDNT_RETR_FILE:
        return QStringLiteral("serveren kan ikke sende filen");
    // The local side failed here: libcurl gives this result when received data could not be
    // stored, for instance when a write callback takes fewer bytes than it was handed.
    case CURLE_WRITE_ERROR:
        return QStringLiteral("kan ikke skrive den mottatte filen");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("serveren tok ikke imot filen");
    case CURLE_READ_ERROR:
        return QStringLiteral("kan ikke lese filen som skal sendes");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("ikke nok minne");
    case CURLE_OPERATION_TIMEDOUT:
        // The reply code matters in this case only for 421: a time-out with 530 still gives the
        // time-out text below.
        if (responseCode == 421)
            return QStringLiteral("serveren tar ikke imot flere nå");
        return QStringLiteral("tidsavbrudd: serveren svarer ikke");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("avbrutt");
    case CURLE_SEND_ERROR:
        return QStringLiteral("feil ved sending til serveren");
    case CURLE_RECV_ERROR:
        return QStringLiteral("feil ved mottak fra serveren");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("serveren svarte ikke");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return QStringLiteral("kryptert forbindelse (TLS) kunne ikke opprettes");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("serverens sertifikat kan ikke godkjennes");
    // A certificate file on this machine is at fault, unlike the cases above, where the server's
    // certificate was not accepted.
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
        return QStringLiteral("sertifikatfilen kan ikke brukes");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("filen er for stor");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("feil brukernavn eller passord");
    case CURLE_REMOTE_DISK_FULL:
        return QStringLiteral("serverens disk er full");
    case CURLE_REMOTE_FILE_EXISTS:
        return QStringLiteral("filen finnes allerede på serveren");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("filen finnes ikke på serveren");
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("serveren avviste en kommando");
    default:
        break;
    }
    // Only codes without a case get here, so a named result keeps its text whatever the reply:
    // CURLE_FTP_COULDNT_RETR_FILE with 550 gives "serveren kan ikke sende filen".
    if (responseCode == 530)
        return QStringLiteral("feil brukernavn eller passord");
    if (responseCode == 550)
        return QStringLiteral("serveren nekter: filen finnes ikke eller kan ikke brukes");
    return QStringLiteral("overføringsfeil nr. %1").arg(curlCode);
}

} // namespace platform
