#include "platform/net/ftpclient.h"

#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/rawfile.h"
#include "platform/core/reasons.h"
#include "platform/net/transferreasons.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <future>

namespace platform {

namespace {

constexpr long kBufferSize = 512L * 1024;
// An upload's chunks are read from the file and handed to the socket while
// they are still in the processor's cache: larger ones were slower.
constexpr long kUploadBufferSize = 128L * 1024;
constexpr qint64 kPumpIntervalMs = 30;
// The byte count goes out at most this often (and once more at the end): each
// work event repaints the transfer window, and a fast transfer calls back for
// every buffer.
constexpr qint64 kWorkIntervalMs = 30;
constexpr int kPollMs = 25;

std::atomic<bool> curlReady{false};

// Opens libcurl (on its first call) and sets it up, once per process; a call
// from another thread meanwhile waits for the first.
void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        curlReady = true;
        return true;
    }();
    (void)done;
}

// A host as it may stand in a URL: a name or an IPv4 address, or an IPv6
// address (bracketed or not). Anything that could change the URL's structure
// is refused. Names outside ASCII go through their ASCII form.
bool hostForUrl(const QString& host, QByteArray* out)
{
    if (host.isEmpty() || !FtpClient::isSafeText(host))
        return false;
    QString h = host;
    const bool bracketed = h.startsWith(u'[') && h.endsWith(u']');
    if (bracketed)
        h = h.mid(1, h.size() - 2);
    if (h.contains(u':')) {
        for (QChar c : h) {
            if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.'))
                return false;
        }
        *out = "[" + h.toLatin1() + "]";
        return true;
    }
    if (bracketed)
        return false;
    const QByteArray ace = QUrl::toAce(h);
    if (ace.isEmpty())
        return false;
    for (char c : ace) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    *out = ace;
    return true;
}

} // namespace

void PrepareTransfers()
{
    // Joined when the process ends, should it still be opening the library.
    static std::future<void> preparing;
    if (preparing.valid() || curlReady)
        return;
    preparing = std::async(std::launch::async, [] { initCurlOnce(); });
}

bool TransfersPrepared() { return curlReady; }

// What one network call needs while libcurl runs it.
struct FtpClient::Session {
    FtpClient* client = nullptr;
    QFile* file = nullptr;     // upload source or download target
    bool transferring = false; // the work events are wanted
    qint64 bytes = 0;          // bytes moved so far
    qint64 lastReported = -1;
    bool writeFailed = false;
    int writeErrno = 0; // saved right after a failed write
    QElapsedTimer sincePump;
    QElapsedTimer sinceWork;
    std::exception_ptr pending; // thrown by an event handler inside a callback

    static size_t onWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<Session*>(user);
        const size_t n = size * count;
        if (!s->file)
            return n; // replies without a target (there are none with data) are dropped
        errno = 0;
        if (s->file->write(data, qint64(n)) != qint64(n)) {
            s->writeErrno = errno;
            s->writeFailed = true;
            return 0;
        }
        s->bytes += qint64(n);
        return n;
    }

    static size_t onRead(char* data, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<Session*>(user);
        if (!s->file)
            return 0;
        const qint64 n = s->file->read(data, qint64(size * count));
        if (n < 0)
            return CURL_READFUNC_ABORT;
        s->bytes += n;
        return size_t(n);
    }

    // Pending events other than user input: windows stay painted.
    void pump()
    {
        if (!sincePump.isValid() || sincePump.elapsed() >= kPumpIntervalMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePump.start();
        }
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* s = static_cast<Session*>(user);
        try {
            if (s->transferring && s->bytes != s->lastReported
                && (!s->sinceWork.isValid() || s->sinceWork.elapsed() >= kWorkIntervalMs)) {
                s->lastReported = s->bytes;
                s->sinceWork.start();
                emit s->client->work(s->bytes);
            }
            s->pump();
        } catch (...) {
            s->pending = std::current_exception();
            return 1; // ends the call; the exception is raised again after it
        }
        return 0;
    }
};

FtpClient::FtpClient(QObject* parent) : QObject(parent) { initCurlOnce(); }

FtpClient::~FtpClient() { release(); }

// Closing the multi handle ends the session with QUIT while the connection lives.
void FtpClient::release()
{
    if (multi_)
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
    multi_ = nullptr;
    curl_ = nullptr;
    alive_ = false;
}

