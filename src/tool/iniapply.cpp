/*
 * Parses a file of wanted settings and applies it to an in-memory store, in two steps. ParseWanted
 * turns the bytes into a list of entries and passes each name and value through CheckText, so one
 * bad line refuses the file before the store is touched. ApplyWanted then takes the entries in
 * order, reads what the store holds and records a Difference only where something changes. Saving
 * the store is left to the caller.
 */
#include "tool/iniapply.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"

#include <QStringDecoder>

namespace oppsettini {

namespace {

Failure refused(const QString& message) { return Failure{kRefused, message}; }

// Strips spaces and tabs only, so a stray carriage return stays in the text and CheckText can
// refuse it.
QString trimmedBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b).toString();
}

// The first character of the text that code page 1252 cannot hold.
QString firstForeign(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, so that the message can show it whole: in
        // "a" followed by an emoji, the step at index 1 takes two units and returns both.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (!platform::cp1252::canEncode(one))
            return one;
        i += n - 1;
    }
    return {};
}

} // namespace

void CheckText(const QString& text, const QString& what, int limit)
{
    // The length counts UTF-16 units, and the limit itself still passes: with a limit of 10, 10
    // units pass and 11 are refused.
    if (text.size() > limit)
        throw refused(QStringLiteral("%1 har %2 tegn, men programmene som bruker innstillingsfilen, leser bare de "
                                     "første %3.")
                          .arg(what, QString::number(text.size()), QString::number(limit)));
    if (text.contains(u'\n') || text.contains(u'\r'))
        throw refused(QStringLiteral("%1 har et linjeskift, og en verdi i innstillingsfilen er én linje.").arg(what));
    const QString foreign = firstForeign(text);
    // The code point is shown in hex with at least four digits: "ā" gives 101 and so U+0101, while
    // a surrogate pair is joined first and gives five or six.
    if (!foreign.isEmpty())
        throw refused(
            QStringLiteral("%1 har tegnet «%2» (U+%3), som innstillingsfilen (tegnsett Windows-1252) ikke kan "
                           "lagre.")
                .arg(what, foreign,
                     QString::number(foreign.size() == 2 ? QChar::surrogateToUcs4(foreign[0], foreign[1])
                                                         : foreign[0].unicode(),
                                     16)
                         .toUpper()
                         .rightJustified(4, u'0')));
}

std::vector<Wanted> ParseWanted(const QByteArray& bytes, const QString& fileName)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw refused(QStringLiteral("%1 er ikke skrevet i UTF-8.").arg(fileName));
    std::vector<Wanted> wanted;
    QString section;
    bool inSection = false;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = int(i + 1);
        const QString where = QStringLiteral("%1, linje %2").arg(fileName).arg(number);
        const QString t = trimmedBlanks(line);
        if (t.isEmpty())
            continue;
        if (t.startsWith(u';')) {
            const QString rest = t.mid(1);
            // The word counts only right after the semicolon and when a blank, a tab or the end
            // follows it: ";UNSET Firma" removes Firma, while "; unset Firma" and ";unsettled" are
            // comments.
            if (!rest.startsWith(QLatin1String("unset"), Qt::CaseInsensitive)
                || (rest.size() > 5 && rest[5] != u' ' && rest[5] != u'\t'))
                continue; // a comment
            const QString key = trimmedBlanks(QStringView(rest).mid(5));
            if (key.isEmpty())
                throw refused(QStringLiteral("%1: «;unset» uten nøkkelnavn.").arg(where));
            if (!inSection)
                throw refused(QStringLiteral("%1: «;unset %2» står før den første seksjonen.").arg(where, key));
            CheckText(key, QStringLiteral("Nøkkelnavnet på %1").arg(where), hs_reg::kMaxText);
            wanted.push_back(Wanted{section, key, {}, true, number});
            continue;
        }
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close < 0)
                throw refused(QStringLiteral("%1: seksjonslinjen mangler «]».").arg(where));
            section = trimmedBlanks(QStringView(t).mid(1, close - 1));
            if (section.isEmpty())
                throw refused(QStringLiteral("%1: seksjonen har ikke noe navn.").arg(where));
            CheckText(section, QStringLiteral("Seksjonsnavnet på %1").arg(where), hs_reg::kMaxSection);
            inSection = true;
            continue;
        }
        // The first "=" splits the line, so "A=b=c" sets A to "b=c" and "A=" sets it to an empty
        // value.
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0)
            throw refused(
                QStringLiteral("%1: linjen er verken en seksjon, en nøkkel med «=» eller «;unset».").arg(where));
        const QString key = trimmedBlanks(QStringView(t).left(eq));
        if (key.isEmpty())
            throw refused(QStringLiteral("%1: nøkkelen har ikke noe navn.").arg(where));
        if (!inSection)
            throw refused(QStringLiteral("%1: nøkkelen «%2» står før den første seksjonen.").arg(where, key));
        const QString value = trimmedBlanks(QStringView(t).mid(eq + 1));
        CheckText(key, QStringLiteral("Nøkkelnavnet på %1").arg(where), hs_reg::kMaxText);
        CheckText(value, QStringLiteral("Verdien på %1").arg(where), hs_reg::kMaxText);
        wanted.push_back(Wanted{section, key, value, false, number});
    }
    return wanted;
}

std::vector<Difference> ApplyWanted(platform::MemIniFile& store, const std::vector<Wanted>& wanted)
{
    std::vector<Difference> differences;
    for (const Wanted& w : wanted) {
        Difference d;
        d.section = w.section;
        d.key = w.key;
        // Reads the store as earlier entries left it: with A=1 stored, the lines A=2 and A=1 yield
        // two differences, 1 to 2 and 2 to 1.
        d.hadOld = store.read(w.section, w.key, &d.oldValue);
        d.remove = w.remove;
        d.newValue = w.value;
        if (w.remove) {
            if (!d.hadOld)
                continue;
            store.remove(w.section, w.key);
        } else {
            // The key has to exist for a value to count as unchanged, so an empty value for a
            // missing key is still written and reported.
            if (d.hadOld && d.oldValue == w.value)
                continue;
            // Entries before the failing one stay applied in the store, so a caller that saved it
            // after this throw would write only part of the file's changes.
            try {
                store.write(w.section, w.key, w.value);
            } catch (const platform::Error& e) {
                throw refused(QStringLiteral("Linje %1: %2").arg(w.line).arg(e.message()));
            }
        }
        differences.push_back(std::move(d));
    }
    return differences;
}

} // namespace oppsettini
