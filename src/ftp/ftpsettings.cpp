/*
 * Moves the FTP settings from their section of the settings store into the one ConnectionSettings
 * object the whole run shares, and converts the password to and from its stored form.
 * LoadFTPSettings overwrites every field of that object, while WriteFTPDefaults changes only the
 * store, so a load must follow before the defaults show up in Connection().
 */
#include "ftp/ftpsettings.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"

#ifndef OPPSETT_FTP_DEFAULT_HOST
#error "OPPSETT_FTP_DEFAULT_HOST is set by the build"
#endif

namespace ftpunit {

namespace {

ConnectionSettings startValues()
{
    return {DefaultServer(), QString(), DefaultUser(), DefaultPassword(), 21, false, QString()};
}

ConnectionSettings& connection()
{
    // Built on the first call, so the order in which other units' statics are initialised does not
    // matter.
    static ConnectionSettings c = startValues();
    return c;
}

const QString kSectionName = QString::fromLatin1(kSection);

unsigned char byteOf(QChar c)
{
    // A character outside code page 1252 becomes "?" and cannot be recovered by unscrambling.
    unsigned char b;
    return platform::cp1252::fromUnicode(c.unicode(), &b) ? b : static_cast<unsigned char>('?');
}

} // namespace

ConnectionSettings& Connection() { return connection(); }

void ResetConnection() { connection() = startValues(); }

QString DefaultServer() { return QString::fromUtf8(OPPSETT_FTP_DEFAULT_HOST); }
QString DefaultUser() { return QString::fromUtf8(OPPSETT_FTP_DEFAULT_USER); }
QString DefaultPassword() { return QString::fromUtf8(OPPSETT_FTP_DEFAULT_PASSWORD); }

QString ScramblePassword(const QString& plain)
{
    QString out(QStringLiteral("z"));
    // Each byte is raised by its position counted from 1, modulo 256, between a leading "z" and a
    // final "2": "AB" (65, 66) becomes 66, 68 and is stored as "zBD2".
    for (qsizetype i = 0; i < plain.size(); ++i)
        out.append(QChar(platform::cp1252::toUnicode(static_cast<unsigned char>((byteOf(plain[i]) + i + 1) & 0xFF))));
    out.append(u'2');
    return out.left(hs_reg::kMaxText);
}

QString UnscramblePassword(const QString& stored)
{
    // Two characters or fewer hold no password between the marks; an empty one is stored as "z2".
    if (stored.size() <= 2)
        return {};
    const QString inner = stored.mid(1, stored.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i)
        out.append(QChar(platform::cp1252::toUnicode(static_cast<unsigned char>((byteOf(inner[i]) - (i + 1)) & 0xFF))));
    return out;
}

// The suite's programs find STANDARD current after these, as they always
// have, also when the store is not loaded and a read fails.
void LoadFTPSettings()
{
    hs_reg::ResetIniSection();
    const hs_reg::Section section(kSectionName);
    ConnectionSettings& c = Connection();
    c.serverName = section.readString(QStringLiteral("server"));
    c.remoteFolder = section.readString(QStringLiteral("folder"));
    c.userName = section.readString(QStringLiteral("username"));
    c.password = UnscramblePassword(section.readString(QStringLiteral("password")));
    c.port = section.readInteger(QStringLiteral("port"));
    c.ssl = section.readBool(QStringLiteral("ssl"));
    c.caFile = section.readString(QStringLiteral("cafile"));
}

void WriteFTPDefaults()
{
    hs_reg::ResetIniSection();
    const hs_reg::Section section(kSectionName);
    section.writeString(QStringLiteral("name"), QStringLiteral("Tovaldir FTP-server"));
    section.writeString(QStringLiteral("server"), DefaultServer());
    section.writeString(QStringLiteral("folder"), QString());
    section.writeString(QStringLiteral("username"), DefaultUser());
    // Stored scrambled because LoadFTPSettings unscrambles whatever it reads here.
    section.writeString(QStringLiteral("password"), ScramblePassword(DefaultPassword()));
    section.writeInteger(QStringLiteral("port"), 21);
}

} // namespace ftpunit
