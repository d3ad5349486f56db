// The shared files as several users of one office use the suite's folder:
// one lock for all of them, what a save keeps of a file that other users
// share (owner, group, ACL, extended attributes, other names), the private
// lock's folder, a reader that waits for a writer, a lock held elsewhere.
// The other users are numeric ids run through setpriv (tests/support/users.h);
// each has folders of its own inside the test's folder.

#include "platform/inifile.h"
#include "platform/sharedfile.h"
#include "support/fixture.h"
#include "support/users.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using platform::MemIniFile;
using testsupport::Fixture;
using testsupport::TestUser;
using testsupport::kOfficeGroup;
using testsupport::kUserA;
using testsupport::kUserB;

namespace {

// The users of the tables: "root", "A", "B".
const TestUser* userNamed(const QString& who)
{
    if (who == u"A")
        return &kUserA;
    if (who == u"B")
        return &kUserB;
    return nullptr;
}

struct Outcome {
    int exitCode = -1;
    QStringList lines;   // what the helper said
};

// Runs the save helper as the user, to its end.
Outcome runHelper(const Fixture& fx, const TestUser* user, const QStringList& args,
                  const QProcessEnvironment* env = nullptr)
{
    QProcess child;
    child.setProcessEnvironment(env ? *env : testsupport::EnvironmentOf(fx.root(), user));
    testsupport::StartAs(child, user, QStringLiteral(SAVE_LOOP_EXE), args);
    Outcome out;
    if (!child.waitForStarted(-1) || !child.waitForFinished(60000))
        return out;
    out.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    out.lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    if (!errors.isEmpty())
        out.lines.append(QStringLiteral("stderr: ") + errors);
    return out;
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

// The files and folders a test leaves in the folder, but for the ones named.
QStringList leftIn(const QString& folder, const QStringList& except)
{
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : except)
        left.removeAll(name);
    return left;
}

} // namespace

class TestSharedFiles : public QObject {
    Q_OBJECT
private slots:
    void twoUsersSaveAtOnce_data();
    void twoUsersSaveAtOnce();
    void whatASaveKeeps_data();
    void whatASaveKeeps();
    void privateLockFolder_data();
    void privateLockFolder();
    void aLockFileOpenOnlyForReading();
    void theLockFileIsOpenToEveryWriter();
    void aSlowWriterIsWaitedFor();
    void aLockHeldElsewhere();
    void theLockKeepsOutEveryOtherHolder();
};

void TestSharedFiles::twoUsersSaveAtOnce_data()
{
    QTest::addColumn<QString>("owner");   // of the settings file: "root" or "A"
    QTest::addColumn<QString>("first");   // the two users who save at once
    QTest::addColumn<QString>("second");
    // Neither may replace root's file: both save in place.
    QTest::newRow("two users of the group, both in place") << "root" << "A" << "B";
    // The owner saves by rename, the other one in place.
    QTest::newRow("the owner by rename, another user in place") << "A" << "A" << "B";
    QTest::newRow("root by rename, a user in place") << "A" << "root" << "B";
}

