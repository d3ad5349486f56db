#include "platform/core/inifile.h"

#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/ininames.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace platform {

using namespace detail;

namespace {

// A value as its line holds it: a value is one line in the file, so a line
// break in it becomes a blank; in code page 1252.
QByteArray encodedOneLine(QStringView text)
{
    QByteArray bytes = cp1252::encode(text);
    for (char& c : bytes) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return bytes;
}

// True when the name bytes spell exactly this name, letter case included.
bool spelledAs(const char* p, qsizetype n, QStringView name)
{
    if (n != name.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char b;
        if (!cp1252::fromUnicode(name[i].unicode(), &b) || static_cast<char>(b) != p[i])
            return false;
    }
    return true;
}

// Whether a new section or key of this name reads back under the same name: code
// page 1252 only, no line break, no blank or tab at either end, and for a
// section no "]", for a key no "=" and no "[" or ";" in front.
bool fitsTheFile(QStringView name, bool isSection)
{
    if (!cp1252::canEncode(name))
        return false;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (!name.isEmpty() && (blank(name.front()) || blank(name.back())))
        return false;
    for (const QChar c : name) {
        if (c == u'\r' || c == u'\n')
            return false;
        if (isSection ? c == u']' : c == u'=')
            return false;
    }
    return isSection || name.isEmpty() || (name.front() != u'[' && name.front() != u';');
}

} // namespace

MemIniFile::MemIniFile() { clear(); }

void MemIniFile::clear()
{
    sections_.clear();
    sectionIndex_ = {};
    buffer_.clear();
    owned_.clear();
    sections_.emplace_back();
    newEol_ = EolCrLf;
    stamp_ = {};
    changes_.clear();
    changeIndex_.clear();
    tookInOther_ = false;
}

MemIniFile::LoadResult MemIniFile::load(const QString& path, QString* reason)
{
    clear();
    QByteArray bytes;
    FileStamp stamp;
    switch (ReadSharedFile(path, &bytes, reason, &stamp)) {
    case ReadStatus::Missing:
        return LoadResult::Missing;
    case ReadStatus::Unreadable:
        return LoadResult::Unreadable;
    case ReadStatus::Read:
        break;
    }
    setContent(bytes);
    stamp_ = stamp;
    return LoadResult::Loaded;
}

void MemIniFile::setContent(const QByteArray& bytes)
{
    clear();
    buffer_ = bytes;
    const char* p = buffer_.constData();
    const char* const end = p + buffer_.size();
    Section* current = &sections_.back();
    // A UTF-8 byte order mark stays in the first line's text (and so in the
    // file) but is skipped when the line is read.
    const char* const bomEnd = buffer_.startsWith("\xEF\xBB\xBF") ? p + 3 : p;
    unsigned eolsSeen = 0; // a bit for each kind of line end

    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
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
        eolsSeen |= 1u << eol;
        const qsizetype offset = p - buffer_.constData();
        const qsizetype size = lineEnd - p;
        // Every line of a file up to kMaxSharedFileSize is a view; only a larger
        // content given to setContent can make a line that needs a text of its own.
        const Line line = offset <= qsizetype(0xFFFFFFFFu) && size <= kMaxViewed
            ? Line{std::uint32_t(offset), std::uint32_t(size) << kSizeShift | eol}
            : ownedLine(QByteArray(p, size), eol);
        const char* b = p == buffer_.constData() ? bomEnd : p;
        const char* e = lineEnd;
        p = lineEnd + (eol == EolCrLf ? 2 : eol == EolNone ? 0 : 1);

        trim(b, e);
        if (b < e && *b == '[') {
            const char* nb = b + 1;
            const char* close = static_cast<const char*>(std::memchr(nb, ']', size_t(e - nb)));
            const char* ne = close ? close : e;
            trim(nb, ne);
            Section s;
            s.name = cp1252::decode(nb, ne - nb);
            s.lines.push_back(line);
            const int number = int(sections_.size());
            s.indexed = insertNew(sectionIndex_, hashName(s.name), number,
                                  [&](int at) { return sameName(sections_[at].name, s.name); });
            sections_.push_back(std::move(s));
            current = &sections_.back();
            continue;
        }
        current->lines.push_back(line);
        if (b == e || *b == ';')
            continue;
        const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
        if (!eq)
            continue;
        const int lineIndex = int(current->lines.size()) - 1;
        current->lastKeyLine = lineIndex;
        if (current->indexed) {
            const char* kb = b;
            const char* ke = eq;
            trim(kb, ke);
            const Section& s = *current;
            insertNew(current->keys, hashName(kb, ke - kb), lineIndex, [&](int at) {
                const NameBytes n = keyNameOf(textOf(s.lines[at]));
                return sameName(n.data, n.size, kb, ke - kb);
            });
        }
    }
    // New lines follow the file's own, when all of its lines end alike.
    eolsSeen &= ~(1u << EolNone);
    newEol_ = eolsSeen == 1u << EolLf ? EolLf : eolsSeen == 1u << EolCr ? EolCr : EolCrLf;
}

