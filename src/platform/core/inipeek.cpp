// One value read straight from a file's bytes, by the rules of a load, without
// building the store: for a single read of a large file.
#include "platform/core/inifile.h"

#include "platform/core/cp1252.h"
#include "platform/core/ininames.h"

#include <cstring>

namespace platform {

using namespace detail;

namespace {

enum class Scan { On, Found, Stop };

// The lines of [p, end), each of them whole, for the key of the section; the
// state carries from one piece of the file to the next.
Scan scanLines(const char* p, const char* const end, QStringView section, QStringView key, bool& inSection,
               QString* value)
{
    while (p < end) {
        // Outside the section only a section's line matters: on to the next
        // line that begins with '[' (blanks before it aside), past the others
        // without looking at them. p is at the start of a line.
        if (!inSection) {
            const char* from = p;
            for (;;) {
                const char* open = static_cast<const char*>(std::memchr(from, '[', size_t(end - from)));
                if (!open)
                    return Scan::On;
                const char* start = open;
                while (start > p && isBlank(start[-1]))
                    --start;
                if (start == p || start[-1] == '\n' || start[-1] == '\r') {
                    p = start;
                    break;
                }
                from = open + 1;
            }
        }
        // A line ends at its first CR or LF; CR LF is one line end.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
        const char* b = p;
        const char* e = cr ? cr : stop;
        p = cr ? (cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1) : (lf ? lf + 1 : end);
        trim(b, e);
        if (b == e)
            continue;
        if (*b == '[') {
            if (inSection)
                return Scan::Stop; // the first section of the name is the one read
            const char* nb = b + 1;
            const char* close = static_cast<const char*>(std::memchr(nb, ']', size_t(e - nb)));
            const char* ne = close ? close : e;
            trim(nb, ne);
            inSection = sameName(section, nb, ne - nb);
            continue;
        }
        if (!inSection || *b == ';')
            continue;
        const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
        if (!eq)
            continue;
        const char* kb = b;
        const char* ke = eq;
        trim(kb, ke);
        if (!sameName(key, kb, ke - kb))
            continue;
        if (value) {
            const char* vb = eq + 1;
            const char* ve = e;
            trim(vb, ve);
            *value = cp1252::decode(vb, ve - vb);
        }
        return Scan::Found;
    }
    return Scan::On;
}

bool startsWithMark(const char* p, qsizetype n) { return n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0; }

} // namespace

bool MemIniFile::readOne(QByteArrayView bytes, QStringView section, QStringView key, QString* value)
{
    const char* p = bytes.data();
    if (startsWithMark(p, bytes.size()))
        p += 3; // no part of the first line's text
    bool inSection = false;
    return scanLines(p, bytes.data() + bytes.size(), section, key, inSection, value) == Scan::Found;
}

ReadStatus MemIniFile::readOne(const QString& path, QStringView section, QStringView key, QString* value, bool* found,
                               QString* reason)
{
    *found = false;
    bool inSection = false;
    bool first = true;
    QByteArray rest; // the start of a line the last piece did not end
    const ReadStatus status = ReadSharedFilePieces(
        path,
        [&](const char* piece, qsizetype n) {
            // Whole lines only: up to the last LF of what has come (a CR before
            // it has its line end settled too).
            rest.append(piece, n);
            const char* b = rest.constData();
            const char* e = b + rest.size();
            if (first) {
                if (rest.size() < 3 && QByteArrayView("\xEF\xBB\xBF").startsWith(QByteArrayView(rest)))
                    return true; // a mark may be coming
                first = false;
                if (startsWithMark(b, rest.size()))
                    b += 3;
            }
            const char* lastLf = static_cast<const char*>(::memrchr(b, '\n', size_t(e - b)));
            if (!lastLf) {
                rest.remove(0, b - rest.constData());
                return true;
            }
            const Scan scan = scanLines(b, lastLf + 1, section, key, inSection, value);
            if (scan != Scan::On) {
                *found = scan == Scan::Found;
                rest.clear();
                return false;
            }
            rest.remove(0, lastLf + 1 - rest.constData());
            return true;
        },
        reason);
    if (status == ReadStatus::Read && !rest.isEmpty()) {
        const char* b = rest.constData();
        if (first && startsWithMark(b, rest.size()))
            b += 3;
        *found = scanLines(b, rest.constData() + rest.size(), section, key, inSection, value) == Scan::Found;
    }
    return status;
}

} // namespace platform