// Two users save the group's settings file over and over at the same time,
// each loading it once and adding a key of its own in every round: through
// the one lock beside the file, no key of either is lost and the file stays
// whole, whose it is.
void TestSharedFiles::twoUsersSaveAtOnce()
{
    QFETCH(QString, owner);
    QFETCH(QString, first);
    QFETCH(QString, second);
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": two users saving at once are not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    QVERIFY(testsupport::MakeFolderAs(folder, 0, kOfficeGroup, 02770));
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    const uid_t ownerId = owner == u"A" ? kUserA.uid : 0;
    QVERIFY(testsupport::MakeFileAs(path, "[STANDARD]\r\nFirma_Navn=Delt\r\n[FOLDERS]\r\ndata_folder=/x/\r\n", ownerId,
                                    kOfficeGroup, 0660));
    const int rounds = 150;
    QProcess children[2];
    const QString users[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const TestUser* user = userNamed(users[i]);
        children[i].setProcessEnvironment(testsupport::EnvironmentOf(fx.root(), user));
        testsupport::StartAs(children[i], user, QStringLiteral(SAVE_LOOP_EXE),
                             {QStringLiteral("own"), path, users[i], QString::number(rounds)});
        QVERIFY2(children[i].waitForStarted(-1), qPrintable(children[i].errorString()));
    }
    for (QProcess& child : children) {
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(child.readAllStandardOutput() + child.readAllStandardError()));
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QCOMPARE(ini.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Delt"));
    QCOMPARE(ini.readString(u"FOLDERS", u"data_folder"), QStringLiteral("/x/"));
    QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("STANDARD"), QStringLiteral("FOLDERS")}));
    QStringList missing;
    for (const QString& prefix : users) {
        for (int round = 0; round < rounds; ++round) {
            const QString key = prefix + QString::number(round);
            if (ini.readString(u"STANDARD", key) != QString::number(round))
                missing.append(key);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 keys lost: ").arg(missing.size()) + missing.join(u' ')));
    QCOMPARE(ini.keyNames(u"STANDARD").size(), 1 + 2 * rounds);
    const struct stat st = statOf(path);
    QCOMPARE(st.st_uid, ownerId);
    QCOMPARE(st.st_gid, kOfficeGroup);
    QCOMPARE(st.st_mode & 07777, mode_t(0660));
    // Nothing is left beside the file: no temporary file, no lock file.
    QCOMPARE(leftIn(folder, {QStringLiteral("TOVALDIR.INI")}), QStringList());
}

void TestSharedFiles::whatASaveKeeps_data()
{
    QTest::addColumn<QString>("setup");   // what the file and its folder are
    QTest::addColumn<QString>("who");     // who saves
    QTest::addColumn<QString>("how");     // "rename", "in place" or "refused"
    QTest::newRow("root: A's file with group, ACL and attribute") << "shared" << "root" << "rename";
    QTest::newRow("A, its owner: group, ACL and attribute copied") << "shared" << "A" << "rename";
    QTest::newRow("B, through the ACL: A's file in place") << "shared" << "B" << "in place";
    QTest::newRow("root: a file with a second name, in place") << "hard link" << "root" << "in place";
    // The new file gets the folder's default ACL, which the old one has not.
    QTest::newRow("root: a folder with a default ACL, the file without") << "default acl" << "root" << "rename";
    QTest::newRow("A: root's file in a sticky folder, in place") << "sticky" << "A" << "in place";
    QTest::newRow("A: root's 0644 file in a folder A may write") << "not writable" << "A" << "refused";
    QTest::newRow("B, not in the ACL: A's file") << "no acl" << "B" << "refused";
}

// A save makes the new content the file's for everyone else too: owner,
// group, permissions, ACL, extended attributes and other names stay what they
// were. By rename only where the new file can be all that; otherwise in
// place; a file this user may not write is not written at all.
void TestSharedFiles::whatASaveKeeps()
{
    QFETCH(QString, setup);
    QFETCH(QString, who);
    QFETCH(QString, how);
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": what a save keeps of another user's file is not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    const QByteArray old("[STANDARD]\r\nFirma_Navn=Delt\r\n");
    if (setup == u"shared" || setup == u"no acl") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, kOfficeGroup, 02775));
        QVERIFY(testsupport::MakeFileAs(path, old, kUserA.uid, kOfficeGroup, 0640));
        QString output;
        if (setup == u"shared"
            && !run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:rw,g:%2:r").arg(kUserB.uid).arg(kOfficeGroup), path},
                    &output))
            QSKIP(qPrintable(QStringLiteral("no ACL on this file system (%1)").arg(output)));
        if (!run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.tovaldir"), QStringLiteral("-v"),
                                               QStringLiteral("kontor"), path},
                 &output))
            QSKIP(qPrintable(QStringLiteral("no user attributes on this file system (%1)").arg(output)));
    } else if (setup == u"hard link") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0755));
        QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0644));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + QStringLiteral("/andre")).constData()) == 0);
    } else if (setup == u"default acl") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0755));
        QString output;
        if (!run(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kUserB.uid), folder},
                 &output))
            QSKIP(qPrintable(QStringLiteral("no ACL on this file system (%1)").arg(output)));
        QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0644));
        QVERIFY(run(QStringLiteral("setfacl"), {QStringLiteral("-b"), path}));
    } else if (setup == u"sticky") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 01777));
        QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0666));
    } else {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0777));
        QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0644));
    }
    const struct stat before = statOf(path);
    const auto attributes = testsupport::AttributesOf(path);

    const Outcome out = runHelper(fx, userNamed(who), {QStringLiteral("once"), path, QStringLiteral("Ny"), QStringLiteral("verdi")});
    const QString said = out.lines.join(u'\n');
    const struct stat after = statOf(path);
    if (how == u"refused") {
        QCOMPARE(out.exitCode, 4);
        QCOMPARE(out.lines.filter(QStringLiteral("error: ")),
                 QStringList{QStringLiteral("error: Kan ikke lagre filen ") + path
                             + QStringLiteral(": denne brukeren har ikke skrivetilgang til filen")});
        QCOMPARE(Fixture::readFile(path), old);
        QCOMPARE(after.st_ino, before.st_ino);
    } else {
        QVERIFY2(out.exitCode == 0, qPrintable(said));
        QCOMPARE(Fixture::readFile(path), old + "Ny=verdi\r\n");
        // In place the file is the same one; by rename a new one in its place.
        QCOMPARE(after.st_ino == before.st_ino, how == u"in place");
    }
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QVERIFY(testsupport::AttributesOf(path) == attributes);
    if (setup == u"hard link")
        QCOMPARE(Fixture::readFile(folder + QStringLiteral("/andre")), Fixture::readFile(path));
    QCOMPARE(leftIn(folder, {QStringLiteral("TOVALDIR.INI"), QStringLiteral("andre")}), QStringList());
    // No recovery copy is left in the user's state folder.
    const QString state = fx.root() + QStringLiteral("/home-%1/state/Tovaldir").arg(userNamed(who) ? userNamed(who)->uid : 0);
    QCOMPARE(QDir(state).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSharedFiles::privateLockFolder_data()
{
    QTest::addColumn<QString>("who");       // "A", or "root" (for whom a full file system takes no new file)
    QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR: "own", "unset", "another user's" or "open to others"
    QTest::addColumn<QString>("temporary"); // the private folder under TMPDIR: "none" or "another user's"
    QTest::addColumn<QString>("state");     // XDG_STATE_HOME: "own" or "not writable"
    QTest::addColumn<QString>("lockIn");    // where the lock went, "" when the save fails
    QTest::addColumn<QString>("error");     // the save's error, "" when it is saved
    QTest::newRow("the runtime folder") << "A" << "own" << "none" << "own" << "run/Tovaldir/" << "";
    QTest::newRow("no runtime folder: a folder of the user's under TMPDIR")
        << "A" << "unset" << "none" << "own" << "tmp/Tovaldir-64201/" << "";
    QTest::newRow("the runtime folder another user's: a folder under TMPDIR")
        << "A" << "another user's" << "none" << "own" << "tmp/Tovaldir-64201/" << "";
    QTest::newRow("the runtime folder open to others: a folder under TMPDIR")
        << "A" << "open to others" << "none" << "own" << "tmp/Tovaldir-64201/" << "";
    // Root may write another user's runtime folder, and does not put its lock there.
    QTest::newRow("root, and A's runtime folder: a folder of root's under TMPDIR")
        << "root" << "another user's" << "none" << "own" << "tmp/Tovaldir-0/" << "";
    QTest::newRow("the folder under TMPDIR another user's: no lock")
        << "A" << "unset" << "another user's" << "own" << ""
        << "kan ikke låse filen for lagring (@F.oppsett.lock: ingen tilgang; mappen @H/tmp/Tovaldir-64201 tilhører en "
           "annen bruker)";
    QTest::newRow("a state folder that cannot be written: the reason")
        << "A" << "own" << "none" << "not writable" << ""
        << "kan ikke lage mappen for sikkerhetskopien @H/rostate/Tovaldir: ingen tilgang";
}

// A folder that takes no file of this user's (root's folder, the file open to
// everyone; for root a file system without a free inode): no lock file beside
// the settings file, so the save locks with a private lock of this user's,
// says so in the log, and writes in place. The private lock lies in the
// runtime folder, or in a folder of the user's own under TMPDIR, never at the
// root of the file system; what cannot be had is said with its reason.
void TestSharedFiles::privateLockFolder()
{
    QFETCH(QString, who);
    QFETCH(QString, runtime);
    QFETCH(QString, temporary);
    QFETCH(QString, state);
    QFETCH(QString, lockIn);
    QFETCH(QString, error);
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": the private lock's folder is not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const TestUser* user = userNamed(who);
    const uid_t uid = user ? user->uid : 0;
    const QString folder = fx.path("delt");
    std::optional<testsupport::MountedTmpfs> full;
    QString besideReason = QStringLiteral("ingen tilgang");
    if (user) {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0755));
    } else {
        full.emplace(folder, QStringLiteral("size=1m,nr_inodes=2"));   // its folder and the settings file
        if (!full->mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(full->error())));
        besideReason = QStringLiteral("det er ikke mer plass på disken");
    }
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    const QByteArray old("[STANDARD]\r\nFirma_Navn=Delt\r\n");
    QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0666));
    QProcessEnvironment env = testsupport::EnvironmentOf(fx.root(), user);
    const QString home = env.value(QStringLiteral("HOME"));
    if (runtime == u"unset") {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (runtime == u"open to others") {
        QVERIFY(::chmod(QFile::encodeName(env.value(QStringLiteral("XDG_RUNTIME_DIR"))).constData(), 0777) == 0);
    } else if (runtime == u"another user's") {
        const QString others = user ? fx.path("xdg_runtime_dir")   // root's
                                    : testsupport::EnvironmentOf(fx.root(), &kUserA).value(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), others);
    }
    if (temporary == u"another user's")
        QVERIFY(testsupport::MakeFolderAs(home + QStringLiteral("/tmp/Tovaldir-%1").arg(uid), 0, 0, 0700));
    if (state == u"not writable") {
        QVERIFY(testsupport::MakeFolderAs(home + QStringLiteral("/rostate"), 0, 0, 0755));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/rostate"));
    }

    const Outcome out = runHelper(fx, user, {QStringLiteral("once"), path, QStringLiteral("Ny"), QStringLiteral("verdi")}, &env);
    const QString said = out.lines.join(u'\n');
    if (!error.isEmpty()) {
        QCOMPARE(out.exitCode, 4);
        const QString expected = QStringLiteral("error: Kan ikke lagre filen ") + path + QStringLiteral(": ")
            + QString(error).replace(QStringLiteral("@F"), path).replace(QStringLiteral("@H"), home);
        QVERIFY2(out.lines.contains(expected), qPrintable(said + QStringLiteral("\nnot\n") + expected));
        QCOMPARE(Fixture::readFile(path), old);
    } else {
        QVERIFY2(out.exitCode == 0, qPrintable(said));
        QCOMPARE(Fixture::readFile(path), old + "Ny=verdi\r\n");
        const QString lockFolder = home + u'/' + lockIn;
        QCOMPARE(out.lines.filter(QStringLiteral("note: ")),
                 QStringList{QStringLiteral("note: ADVARSEL: Låsfilen %1.oppsett.lock kan ikke brukes (%3). "
                                            "Lagringene av %1 låses i stedet med en privat lås i %2, som holder andre "
                                            "kopier av programmet for denne brukeren ute, men ikke andre brukere.")
                                 .arg(path, lockFolder, besideReason)});
        const struct stat st = statOf(lockFolder);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, uid);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }
    QCOMPARE(statOf(path).st_uid, uid_t(0));
    QCOMPARE(leftIn(folder, {QStringLiteral("TOVALDIR.INI")}), QStringList());
}