// Calls sink(bytes) for every piece of the file in order: each line's text and
// its line end.
template <class Sink> void MemIniFile::forEachPiece(Sink&& sink) const
{
    const Line* last = nullptr;
    for (auto s = sections_.rbegin(); s != sections_.rend() && !last; ++s) {
        if (!s->lines.empty())
            last = &s->lines.back();
    }
    // A line without a line end is the file's last; when anything follows it
    // now, it gets one.
    for (const Section& s : sections_) {
        for (const Line& l : s.lines) {
            sink(textOf(l));
            switch (l.bits & kEolMask) {
            case EolLf:
                sink(QByteArrayView("\n", 1));
                break;
            case EolCr:
                sink(QByteArrayView("\r", 1));
                break;
            case EolCrLf:
                sink(QByteArrayView("\r\n", 2));
                break;
            default:
                if (&l != last)
                    sink(newEol_ == EolLf       ? QByteArrayView("\n", 1)
                             : newEol_ == EolCr ? QByteArrayView("\r", 1)
                                                : QByteArrayView("\r\n", 2));
                break;
            }
        }
    }
}

QByteArray MemIniFile::content() const
{
    qsizetype total = 0;
    forEachPiece([&](QByteArrayView piece) { total += piece.size(); });
    QByteArray out(total, Qt::Uninitialized);
    char* d = out.data();
    forEachPiece([&](QByteArrayView piece) {
        std::memcpy(d, piece.data(), size_t(piece.size()));
        d += piece.size();
    });
    return out;
}

bool MemIniFile::endsWithLineEnd() const
{
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (!s->lines.empty())
            return (s->lines.back().bits & kEolMask) != EolNone;
    }
    return false;
}

void MemIniFile::save(const QString& path, LockWait wait)
{
    const SharedFileLock lock(path, wait);
    // Another program may have written the file since this store last read or
    // wrote it: then this run's changes go into what it wrote. A file that is
    // gone, or cannot be read, gets the store's content, as ever; one that is
    // not a regular file the writer refuses.
    bool tookIn = false;
    if (ChangedSince(path, stamp_)) {
        QByteArray disk;
        if (ReadSettledFile(path, &disk, endsWithLineEnd()) == ReadStatus::Read && !sameAsStamp(disk)) {
            takeIn(disk);
            tookIn = true;
        }
    }
    SharedFileWriter file(path);
    file.open(true);
    forEachPiece([&](QByteArrayView piece) { file.write(piece); });
    stamp_ = file.commit();
    changes_.clear();
    changeIndex_.clear();
    tookInOther_ = tookIn;
}

bool MemIniFile::reload(const QString& path)
{
    if (!ChangedSince(path, stamp_))
        return false;
    QByteArray disk;
    FileStamp stamp;
    if (ReadSharedFile(path, &disk, nullptr, &stamp) != ReadStatus::Read)
        return false;
    const bool same = sameAsStamp(disk);
    if (!same)
        takeIn(disk);
    stamp_ = stamp;
    return !same;
}

// Another program may write the file anew with the very bytes it held (a copy
// of this program saving nothing new): there is nothing to take in then.
bool MemIniFile::sameAsStamp(const QByteArray& disk) const
{
    if (!stamp_.exists || disk.size() != stamp_.size)
        return false;
    ContentChecksum sum;
    sum.add(disk.constData(), disk.size());
    return sum.value() == stamp_.checksum;
}