// Runs one call. The handle is driven through a multi handle of its own,
// which keeps the control connection between calls; short waits keep the
// state machine moving (a reply that arrives with the one before it would
// otherwise wait out libcurl's one-second poll) and the window painted.
int FtpClient::run(Session& s)
{
    CURLM* m = static_cast<CURLM*>(multi_);
    CURL* c = static_cast<CURL*>(curl_);
    if (curl_multi_add_handle(m, c) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running)
            break;
        if (curl_multi_poll(m, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        try {
            s.pump();
        } catch (...) {
            s.pending = std::current_exception();
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c && result == CURLE_OK)
            result = msg->data.result;
    }
    // Asked while the handle still belongs to the multi handle: the
    // connection libcurl kept for the next call, if any.
    curl_socket_t socket = CURL_SOCKET_BAD;
    alive_ = !running && curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD;
    curl_multi_remove_handle(m, c);
    return result;
}

// Runs a call that opens a data connection. A server that refuses passive
// mode (EPSV and PASV answered with an error) gets the same call again in
// active mode, once: nothing has moved yet, since no data connection opened.
int FtpClient::runTransfer(Session& s, const std::function<void(void*)>& setUp)
{
    CURL* c = static_cast<CURL*>(curl_);
    prepare(s);
    setUp(c);
    int rc = run(s);
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    if (rc == CURLE_FTP_WEIRD_PASV_REPLY && response >= 500 && !active_ && !tls_ && !s.pending && s.bytes == 0) {
        active_ = true;
        emit passiveRefused();
        if (s.file && !s.file->seek(0))
            return rc;
        prepare(s);
        setUp(c);
        rc = run(s);
    }
    return rc;
}

bool FtpClient::isSafeText(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QByteArray FtpClient::url(const QString& remoteName) const
{
    QByteArray host;
    hostForUrl(host_, &host);
    const int port = port_ == 0 ? 21 : port_;
    QByteArray u = "ftp://" + host + ':' + QByteArray::number(port) + '/';
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray bytes = cp1252::encode(remoteName);
    const QList<QByteArray> parts = bytes.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            u += '/';
        if (parts[i].isEmpty())
            continue;
        char* escaped = curl_easy_escape(c, parts[i].constData(), int(parts[i].size()));
        if (!escaped)
            throw Error(QStringLiteral("Tomt for minne"));
        u += escaped;
        curl_free(escaped);
    }
    return u;
}

void FtpClient::checkRemoteName(const QString& remoteName)
{
    if (remoteName.isEmpty() || remoteName.endsWith(u'/') || !isSafeText(remoteName) || !cp1252::canEncode(remoteName))
        fail(QStringLiteral("Ugyldig filnavn på serveren: %1").arg(remoteName.simplified()),
             QStringLiteral("ugyldig filnavn på serveren"));
}

// The message names what failed and why; the reason alone stays for the caller.
void FtpClient::fail(const QString& what, const QString& reason)
{
    reason_ = reason;
    if (what.isEmpty()) {
        QString sentence = reason;
        if (!sentence.isEmpty())
            sentence[0] = sentence[0].toUpper();
        throw Error(sentence);
    }
    throw Error(QStringLiteral("%1: %2").arg(what, reason));
}

// libcurl's own texts are English: the reason comes from its result code and
// the server's last reply code instead.
void FtpClient::failTransfer(const QString& what, int curlCode)
{
    long response = 0;
    if (curl_)
        curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_RESPONSE_CODE, &response);
    fail(what, TransferReason(curlCode, response));
}

// Every call starts from libcurl's defaults with the session's settings:
// a reset keeps the live connection, so the next call reuses it.
void FtpClient::prepare(Session& s)
{
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_reset(c);
    s.client = this;
    s.sincePump.invalidate();
    s.sinceWork.invalidate();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
    const QByteArray user = cp1252::encode(user_);
    const QByteArray password = cp1252::encode(password_);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData()); // libcurl copies strings
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs_));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(responseTimeoutS_));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(stallTimeoutS_));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Session::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Session::onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &s);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Session::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
    // Active: the server connects back to the address this side of the
    // control connection has.
    if (active_)
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    if (tls_) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile_.isEmpty()) {
            const QByteArray ca = QFile::encodeName(caFile_);
            curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        }
    }
}

// After a call: drop what pointed into the session, learn whether libcurl kept
// the control connection, and raise what an event handler threw.
void FtpClient::finish(Session& s)
{
    s.file = nullptr;
    if (s.pending) {
        if (!alive_)
            connected_ = false;
        std::rethrow_exception(s.pending);
    }
    if (s.transferring && s.bytes != s.lastReported) {
        s.lastReported = s.bytes;
        emit work(s.bytes);
    }
    updateConnected();
}

void FtpClient::updateConnected()
{
    if (connected_ && !alive_) {
        connected_ = false;
        emit disconnected();
    }
}