// A lock file that this user may open only for reading (left by a program
// that gave it other permissions): the user takes the lock shared, which a
// writer holding it still keeps out, rather than a private lock of its own
// that keeps out no one; and, holding it shared, leaves the file alone.
void TestSharedFiles::aLockFileOpenOnlyForReading()
{
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": a lock file another user may only read is not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0777));
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    QVERIFY(testsupport::MakeFileAs(path, "[STANDARD]\r\n", 0, 0, 0666));
    QVERIFY(testsupport::MakeFileAs(path + QStringLiteral(".oppsett.lock"), {}, 0, 0, 0644));
    const QStringList tryIt{QStringLiteral("try"), path};
    // Free: A takes it shared, and leaves the file, which others may hold too.
    QCOMPARE(runHelper(fx, &kUserA, tryIt).lines, QStringList{QStringLiteral("held")});
    QVERIFY(S_ISREG(statOf(path + QStringLiteral(".oppsett.lock")).st_mode));
    QCOMPARE(statOf(path + QStringLiteral(".oppsett.lock")).st_uid, uid_t(0));
    {
        const platform::SharedFileLock held(path);   // root's, exclusive
        QCOMPARE(runHelper(fx, &kUserA, tryIt).lines, QStringList{QStringLiteral("busy")});
    }
    // Free again (root removed the file as it let go): A makes a lock file of
    // its own, which the next writer opens as ever.
    QCOMPARE(runHelper(fx, &kUserA, tryIt).lines, QStringList{QStringLiteral("held")});
    QCOMPARE(leftIn(folder, {QStringLiteral("TOVALDIR.INI")}), QStringList());
}

