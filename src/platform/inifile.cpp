/*
 * Reads and edits an INI file in memory while keeping its comments, blank lines, order and line
 * endings. setContent splits the bytes into sections of raw lines and indexes names without regard
 * to case; read and write find a line through those indexes, and content joins the lines again for
 * save. Untouched lines point into buffer_, so that buffer must stay unchanged while they exist.
 * Edits stay in memory until save is called.
 */
#include "inifile.h"

#include "cp1252.h"
#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Narrows the range from both ends without copying; a range of blanks only ends up empty, with b
// equal to e.
inline void trim(const char*& b, const char*& e)
{
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
}

// Folds the character at i. For a surrogate pair it also steps i onto the second half, so the
// caller's own increment moves past both. ASCII takes the short way: 'A' (65) becomes 'a' (97).
inline char32_t foldAt(QStringView s, qsizetype& i)
{
    const char16_t c = s[i].unicode();
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? char32_t(c + 32) : char32_t(c);
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        const char32_t cp = QChar::surrogateToUcs4(c, s[i + 1].unicode());
        ++i;
        return QChar::toCaseFolded(cp);
    }
    return QChar::toCaseFolded(char32_t(c));
}

// Values and names are single lines in the file: a line break would split them.
QString oneLine(QStringView text)
{
    QString s = text.toString();
    for (QChar& c : s) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return s;
}

} // namespace

// Hashes the folded characters, because names that CaseFoldEqual calls equal must get the same
// hash; otherwise "Key" would not be found as "key". A change to the folding here must match the
// comparison there.
std::size_t MemIniFile::CaseFoldHash::operator()(QStringView s) const noexcept
{
    std::size_t h = 1469598103934665603ull;
    for (qsizetype i = 0; i < s.size(); ++i) {
        h ^= foldAt(s, i);
        h *= 1099511628211ull;
    }
    return h;
}

bool MemIniFile::CaseFoldEqual::operator()(QStringView a, QStringView b) const noexcept
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

MemIniFile::MemIniFile() { clear(); }

void MemIniFile::clear()
{
    // The lines go before the buffer they may point into.
    sections_.clear();
    sectionIndex_.clear();
    buffer_.clear();
    // One section is there from the start, to take the lines that come before the first header.
    sections_.emplace_back();
}

MemIniFile::LoadResult MemIniFile::load(const QString& path, QString* reason)
{
    // Clearing first means that a missing or unreadable file leaves the object empty, not with its
    // former content.
    clear();
    const QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    if (info.isDir()) {
        if (reason)
            *reason = QStringLiteral("stien er en mappe");
        return LoadResult::Unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails midway, so only the error state tells a
    // whole file from a partial one.
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return LoadResult::Unreadable;
    }
    setContent(bytes);
    return LoadResult::Loaded;
}

