// libFuzzer target: the in-memory settings file and the code page 1252 table.
//
// The input is a settings file, and its last bytes choose a few writes. For
// every input:
//  - the code page table turns every byte into one character and back;
//  - a load followed by content() gives back the very same bytes;
//  - every key reads as an independent reading of the layout says, also when
//    named in other letter case;
//  - after the writes every key reads as written (or as before, for the rest),
//    in memory and after a load of the saved bytes, and the saved bytes hold no
//    key that was neither there before nor written;
//  - every line that no write touched comes back byte for byte, in its order;
//  - a write the file layout cannot hold fails with platform::Error and changes
//    nothing.
// A failed check aborts, which libFuzzer reports with the input that caused it.

#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using platform::MemIniFile;

namespace {

[[noreturn]] void failed(const char* what, int line)
{
    std::fprintf(stderr, "fuzz_inifile: check failed at line %d: %s\n", line, what);
    std::abort();
}

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            failed(#cond, __LINE__);                                                                                   \
    } while (0)

// ---- The code page table ----

void checkCodePage(const QByteArray& bytes)
{
    const QString text = platform::cp1252::decode(bytes);
    CHECK(text.size() == bytes.size());
    CHECK(platform::cp1252::canEncode(text));
    CHECK(platform::cp1252::encode(text) == bytes);

    // The same bytes read as UTF-16 text: one byte (or "?") per character, a
    // surrogate pair counting as one character.
    QString units;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    const QByteArray encoded = platform::cp1252::encode(units);
    bool all = true;
    qsizetype at = 0;
    for (qsizetype i = 0; i < units.size(); ++i, ++at) {
        const char16_t c = units[i].unicode();
        CHECK(at < encoded.size());
        unsigned char b = 0;
        if (platform::cp1252::fromUnicode(c, &b)) {
            CHECK(uchar(encoded[at]) == b);
            CHECK(platform::cp1252::toUnicode(b) == c);
        } else {
            all = false;
            CHECK(encoded[at] == '?');
            if (QChar::isHighSurrogate(c) && i + 1 < units.size() && QChar::isLowSurrogate(units[i + 1].unicode()))
                ++i;
        }
    }
    CHECK(at == encoded.size());
    CHECK(platform::cp1252::canEncode(units) == all);
    if (all)
        CHECK(platform::cp1252::decode(encoded) == units);
}

// ---- An independent reading of the layout ----

enum Eol { EolNone, EolLf, EolCrLf, EolCr };

struct Line {
    QByteArray text;
    Eol eol;
};

std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    QByteArray text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            lines.push_back({text, EolLf});
            text.clear();
        } else if (c == '\r') {
            const bool crlf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
            lines.push_back({text, crlf ? EolCrLf : EolCr});
            text.clear();
            if (crlf)
                ++i;
        } else {
            text.append(c);
        }
    }
    if (!text.isEmpty())
        lines.push_back({text, EolNone});
    return lines;
}

QByteArray trimmed(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.mid(b, e - b);
}

QString fold(const QString& s) { return s.toCaseFolded(); }

struct Key {
    QString name;
    QString value;
    int line;
};

struct Section {
    QString name;
    int line;
    std::vector<Key> keys;
    std::map<QString, int> first; // folded name -> index into keys
};

struct Model {
    std::vector<Line> lines;
    std::vector<Section> sections; // every section line, in file order
    std::map<QString, int> first;  // folded name -> index into sections

    explicit Model(const QByteArray& bytes) : lines(splitLines(bytes))
    {
        int current = -1; // the lines before the first section belong to none
        for (int i = 0; i < int(lines.size()); ++i) {
            // A UTF-8 byte order mark at the file's start is no part of its first line.
            const QByteArray& text = lines[i].text;
            const QByteArray t = trimmed(i == 0 && text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text);
            if (t.startsWith('[')) {
                QByteArray name = t.mid(1);
                const qsizetype close = name.indexOf(']');
                if (close >= 0)
                    name.truncate(close);
                Section s{platform::cp1252::decode(trimmed(name)), i, {}, {}};
                current = int(sections.size());
                first.try_emplace(fold(s.name), current);
                sections.push_back(std::move(s));
                continue;
            }
            if (t.isEmpty() || t.startsWith(';') || current < 0)
                continue;
            const qsizetype eq = t.indexOf('=');
            if (eq < 0)
                continue;
            Section& s = sections[current];
            Key k{platform::cp1252::decode(trimmed(t.left(eq))), platform::cp1252::decode(trimmed(t.mid(eq + 1))), i};
            s.first.try_emplace(fold(k.name), int(s.keys.size()));
            s.keys.push_back(std::move(k));
        }
    }

    const Section* section(const QString& name) const
    {
        const auto it = first.find(fold(name));
        return it == first.end() ? nullptr : &sections[it->second];
    }

    const Key* key(const QString& sectionName, const QString& keyName) const
    {
        const Section* s = section(sectionName);
        if (!s)
            return nullptr;
        const auto it = s->first.find(fold(keyName));
        return it == s->first.end() ? nullptr : &s->keys[it->second];
    }