// The lock file a user makes gets the settings file's permissions, group and
// ACL, whatever that user's umask and own group: every user who may write the
// settings file may open the lock for writing and take it.
void TestSharedFiles::theLockFileIsOpenToEveryWriter()
{
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": the lock file of another user is not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    QVERIFY(testsupport::MakeFolderAs(folder, 0, kOfficeGroup, 0770));
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    QVERIFY(testsupport::MakeFileAs(path, "[STANDARD]\r\n", 0, kOfficeGroup, 0640));
    QString output;
    if (!run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kUserB.uid), path}, &output))
        QSKIP(qPrintable(QStringLiteral("no ACL on this file system (%1)").arg(output)));
    const QString lock = path + QStringLiteral(".oppsett.lock");
    QProcess holder;
    QProcessEnvironment env = testsupport::EnvironmentOf(fx.root(), &kUserA);
    holder.setProcessEnvironment(env);
    // A strict umask: the lock file's permissions do not come from it.
    testsupport::StartAs(holder, &kUserA, QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("umask 077 && exec \"$0\" hold \"$1\" 5000"),
                          QStringLiteral(SAVE_LOOP_EXE), path});
    QVERIFY(holder.waitForStarted(-1));
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    const struct stat st = statOf(lock);
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(st.st_uid, kUserA.uid);
    QCOMPARE(st.st_gid, kOfficeGroup);
    QCOMPARE(st.st_mode & 07777, statOf(path).st_mode & 07777);
    const auto fileAttributes = testsupport::AttributesOf(path);
    QVERIFY(fileAttributes.count("system.posix_acl_access"));
    QCOMPARE(testsupport::AttributesOf(lock).at("system.posix_acl_access"), fileAttributes.at("system.posix_acl_access"));
}

