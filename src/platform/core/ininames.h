#pragma once
// The settings store's names: compared and hashed without regard to case,
// straight from the file's code page 1252 bytes, and kept in open-addressing
// tables. Inline, as the store's every read and write goes through them.

#include "platform/core/cp1252.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::detail {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline void trim(const char*& b, const char*& e)
{
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
}

// ---- Names without regard to case ----
//
// Two names are the same when they have as many UTF-16 units and the units are
// the same after simple case folding (a = A, ø = Ø, ÿ = Ÿ, µ = μ). The names in
// the file are code page 1252 bytes, which fold through a table of their 256
// characters, so a name in a line is hashed and compared without decoding it.

struct FoldTables {
    char16_t byte[256];   // the folded character of each code page 1252 byte
    char16_t latin1[256]; // the folded character of U+0000 to U+00FF
    FoldTables()
    {
        for (int i = 0; i < 256; ++i) {
            byte[i] = char16_t(QChar::toCaseFolded(char32_t(cp1252::toUnicode(static_cast<unsigned char>(i)))));
            latin1[i] = char16_t(QChar::toCaseFolded(char32_t(i)));
        }
    }
};
// Made at first use, so that no order of static initialisation can see it empty.
inline const FoldTables& folds()
{
    static const FoldTables tables;
    return tables;
}

inline char16_t foldUnit(const FoldTables& f, char16_t c)
{
    // A surrogate folds to itself; no name in the file holds one.
    return c < 0x100 ? f.latin1[c] : char16_t(QChar::toCaseFolded(char32_t(c)));
}

inline char16_t foldByte(const FoldTables& f, char b) { return f.byte[static_cast<unsigned char>(b)]; }

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

inline std::uint32_t finish(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

inline std::uint32_t hashName(QStringView name)
{
    const FoldTables& f = folds();
    std::uint32_t h = kFnvBasis;
    for (const QChar c : name)
        h = (h ^ foldUnit(f, c.unicode())) * kFnvPrime;
    return finish(h);
}

inline std::uint32_t hashName(const char* p, qsizetype n)
{
    const FoldTables& f = folds();
    std::uint32_t h = kFnvBasis;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ foldByte(f, p[i])) * kFnvPrime;
    return finish(h);
}

inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const FoldTables& f = folds();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldUnit(f, a[i].unicode()) != foldUnit(f, b[i].unicode()))
            return false;
    }
    return true;
}

inline bool sameName(QStringView a, const char* p, qsizetype n)
{
    if (a.size() != n)
        return false;
    const FoldTables& f = folds();
    for (qsizetype i = 0; i < n; ++i) {
        if (foldUnit(f, a[i].unicode()) != foldByte(f, p[i]))
            return false;
    }
    return true;
}

inline bool sameName(const char* p, qsizetype n, const char* q, qsizetype m)
{
    if (n != m)
        return false;
    const FoldTables& f = folds();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i] && foldByte(f, p[i]) != foldByte(f, q[i]))
            return false;
    }
    return true;
}

// The key name of a key line: the text before its first "=", trimmed.
struct NameBytes {
    const char* data;
    qsizetype size;
};

inline NameBytes keyNameOf(QByteArrayView line)
{
    const char* b = line.data();
    const char* e = static_cast<const char*>(std::memchr(b, '=', size_t(line.size())));
    trim(b, e);
    return {b, e - b};
}

// ---- The open-addressing name tables (linear probing, at most half full) ----

template <class Table, class Same> int lookup(const Table& t, std::uint32_t hash, Same same)
{
    if (t.cells.empty())
        return -1;
    const std::size_t mask = t.cells.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const auto& cell = t.cells[i];
        if (cell.at < 0)
            return -1;
        if (cell.hash == hash && same(cell.at))
            return cell.at;
    }
}

template <class Table> void grow(Table& t)
{
    auto old = std::move(t.cells);
    t.cells.clear();
    t.cells.resize(old.empty() ? 8 : old.size() * 2, {0u, -1});
    const std::size_t mask = t.cells.size() - 1;
    for (const auto& cell : old) {
        if (cell.at < 0)
            continue;
        std::size_t i = cell.hash & mask;
        while (t.cells[i].at >= 0)
            i = (i + 1) & mask;
        t.cells[i] = cell;
    }
}

// Adds the name at `at` unless the table has it already; false when it has.
template <class Table, class Same> bool insertNew(Table& t, std::uint32_t hash, int at, Same same)
{
    if (std::size_t(t.count + 1) * 2 > t.cells.size())
        grow(t);
    const std::size_t mask = t.cells.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& cell = t.cells[i];
        if (cell.at < 0) {
            cell = {hash, at};
            ++t.count;
            return true;
        }
        if (cell.hash == hash && same(cell.at))
            return false;
    }
}

} // namespace platform::detail