void FtpClient::connectAndLogin()
{
    reason_.clear();
    if (curl_)
        disconnectFromServer();
    QByteArray host;
    if (!hostForUrl(host_, &host))
        fail(QStringLiteral("Ugyldig servernavn: %1").arg(host_.simplified()), QStringLiteral("ugyldig servernavn"));
    if (!isSafeText(user_))
        fail({}, QStringLiteral("ugyldige tegn i brukernavnet"));
    if (!isSafeText(password_))
        fail({}, QStringLiteral("ugyldige tegn i passordet"));
    if (port_ < 0 || port_ > 65535)
        fail(QStringLiteral("Ugyldig portnummer: %1").arg(port_), QStringLiteral("ugyldig portnummer"));

    active_ = false;
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!curl_ || !multi_) {
        release();
        fail({}, QStringLiteral("kan ikke starte FTP-klienten"));
    }
    Session s;
    prepare(s);
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray u = url(QString());
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode rc = CURLcode(run(s));
    if (rc != CURLE_OK || s.pending || !alive_) {
        long response = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        release();
        if (s.pending)
            std::rethrow_exception(s.pending);
        fail(QStringLiteral("Kan ikke koble til %1").arg(host_),
             rc != CURLE_OK ? TransferReason(rc, response) : QStringLiteral("serveren lukket forbindelsen"));
    }
    connected_ = true;
    emit connected();
}

qint64 FtpClient::size(const QString& remoteName)
{
    reason_.clear();
    checkRemoteName(remoteName);
    if (!curl_ || !connected_)
        fail({}, QStringLiteral("ikke koblet til serveren"));
    Session s;
    prepare(s);
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray u = url(remoteName);
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode rc = CURLcode(run(s));
    curl_off_t length = -1;
    if (rc == CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    finish(s);
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND)
        return -1;
    if (rc != CURLE_OK)
        failTransfer(QStringLiteral("Kan ikke finne størrelsen på %1").arg(remoteName), rc);
    return length < 0 ? -1 : qint64(length);
}

void FtpClient::put(const QString& localPath, const QString& remoteName)
{
    reason_.clear();
    checkRemoteName(remoteName);
    if (!curl_ || !connected_)
        fail({}, QStringLiteral("ikke koblet til serveren"));
    QFile file;
    if (const int error = OpenRegularFileForReading(file, localPath); error != 0)
        fail(QStringLiteral("Kan ikke åpne %1").arg(localPath), FileReason(file, error));
    Session s;
    const QByteArray u = url(remoteName);
    s.file = &file;
    s.transferring = true;
    emit workBegin(WorkMode::Write);
    const CURLcode rc = CURLcode(runTransfer(s, [&](void* c) {
        curl_easy_setopt(c, CURLOPT_URL, u.constData());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    }));
    finish(s);
    if (rc != CURLE_OK)
        failTransfer(QStringLiteral("Kan ikke laste opp %1 som %2").arg(localPath, remoteName), rc);
}

void FtpClient::get(const QString& remoteName, const QString& localPath, qint64 expectedSize)
{
    reason_.clear();
    checkRemoteName(remoteName);
    if (!curl_ || !connected_)
        fail({}, QStringLiteral("ikke koblet til serveren"));
    // Opened before the transfer: an empty remote file never reaches the write
    // callback. Always a new file: nothing the name leads to is written.
    QFile file(localPath);
    if (const int error = CreateFreshFile(file, localPath); error != 0)
        fail(QStringLiteral("Kan ikke skrive %1").arg(localPath), FileReason(file, error));
    Session s;
    const QByteArray u = url(remoteName);
    s.file = &file;
    s.transferring = true;
    emit workBegin(WorkMode::Read);
    const CURLcode rc = CURLcode(runTransfer(s, [&](void* c) {
        curl_easy_setopt(c, CURLOPT_URL, u.constData());
        // No SIZE of libcurl's own before RETR: the caller has asked already,
        // and compares the length below (a server that stops early may still say 226).
        curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    }));
    const qint64 received = s.bytes;
    const bool writeFailed = s.writeFailed;
    int writeErrno = s.writeErrno;
    finish(s);
    errno = 0;
    const bool flushed = file.flush();
    if (!flushed && writeErrno == 0)
        writeErrno = errno;
    file.close();
    if (writeFailed || !flushed)
        fail(QStringLiteral("Kan ikke skrive %1").arg(localPath), FileReason(file, writeErrno));
    if (rc != CURLE_OK)
        failTransfer(QStringLiteral("Kan ikke laste ned %1").arg(remoteName), rc);
    if (expectedSize >= 0 && received != expectedSize)
        fail(QStringLiteral("Kan ikke laste ned %1").arg(remoteName),
             QStringLiteral("filen kom ikke hel fram (mottok %1 av %2 byte)").arg(received).arg(expectedSize));
}

void FtpClient::disconnectFromServer()
{
    const bool was = connected_;
    release();
    connected_ = false;
    if (was)
        emit disconnected();
}

} // namespace platform