// The file's latest content becomes the store's, with this run's changes put
// into it. A weak change goes in only where the key still holds what it held
// here when the change was made; the others are dropped, and the changes that
// went in stay recorded.
void MemIniFile::takeIn(const QByteArray& disk)
{
    MemIniFile merged;
    merged.setContent(disk);
    std::vector<Change> kept;
    kept.reserve(changes_.size());
    for (Change& c : changes_) {
        if (!c.strong) {
            QString now;
            const bool exists = merged.read(c.section, c.key, &now);
            if (exists != c.hadBase || (exists && now != c.base))
                continue; // another program's value stays
        }
        try {
            if (c.kind == ChangeKind::Set)
                merged.write(c.section, c.key, c.value);
            else
                merged.removeLines(c.section, c.kind == ChangeKind::RemoveKey ? &c.key : nullptr);
        } catch (const Error&) {
            // A name the other program's content lacks and a new line cannot
            // hold: nothing can store it.
            continue;
        }
        kept.push_back(std::move(c));
    }
    buffer_ = std::move(merged.buffer_);
    owned_ = std::move(merged.owned_);
    sections_ = std::move(merged.sections_);
    sectionIndex_ = std::move(merged.sectionIndex_);
    newEol_ = merged.newEol_;
    changes_ = std::move(kept);
    indexChanges();
}

// A removed section is one change, "section\0\0"; a removed key, as a written
// one, "section\0key" (a name holds no NUL).
void MemIniFile::indexChanges()
{
    changeIndex_.clear();
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        QString id = changes_[i].section.toCaseFolded();
        id.append(QChar(0));
        if (changes_[i].kind == ChangeKind::RemoveSection)
            id.append(QChar(0));
        else
            id.append(changes_[i].key.toCaseFolded());
        changeIndex_.insert(id, int(i));
    }
}

void MemIniFile::recordChange(QStringView section, QStringView key, QStringView value, Strength strength,
                              const QString* base)
{
    QString id = section.toString().toCaseFolded();
    id.append(QChar(0));
    id.append(key.toString().toCaseFolded());
    const auto it = changeIndex_.constFind(id);
    if (it != changeIndex_.constEnd()) {
        Change& c = changes_[std::size_t(*it)];
        c.value = value.toString();
        if (c.kind != ChangeKind::Set) {
            c.kind = ChangeKind::Set; // a key removed and written again
            c.strong = true;
        }
        if (strength == Strength::Strong)
            c.strong = true;
        return;
    }
    changeIndex_.insert(id, int(changes_.size()));
    Change c;
    c.section = section.toString();
    c.key = key.toString();
    c.value = value.toString();
    if (strength == Strength::Weak) {
        c.strong = false;
        c.hadBase = base != nullptr;
        if (base)
            c.base = *base;
    }
    changes_.push_back(std::move(c));
}

int MemIniFile::findSectionNumber(QStringView name) const
{
    return lookup(sectionIndex_, hashName(name), [&](int at) { return sameName(name, sections_[at].name); });
}

const MemIniFile::Section* MemIniFile::findSection(QStringView name) const
{
    const int number = findSectionNumber(name);
    return number < 0 ? nullptr : &sections_[number];
}

QByteArrayView MemIniFile::textOf(const Line& line) const
{
    if (line.bits & kOwned)
        return owned_[line.at];
    return QByteArrayView(buffer_.constData() + line.at, qsizetype(line.bits >> kSizeShift));
}

MemIniFile::Line MemIniFile::ownedLine(const QByteArray& text, std::uint8_t eol)
{
    owned_.push_back(text);
    return Line{std::uint32_t(owned_.size() - 1), kOwned | eol};
}

// A line written once more keeps its place in owned_.
void MemIniFile::setText(Line& line, const QByteArray& text)
{
    if (line.bits & kOwned)
        owned_[line.at] = text;
    else
        line = ownedLine(text, std::uint8_t(line.bits & kEolMask));
}

int MemIniFile::findKey(const Section& s, QStringView key) const
{
    return lookup(s.keys, hashName(key), [&](int at) {
        const NameBytes n = keyNameOf(textOf(s.lines[at]));
        return sameName(key, n.data, n.size);
    });
}

bool MemIniFile::read(QStringView section, QStringView key, QString* value) const
{
    const Section* s = findSection(section);
    if (!s)
        return false;
    const int at = findKey(*s, key);
    if (at < 0)
        return false;
    if (value) {
        const QByteArrayView text = textOf(s->lines[at]);
        const char* b = text.data();
        const char* e = b + text.size();
        const char* vb = static_cast<const char*>(std::memchr(b, '=', size_t(e - b))) + 1;
        trim(vb, e);
        *value = cp1252::decode(vb, e - vb);
    }
    return true;
}

QString MemIniFile::readString(QStringView section, QStringView key, const QString& fallback) const
{
    QString value;
    return read(section, key, &value) ? value : fallback;
}

