/*
 * Gathers stdout text in a buffer and formats store listings as lines or JSON. Output encodes each
 * line as it is added and writes nothing until flush. ListJson returns UTF-8 bytes for the caller
 * to pass on, while Complain writes to stderr at once, ahead of anything still buffered.
 */
#include "tool/inioutput.h"

#include "platform/core/cp1252.h"
#include "platform/core/inifile.h"

#include <cstdio>

namespace oppsettini {

void Output::line(const QString& text)
{
    out_.append(raw_ ? platform::cp1252::encode(text) : text.toUtf8());
    out_.append('\n');
}

bool Output::flush()
{
    // An empty buffer succeeds. fflush is tested too, since stdio may report a failed write only
    // then.
    const bool ok = std::fwrite(out_.constData(), 1, size_t(out_.size()), stdout) == size_t(out_.size())
        && std::fflush(stdout) == 0;
    // Cleared after a failure too, so a second flush cannot repeat part of the text.
    out_.clear();
    return ok;
}

void ListLines(Output& out, const platform::MemIniFile& store, const QStringList& sections)
{
    for (const QString& section : sections) {
        for (const QString& key : store.keyNames(section))
            out.line(section + u'.' + key + u'=' + store.readString(section, key));
    }
}

namespace {

void appendJsonString(QByteArray& out, const QString& text)
{
    out.append('"');
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out.append(escaped);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace

QByteArray ListJson(const platform::MemIniFile& store, const QStringList& sections)
{
    QByteArray out("{");
    bool firstSection = true;
    for (const QString& section : sections) {
        out.append(firstSection ? "\n  " : ",\n  ");
        firstSection = false;
        appendJsonString(out, section);
        out.append(": {");
        bool firstKey = true;
        for (const QString& key : store.keyNames(section)) {
            out.append(firstKey ? "\n    " : ",\n    ");
            firstKey = false;
            appendJsonString(out, key);
            out.append(": ");
            appendJsonString(out, store.readString(section, key));
        }
        // A section without keys closes on the same line, as "{}".
        out.append(firstKey ? "}" : "\n  }");
    }
    out.append(firstSection ? "}\n" : "\n}\n");
    return out;
}

void Complain(const QString& text)
{
    const QByteArray line = QStringLiteral("oppsett-ini: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

QString ChangeLine(const QString& section, const QString& key, const QString& from, const QString& to)
{
    // One arg call fills all four places, so a "%3" inside a value stays as it is.
    return QStringLiteral("%1.%2: %3 -> %4").arg(section, key, from, to);
}

} // namespace oppsettini