    // Section and key names as spelled at their first occurrence, in file order.
    std::vector<std::pair<QString, QStringList>> firsts() const
    {
        std::vector<std::pair<QString, QStringList>> out;
        for (const auto& s : sections) {
            if (section(s.name) != &s)
                continue;
            QStringList keys;
            for (const auto& k : s.keys) {
                if (key(s.name, k.name) == &k)
                    keys.append(k.name);
            }
            out.emplace_back(s.name, keys);
        }
        return out;
    }
};

void checkReadsAsModel(const MemIniFile& ini, const Model& m)
{
    QStringList sections;
    for (const auto& [name, keys] : m.firsts()) {
        sections.append(name);
        CHECK(ini.hasSection(name));
        CHECK(ini.hasSection(name.toUpper()) == (m.section(name.toUpper()) != nullptr));
        CHECK(ini.keyNames(name) == keys);
        for (const QString& k : keys) {
            QString value;
            CHECK(ini.read(name, k, &value));
            CHECK(value == m.key(name, k)->value);
            // Other letter case finds what the model finds.
            for (const QString& other : {k.toUpper(), k.toLower()}) {
                const Key* expected = m.key(name.toLower(), other);
                CHECK(ini.read(name.toLower(), other, &value) == (expected != nullptr));
                if (expected)
                    CHECK(value == expected->value);
            }
        }
    }
    CHECK(ini.sectionNames() == sections);
}

// Whether a section or key line made from the name reads back as that name.
bool sectionFits(const QString& name)
{
    if (!platform::cp1252::canEncode(name))
        return false;
    const Model m("[" + platform::cp1252::encode(name) + "]\r\n");
    return m.sections.size() == 1 && m.sections[0].name == name;
}

bool keyFits(const QString& name)
{
    if (!platform::cp1252::canEncode(name))
        return false;
    const Model m("[s]\r\n" + platform::cp1252::encode(name) + "=v\r\n");
    return m.sections.size() == 1 && m.sections[0].keys.size() == 1 && m.sections[0].keys[0].name == name;
}

// ---- The writes the input asks for ----

struct Rng {
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
};

// Names the file can hold: no blank at either end, no line break, code page 1252 only.
constexpr char16_t kNameChars[] = {u'a',   u'b',   u'c',   u'x',   u'y',   u'z',   u'A',   u'B',   u'C',   u'X',
                                   u'Y',   u'Z',   u'0',   u'1',   u'2',   u'9',   u'_',   u'-',   u'.',   u'\\',
                                   u' ',   u'[',   u']',   0x00E6, 0x00F8, 0x00E5, 0x00C6, 0x00D8, 0x00C5, 0x00DF,
                                   0x00B5, 0x00FF, 0x0178, 0x0160, 0x0161, 0x0152, 0x0153, 0x20AC, 0x0081};
// What else a caller could hand over (the last two: a lone surrogate each).
constexpr char16_t kHostileChars[] = {u'=',   u'[',   u']',   u';',   u'#',   u' ',   u'\t',  u'\r', u'\n',
                                      0x4E2D, 0x212A, 0x0130, 0x03BC, 0x00B5, 0x00DF, 0xD800, 0xDC00};
// Values: anything; line breaks become blanks and unencodable characters "?".
constexpr char16_t kValueChars[] = {u'a',  u'v',  u'0',   u' ',   u'\t',  u'=',   u';',   u'[',   u']',  u'"',
                                    u'\r', u'\n', 0x00F8, 0x20AC, 0x0081, 0x009D, 0x4E2D, 0xD83D, 0xDE00};

QString randomText(Rng& rng, const char16_t* chars, int count, int maxLength)
{
    QString s;
    const int n = rng.below(maxLength + 1);
    for (int i = 0; i < n; ++i)
        s.append(QChar(chars[rng.below(count)]));
    return s;
}

QString nameFor(Rng& rng, bool hostile, bool isKey)
{
    constexpr int nameCount = int(std::size(kNameChars));
    constexpr int hostileCount = int(std::size(kHostileChars));
    QString s;
    const int n = 1 + rng.below(10);
    for (int i = 0; i < n; ++i) {
        if (hostile && rng.below(3) == 0)
            s.append(QChar(kHostileChars[rng.below(hostileCount)]));
        else
            s.append(QChar(kNameChars[rng.below(nameCount)]));
    }
    if (!hostile) {
        if (s.front() == u' ')
            s.front() = u'x';
        if (s.back() == u' ')
            s.back() = u'x';
        if (isKey && s.front() == u'[')
            s.front() = u'y';
        if (!isKey)
            s.replace(u']', u'x');
    }
    return s;
}

// What a read gives back after the value was written.
QString expectedValue(const QString& value)
{
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    return platform::cp1252::decode(trimmed(platform::cp1252::encode(oneLine)));
}