void MemIniFile::write(QStringView section, QStringView key, QStringView value, Strength strength)
{
    int sectionNumber = findSectionNumber(section);
    const bool newSection = sectionNumber < 0;
    const int keyLine = newSection ? -1 : findKey(sections_[sectionNumber], key);
    // A name that goes into the file must read back as the same name; check
    // both before anything changes.
    if (newSection && !fitsTheFile(section, true))
        throw Error(QStringLiteral("Seksjonsnavnet \"%1\" kan ikke lagres i innstillingsfilen.").arg(section));
    if (keyLine < 0 && !fitsTheFile(key, false))
        throw Error(QStringLiteral("Nøkkelnavnet \"%1\" kan ikke lagres i innstillingsfilen.").arg(key));

    const QByteArray encodedValue = encodedOneLine(value);
    const auto absent = [](int) { return false; };
    if (newSection) {
        Section s;
        s.name = section.toString();
        QByteArray header("[");
        cp1252::appendEncoded(header, s.name);
        header.append(']');
        s.lines.push_back(ownedLine(header, newEol_));
        s.indexed = true;
        sectionNumber = int(sections_.size());
        insertNew(sectionIndex_, hashName(section), sectionNumber, absent);
        sections_.push_back(std::move(s));
    }
    Section& s = sections_[sectionNumber];

    if (keyLine >= 0) {
        // The name takes the writer's spelling (names match without regard to
        // case, so every reader finds the key as before); the blanks around the
        // name and up to the value stay as they are.
        Line& line = s.lines[keyLine];
        const QByteArrayView old = textOf(line);
        const char* b = old.data();
        const char* e = b + old.size();
        const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
        const char* v = eq + 1;
        const char* nameBegin = b;
        const char* nameEnd = eq;
        trim(nameBegin, nameEnd);
        // In a "key = value" line the blanks after "=" are spacing and are
        // kept, unless the new value brings blanks of its own. In "key=value"
        // what follows "=" is all value: a value that starts with blanks
        // ("  :  ") is then replaced whole, and nothing adds up over writes.
        const bool spaced = eq > b && isBlank(eq[-1]);
        const bool valueStartsBlank = !encodedValue.isEmpty() && isBlank(encodedValue.front());
        while (spaced && !valueStartsBlank && v < e && isBlank(*v))
            ++v;
        // A line that already reads so stays as it is (a save of every setting
        // rewrites mostly unchanged values).
        const bool sameSpelling = spelledAs(nameBegin, nameEnd - nameBegin, key);
        const bool sameValue = QByteArrayView(v, e - v) == QByteArrayView(encodedValue);
        if (sameSpelling && sameValue)
            return;
        if (!sameValue) {
            // A weak change remembers the value it replaces, as a read gives it.
            QString base;
            if (strength == Strength::Weak) {
                const char* vb = eq + 1;
                const char* ve = e;
                trim(vb, ve);
                base = cp1252::decode(vb, ve - vb);
            }
            recordChange(section, key, value, strength, &base);
        }
        QByteArray name(nameBegin, nameEnd - nameBegin);
        if (!sameSpelling && fitsTheFile(key, false))
            name = cp1252::encode(key);
        QByteArray text;
        text.reserve((v - b) + name.size() + encodedValue.size());
        text.append(b, nameBegin - b);
        text.append(name);
        text.append(nameEnd, v - nameEnd);
        text.append(encodedValue);
        setText(line, text);
        return;
    }

    recordChange(section, key, value, strength, nullptr);
    QByteArray text = cp1252::encode(key);
    text.append('=');
    text.append(encodedValue);
    // Every key line of the section lies at or before lastKeyLine, so the
    // insertion moves no line the key table points to.
    const int at = s.lastKeyLine + 1;
    s.lines.insert(s.lines.begin() + at, ownedLine(text, newEol_));
    s.lastKeyLine = at;
    insertNew(s.keys, hashName(key), at, absent);
}

bool MemIniFile::hasSection(QStringView section) const { return findSectionNumber(section) >= 0; }

QStringList MemIniFile::sectionNames() const
{
    QStringList names;
    for (const Section& s : sections_) {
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
    std::vector<int> lines;
    lines.reserve(std::size_t(s->keys.count));
    for (const Cell& cell : s->keys.cells) {
        if (cell.at >= 0)
            lines.push_back(cell.at);
    }
    std::sort(lines.begin(), lines.end());
    names.reserve(qsizetype(lines.size()));
    for (const int at : lines) {
        const NameBytes n = keyNameOf(textOf(s->lines[std::size_t(at)]));
        names.append(cp1252::decode(n.data, n.size));
    }
    return names;
}

} // namespace platform