void MemIniFile::setContent(const QByteArray& bytes)
{
    clear();
    buffer_ = bytes;
    const char* p = buffer_.constData();
    const char* const end = p + buffer_.size();
    Section* current = &sections_.back();

    while (p < end) {
        // A line ends at CR LF, LF or a lone CR, and the kind is kept for each line. In "a\rb\r\n"
        // the first CR is not followed by the LF, so "a" ends with CR and "b" with CR LF.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', stop - p));
        const char* lineEnd;
        std::uint8_t eol;
        if (cr && cr + 1 == lf) {
            lineEnd = cr;
            eol = EolCrLf;
        } else if (cr) {
            lineEnd = cr;
            eol = EolCr;
        } else {
            lineEnd = stop;
            eol = lf ? EolLf : EolNone;
        }
        // The line refers to the bytes in buffer_ without copying them, so spacing and undecoded
        // characters go back out as they came in.
        const QByteArray text = QByteArray::fromRawData(p, lineEnd - p);
        p = lineEnd + (eol == EolCrLf ? 2 : eol == EolNone ? 0 : 1);

        const char* b = text.constData();
        const char* e = b + text.size();
        trim(b, e);
        if (b < e && *b == '[') {
            const char* nb = b + 1;
            const char* close = static_cast<const char*>(std::memchr(nb, ']', e - nb));
            // Without a closing bracket the rest of the line is the name; with one, what follows
            // it is ignored but stays in the stored line.
            const char* ne = close ? close : e;
            trim(nb, ne);
            Section s;
            s.name = cp1252::decode(nb, ne - nb);
            s.lines.push_back(Line{text, eol});
            const int index = int(sections_.size());
            // The insertion fails when the name is already known. Such a repeated section keeps
            // its lines for content, but its keys are not indexed and lookups go to the first one.
            s.indexed = sectionIndex_.try_emplace(s.name, index).second;
            sections_.push_back(std::move(s));
            current = &sections_.back();
            continue;
        }
        current->lines.push_back(Line{text, eol});
        if (b == e || *b == ';')
            continue;
        const char* eq = static_cast<const char*>(std::memchr(b, '=', e - b));
        if (!eq)
            continue;
        const int lineIndex = int(current->lines.size()) - 1;
        // Counts for repeated keys too, so that write adds a new key below the last line with "=".
        current->lastKeyLine = lineIndex;
        if (current->indexed) {
            const char* kb = b;
            const char* ke = eq;
            trim(kb, ke);
            // The first of several equal keys wins: with "a=1" and then "A=2", reading "a" gives
            // "1".
            current->keys.try_emplace(cp1252::decode(kb, ke - kb), lineIndex);
        }
    }
}

QByteArray MemIniFile::content() const
{
    qsizetype total = 0;
    const Line* last = nullptr;
    for (const Section& s : sections_) {
        // Two extra bytes cover the longest line ending, so the reserved size is enough for the
        // whole output.
        for (const Line& l : s.lines)
            total += l.text.size() + 2;
        if (!s.lines.empty())
            last = &s.lines.back();
    }
    QByteArray out;
    out.reserve(total);
    for (const Section& s : sections_) {
        for (const Line& l : s.lines) {
            out.append(l.text);
            switch (l.eol) {
            case EolLf: out.append('\n'); break;
            case EolCrLf: out.append("\r\n", 2); break;
            case EolCr: out.append('\r'); break;
            default:
                // A line read without an ending was the last of the file. If something now follows
                // it, it needs one, or the two would run together; if it is still last, it stays
                // without.
                if (&l != last)
                    out.append("\r\n", 2);
                break;
            }
        }
    }
    return out;
}

void MemIniFile::save(const QString& path) const
{
    const QFileInfo info(path);
    // Tests the owner's write permission itself, before a replacement file is opened.
    if (info.exists() && info.isFile() && !(info.permissions() & QFileDevice::WriteOwner))
        throw Error(QStringLiteral("Kan ikke lagre filen %1: filen er skrivebeskyttet").arg(path));
    QSaveFile file(path);
    // Where no temporary file can be made in the folder, QSaveFile writes straight into the target
    // instead.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = content();
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting, which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path, reason));
    }
    // Until the commit, the data normally sits in a temporary file; this step puts it in place of
    // the old one, and can itself fail.
    if (!file.commit())
        throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path, file.errorString()));
}