// Another program rewrites the file in place while this one saves: it empties
// the file, writes half of its new content (to the middle of a line), pauses,
// and writes the rest. The save's merge waits for the whole file, and says so.
void TestSharedFiles::aSlowWriterIsWaitedFor()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        QSKIP("no /usr/bin/python3 for the slow writer");
    Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Gammel\r\n");
    QStringList notes;
    platform::SetSharedFileHooks({[&](const QString& line) { notes.append(line); }, {}});
    const auto unhook = qScopeGuard([] { platform::SetSharedFileHooks({}); });
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.write(u"STANDARD", u"Firma_Navn", u"Ny");

    QByteArray other("[STANDARD]\r\nFirma_Navn=Gammel\r\n[ANNET]\r\n");
    for (int i = 0; i < 200; ++i)
        other += "Nokkel" + QByteArray::number(i) + "=verdi nummer " + QByteArray::number(i) + "\r\n";
    fx.writeFile(fx.path("annen.ini"), other);
    QProcess writer;
    writer.start(python, {QStringLiteral("-c"), QStringLiteral("import sys, time\n"
                                                               "data = open(sys.argv[2], 'rb').read()\n"
                                                               "half = len(data) // 2 + 3\n"
                                                               "f = open(sys.argv[1], 'r+b')\n"
                                                               "f.truncate(0); f.write(data[:half]); f.flush()\n"
                                                               "print('half', flush=True)\n"
                                                               "time.sleep(0.6)\n"
                                                               "f.write(data[half:]); f.close()\n"),
                          path, fx.path("annen.ini")});
    QVERIFY(writer.waitForStarted(-1));
    QVERIFY(writer.waitForReadyRead(20000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("half"));
    QVERIFY(!Fixture::readFile(path).endsWith("\r\n"));
    ini.save(path);
    QVERIFY(writer.waitForFinished(20000));
    QCOMPARE(Fixture::readFile(path), QByteArray(other).replace("Firma_Navn=Gammel", "Firma_Navn=Ny"));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].startsWith(QStringLiteral("Filen ") + path
                                 + QStringLiteral(" ble skrevet av et annet program mens den ble lest; lagringen ventet ")),
             qPrintable(notes[0]));
}

