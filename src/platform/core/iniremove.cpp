// The settings store's removals: a key's lines, a whole section.
#include "platform/core/inifile.h"

#include "platform/core/ininames.h"

#include <cstring>

namespace platform {

using namespace detail;

bool MemIniFile::remove(QStringView section, QStringView key)
{
    const QString name = key.toString();
    const bool removed = removeLines(section, &name);
    // Recorded even when nothing is here: another program may have added the
    // key since, and the save removes it from its content too.
    QString id = section.toString().toCaseFolded();
    id.append(QChar(0));
    id.append(name.toCaseFolded());
    const auto it = changeIndex_.constFind(id);
    if (it != changeIndex_.constEnd()) {
        Change& c = changes_[std::size_t(*it)];
        c.kind = ChangeKind::RemoveKey;
        c.value.clear();
        c.strong = true;
        return removed;
    }
    changeIndex_.insert(id, int(changes_.size()));
    Change c;
    c.section = section.toString();
    c.key = name;
    c.kind = ChangeKind::RemoveKey;
    changes_.push_back(std::move(c));
    return removed;
}

bool MemIniFile::removeSection(QStringView section)
{
    const bool removed = removeLines(section, nullptr);
    // What this run changed in the section before is gone with it; what it
    // writes there after comes after the removal.
    std::vector<Change> kept;
    for (Change& c : changes_) {
        if (!sameName(QStringView(c.section), section))
            kept.push_back(std::move(c));
    }
    Change c;
    c.section = section.toString();
    c.kind = ChangeKind::RemoveSection;
    kept.push_back(std::move(c));
    changes_ = std::move(kept);
    indexChanges();
    return removed;
}

// Removes the key's lines in the first section of the name (with no key: every
// section of the name, whole), then indexes the rest anew as a load does. The
// changes, the stamp and the line end of new lines stay.
bool MemIniFile::removeLines(QStringView section, const QString* key)
{
    const int first = findSectionNumber(section);
    if (first < 0)
        return false;
    bool removed = false;
    if (key) {
        Section& s = sections_[std::size_t(first)];
        for (std::size_t i = 1; i < s.lines.size();) {
            const QByteArrayView text = textOf(s.lines[i]);
            const char* b = text.data();
            const char* e = b + text.size();
            trim(b, e);
            if (b < e && *b != ';' && std::memchr(b, '=', size_t(e - b))) {
                const NameBytes n = keyNameOf(text);
                if (sameName(QStringView(*key), n.data, n.size)) {
                    s.lines.erase(s.lines.begin() + std::ptrdiff_t(i));
                    removed = true;
                    continue;
                }
            }
            ++i;
        }
    } else {
        for (std::size_t i = 1; i < sections_.size();) {
            if (sameName(QStringView(sections_[i].name), section)) {
                sections_.erase(sections_.begin() + std::ptrdiff_t(i));
                removed = true;
                continue;
            }
            ++i;
        }
    }
    if (!removed)
        return false;
    const QByteArray rest = content();
    auto changes = std::move(changes_);
    const FileStamp stamp = stamp_;
    const std::uint8_t eol = newEol_;
    const bool tookIn = tookInOther_;
    setContent(rest);
    changes_ = std::move(changes);
    indexChanges();
    stamp_ = stamp;
    newEol_ = eol;
    tookInOther_ = tookIn;
    return true;
}

} // namespace platform