QString caseVariant(Rng& rng, const QString& name)
{
    switch (rng.below(3)) {
    case 0:
        return name.toUpper();
    case 1:
        return name.toLower();
    default:
        return name;
    }
}

struct Written {
    QString section;
    QString key;
    QString value; // as a read gives it back
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The writes come from the input's last bytes, the file is the rest.
    const int writeCount = input.ConsumeIntegralInRange<int>(0, 6);
    std::vector<std::uint64_t> ops;
    for (int i = 0; i < writeCount; ++i)
        ops.push_back(input.ConsumeIntegral<std::uint64_t>());
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    const QByteArray file(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

    checkCodePage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    MemIniFile ini;
    ini.setContent(file);
    CHECK(ini.content() == file);
    const Model before(file);
    checkReadsAsModel(ini, before);

    const auto firsts = before.firsts();
    std::vector<Written> written;
    for (const std::uint64_t op : ops) {
        Rng rng{op | 1};
        QString section;
        QString key;
        const int kind = rng.below(4);
        if (kind <= 1 && !firsts.empty()) {
            const auto& [name, keys] = firsts[std::size_t(rng.below(int(firsts.size())))];
            section = caseVariant(rng, name);
            key = (kind == 0 && !keys.isEmpty()) ? caseVariant(rng, keys[rng.below(int(keys.size()))])
                                                 : nameFor(rng, false, true);
        } else {
            section = nameFor(rng, kind == 3, false);
            key = nameFor(rng, kind == 3, true);
        }
        const QString value = randomText(rng, kValueChars, int(std::size(kValueChars)), 12);

        if (std::getenv("FUZZ_VERBOSE"))
            std::fprintf(stderr, "write [%s] %s = %s\n", qUtf8Printable(section), qUtf8Printable(key),
                         qUtf8Printable(value));
        const QByteArray was = ini.content();
        const bool newSection = !ini.hasSection(section);
        const bool newKey = !ini.read(section, key, nullptr);
        const bool fits = (!newSection || sectionFits(section)) && (!newKey || keyFits(key));
        try {
            ini.write(section, key, value);
        } catch (const platform::Error&) {
            // Only a name the file cannot hold is refused, and nothing changes.
            CHECK(!fits);
            CHECK(ini.content() == was);
            continue;
        }
        CHECK(fits);
        QString got;
        CHECK(ini.read(section, key, &got));
        CHECK(got == expectedValue(value));
        written.push_back({section, key, got});
    }

    // The last write of a key is what it holds.
    auto lastWrite = [&](const QString& section, const QString& key) -> const Written* {
        const Written* found = nullptr;
        for (const Written& w : written) {
            if (fold(w.section) == fold(section) && fold(w.key) == fold(key))
                found = &w;
        }
        return found;
    };

    const QByteArray saved = ini.content();
    MemIniFile again;
    again.setContent(saved);
    CHECK(again.content() == saved);
    const Model after(saved);
    checkReadsAsModel(again, after);

    // Every key reads as written, or as before; and nothing else appears.
    for (const Written& w : written) {
        const Written* last = lastWrite(w.section, w.key);
        QString got;
        CHECK(ini.read(w.section, w.key, &got) && got == last->value);
        const Key* k = after.key(w.section, w.key);
        CHECK(k && k->value == last->value);
    }
    for (const auto& [name, keys] : firsts) {
        for (const QString& k : keys) {
            if (lastWrite(name, k))
                continue;
            const Key* now = after.key(name, k);
            CHECK(now && now->value == before.key(name, k)->value);
        }
    }
    for (const auto& [name, keys] : after.firsts()) {
        for (const QString& k : keys) {
            if (lastWrite(name, k))
                continue;
            const Key* old = before.key(name, k);
            CHECK(old && old->value == after.key(name, k)->value);
        }
    }

    // The lines no write touched, in their order and byte for byte. Only the
    // old last line may gain a line end, when something was added after it.
    std::vector<bool> touchedBefore(before.lines.size()), touchedAfter(after.lines.size());
    for (const Written& w : written) {
        if (const Key* k = before.key(w.section, w.key))
            touchedBefore[std::size_t(k->line)] = true;
        touchedAfter[std::size_t(after.key(w.section, w.key)->line)] = true;
        if (!before.section(w.section))
            touchedAfter[std::size_t(after.section(w.section)->line)] = true;
    }
    std::vector<Line> keptBefore, keptAfter;
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
        if (!touchedBefore[i])
            keptBefore.push_back(before.lines[i]);
    }
    for (std::size_t i = 0; i < after.lines.size(); ++i) {
        if (!touchedAfter[i])
            keptAfter.push_back(after.lines[i]);
    }
    CHECK(keptBefore.size() == keptAfter.size());
    for (std::size_t i = 0; i < keptBefore.size(); ++i) {
        CHECK(keptBefore[i].text == keptAfter[i].text);
        CHECK(keptBefore[i].eol == keptAfter[i].eol || keptBefore[i].eol == EolNone);
    }
    return 0;
}