// A lock another process holds: a save waits for it, and says that it waits
// (for the busy cursor) and when it has done; a save that may not wait is
// refused at once, and says nothing.
void TestSharedFiles::aLockHeldElsewhere()
{
    Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\n");
    QList<bool> waits;
    platform::SetSharedFileHooks({{}, [&](bool waiting) { waits.append(waiting); }});
    const auto unhook = qScopeGuard([] { platform::SetSharedFileHooks({}); });
    QProcess holder;
    holder.start(QStringLiteral(SAVE_LOOP_EXE), {QStringLiteral("hold"), path, QStringLiteral("700")});
    QVERIFY(holder.waitForStarted(-1));
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    QVERIFY_THROWS_EXCEPTION(platform::LockBusy, platform::SharedFileLock(path, platform::LockWait::None));
    QCOMPARE(waits, QList<bool>());
    { const platform::SharedFileLock lock(path); }
    QCOMPARE(waits, QList<bool>({true, false}));
    QVERIFY(holder.waitForFinished(20000));
}

// Several processes take the lock over and over, each adding one to a
// counter under it: as one lets go, the next takes it, and the lock file is
// made, found, removed under a waiting taker and made again all the while.
// No two ever hold it at once, so no addition is lost.
void TestSharedFiles::theLockKeepsOutEveryOtherHolder()
{
    Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\n");
    const int processes = 6;
    const int rounds = 400;
    QProcess children[processes];
    for (QProcess& child : children) {
        child.start(QStringLiteral(SAVE_LOOP_EXE), {QStringLiteral("count"), path, QString::number(rounds)});
        QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
    }
    for (QProcess& child : children) {
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(child.readAllStandardOutput() + child.readAllStandardError()));
    }
    QCOMPARE(Fixture::readFile(path + QStringLiteral(".teller")).toInt(), processes * rounds);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".oppsett.lock")));
}

QTEST_GUILESS_MAIN(TestSharedFiles)
#include "tst_sharedfiles.moc"