const MemIniFile::Section* MemIniFile::findSection(QStringView name) const
{
    const auto it = sectionIndex_.find(name);
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const MemIniFile::Line* MemIniFile::findKey(const Section& s, QStringView key, int* index)
{
    const auto it = s.keys.find(key);
    if (it == s.keys.end())
        return nullptr;
    if (index)
        *index = it->second;
    return &s.lines[it->second];
}

bool MemIniFile::read(QStringView section, QStringView key, QString* value) const
{
    const Section* s = findSection(section);
    if (!s)
        return false;
    const Line* line = findKey(*s, key);
    if (!line)
        return false;
    const char* b = line->text.constData();
    const char* e = b + line->text.size();
    // A key is indexed only if its line has "=", and write keeps that sign, so the search
    // succeeds. The first "=" divides the line: "k = a=b " reads as "a=b".
    const char* eq = static_cast<const char*>(std::memchr(b, '=', e - b));
    const char* vb = eq + 1;
    trim(vb, e);
    if (value)
        *value = cp1252::decode(vb, e - vb);
    return true;
}

QString MemIniFile::readString(QStringView section, QStringView key, const QString& fallback) const
{
    QString value;
    // A key that is present with nothing after "=" gives an empty string, not the fallback.
    return read(section, key, &value) ? value : fallback;
}

void MemIniFile::write(QStringView section, QStringView key, QStringView value)
{
    const QByteArray encodedValue = cp1252::encode(oneLine(value));
    int sectionNumber;
    const auto sit = sectionIndex_.find(section);
    if (sit == sectionIndex_.end()) {
        Section s;
        s.name = oneLine(section);
        QByteArray header("[");
        cp1252::appendEncoded(header, s.name);
        header.append(']');
        // A new section goes last in the file, starting with its header line.
        s.lines.push_back(Line{header, EolCrLf});
        s.indexed = true;
        sectionNumber = int(sections_.size());
        sectionIndex_.try_emplace(s.name, sectionNumber);
        sections_.push_back(std::move(s));
    } else {
        sectionNumber = sit->second;
    }
    Section& s = sections_[sectionNumber];

    int index;
    if (findKey(s, key, &index)) {
        Line& line = s.lines[index];
        const char* b = line.text.constData();
        const char* e = b + line.text.size();
        const char* eq = static_cast<const char*>(std::memchr(b, '=', e - b));
        const char* v = eq + 1;
        // In a "key = value" line the blanks after "=" are spacing and are
        // kept, unless the new value brings blanks of its own. In "key=value"
        // what follows "=" is all value: a value that starts with blanks
        // ("  :  ") is then replaced whole, and nothing adds up over writes.
        const bool spaced = eq > b && isBlank(eq[-1]);
        const bool valueStartsBlank = !encodedValue.isEmpty() && isBlank(encodedValue.front());
        while (spaced && !valueStartsBlank && v < e && isBlank(*v))
            ++v;
        // The new text owns its bytes, so it no longer depends on buffer_. Writing "x" turns "key
        // = old" into "key = x" and "key=  old" into "key=x"; the key's spelling and the line's
        // ending stay.
        QByteArray text(b, v - b);
        text.append(encodedValue);
        line.text = text;
        return;
    }

    const QString name = oneLine(key);
    QByteArray text = cp1252::encode(name);
    text.append('=');
    text.append(encodedValue);
    // Indexed keys lie at or above lastKeyLine, so the insertion moves none of them and their
    // stored numbers stay right. With "[a]", "x=1" and a blank line at 0 to 2, a new key goes in
    // at 2 and the blank line moves to 3.
    const int at = s.lastKeyLine + 1;
    s.lines.insert(s.lines.begin() + at, Line{text, EolCrLf});
    s.lastKeyLine = at;
    s.keys.try_emplace(name, at);
}

bool MemIniFile::hasSection(QStringView section) const { return findSection(section) != nullptr; }

QStringList MemIniFile::sectionNames() const
{
    QStringList names;
    for (const Section& s : sections_) {
        // Leaves out repeated sections, whose name is already listed.
        if (s.indexed)
            names.append(s.name);
    }
    return names;
}

QStringList MemIniFile::keyNames(QStringView section) const
{
    QStringList names;
    const Section* s = findSection(section);
    if (!s)
        return names;
    // The key index is not in file order, so the names are sorted by line number.
    std::vector<std::pair<int, QString>> ordered;
    ordered.reserve(s->keys.size());
    for (const auto& [name, index] : s->keys)
        ordered.emplace_back(index, name);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : ordered)
        names.append(entry.second);
    return names;
}

} // namespace platform
