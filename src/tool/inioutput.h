#pragma once
// What oppsett-ini prints: texts in UTF-8 (the terminal's encoding), or with
// --raw the bytes the settings file stores (code page 1252); the listing of
// sections and keys as lines or as JSON; messages on stderr.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {
class MemIniFile;
}

namespace oppsettini {

// Collects what goes to stdout, written at once by flush().
class Output {
public:
    explicit Output(bool raw) : raw_(raw) {}
    void line(const QString& text);
    void bytes(const QByteArray& bytes) { out_.append(bytes); }
    // False when stdout could not take it all.
    bool flush();

private:
    bool raw_;
    QByteArray out_;
};

// "SECTION.KEY=VALUE" for every key of the sections, in the file's order.
void ListLines(Output& out, const platform::MemIniFile& store, const QStringList& sections);
// One object holding one object per section, its keys in the file's order:
// {"STANDARD": {"Firma_Navn": "..."}}.
QByteArray ListJson(const platform::MemIniFile& store, const QStringList& sections);

// One changed key as a dry run and diff print it: "SECTION.KEY: from -> to";
// a side without the key is kMissingValue.
inline const QString kMissingValue = QStringLiteral("(mangler)");
QString ChangeLine(const QString& section, const QString& key, const QString& from, const QString& to);

// "oppsett-ini: <text>" on stderr.
void Complain(const QString& text);

} // namespace oppsettini
