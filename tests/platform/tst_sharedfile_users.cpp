// The shared files as several users of one office use the suite's folder:
// one lock for all of them, what a save keeps of a file that other users
// share (owner, group, ACL, extended attributes, other names), the private
// lock's folder, a reader that waits for a writer, a lock held elsewhere.
// The other users are numeric ids run through setpriv (tests/support/users.h);
// each has folders of its own inside the test's folder.

#include "platform/core/inifile.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "support/fixture.h"
#include "support/users.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::MemIniFile;
using testsupport::Fixture;
using testsupport::kOfficeGroup;
using testsupport::kUserA;
using testsupport::kUserB;
using testsupport::TestUser;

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
    QStringList lines; // what the helper said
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

// The save helper run (as root) under strace.
struct Traced {
    bool killed = false; // ended by a signal
    int exitCode = -1;
    QString said;      // what the helper said
    QStringList trace; // strace's lines
};

// Runs the save helper in the environment given under strace with the
// options given. strace comes with the tests' packages: without it the
// trace says so, and the test fails rather than skip.
Traced traced(const Fixture& fx, const QProcessEnvironment& env, const QStringList& options, const QStringList& args)
{
    Traced out;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        out.trace = QStringList{QStringLiteral("no strace (scripts/install-deps.sh test installs it)")};
        return out;
    }
    const QString trace = fx.path("strace.log");
    QFile::remove(trace);
    QProcess child;
    // LeakSanitizer cannot work under a tracer: in a sanitizer build the traced
    // helper does without it.
    QProcessEnvironment traceEnv = env;
    traceEnv.insert(QStringLiteral("ASAN_OPTIONS"),
                    traceEnv.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(traceEnv);
    child.start(strace,
                QStringList{QStringLiteral("-qq"), QStringLiteral("-o"), trace} + options
                    + QStringList{QStringLiteral(SAVE_LOOP_EXE)} + args);
    if (!child.waitForStarted(-1) || !child.waitForFinished(60000)) {
        out.trace = QStringList{QStringLiteral("strace did not run: ") + child.errorString()};
        return out;
    }
    out.killed = child.exitStatus() == QProcess::CrashExit;
    out.exitCode = child.exitCode();
    out.said = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError()).trimmed();
    out.trace = QString::fromUtf8(Fixture::readFile(trace)).split(u'\n', Qt::SkipEmptyParts);
    QFile::remove(trace);
    return out;
}

// The steps of a trace that put something on the disk, for the files under
// the test's folder, in their order: "write", "fsync", "fdatasync",
// "ftruncate", "rename" and "unlink" with the file (for a rename, both
// names), each once for a run of the same step. Names are shown with "@S/"
// for the state folder (this user's recovery copies) and "@/" for the
// test's folder; the random part of a temporary name is "X", the path key
// of a recovery copy "K".
QStringList diskSteps(const QStringList& trace, const QString& root, const QString& stateFolder)
{
    static const QRegularExpression call(QStringLiteral("^(\\w+)\\((.*)\\)\\s+=\\s+\\d+"));
    static const QRegularExpression descriptor(QStringLiteral("^\\d+<([^>]*)>"));
    // A name, after the folder it is relative to when the call names one.
    static const QRegularExpression quoted(QStringLiteral("(?:\\d+<([^>]*)>,\\s*)?\"([^\"]*)\""));
    const auto shown = [&](QString name) {
        if (!name.startsWith(root + u'/'))
            return QString();
        name.replace(stateFolder, QStringLiteral("@S/"));
        name.replace(root + u'/', QStringLiteral("@/"));
        name.replace(QRegularExpression(QStringLiteral("\\.oppsett-\\w{6}\\.tmp$")), QStringLiteral(".oppsett-X.tmp"));
        name.replace(QRegularExpression(QStringLiteral("\\.oppsett-versjon-\\w+\\.tmp$")),
                     QStringLiteral(".oppsett-versjon-X.tmp"));
        name.replace(QRegularExpression(QStringLiteral("\\.\\d{8}T\\d{6}Z(-\\d+)?\\.(\\w+)$")),
                     QStringLiteral(".T.\\2"));
        name.replace(QRegularExpression(QStringLiteral("-[0-9a-f]{16}\\.gjenoppretting")),
                     QStringLiteral("-K.gjenoppretting"));
        name.replace(QRegularExpression(QStringLiteral("\\.gjenoppretting(\\.sti)?\\.\\w{6}$")),
                     QStringLiteral(".gjenoppretting\\1.X"));
        return name;
    };
    QStringList steps;
    for (const QString& line : trace) {
        const QRegularExpressionMatch m = call.match(line);
        if (!m.hasMatch())
            continue;
        QString name = m.captured(1);
        const QString args = m.captured(2);
        QStringList files;
        if (name.startsWith(QLatin1String("rename")) || name.startsWith(QLatin1String("unlink"))) {
            name = name.startsWith(QLatin1String("rename")) ? QStringLiteral("rename") : QStringLiteral("unlink");
            for (auto q = quoted.globalMatch(args); q.hasNext();) {
                const QRegularExpressionMatch n = q.next();
                const QString relative = n.captured(2);
                files.append(shown(
                    n.captured(1).isEmpty() || relative.startsWith(u'/') ? relative : n.captured(1) + u'/' + relative));
            }
        } else {
            if (name == u"pwrite64" || name == u"writev")
                name = QStringLiteral("write");
            files.append(shown(descriptor.match(args).captured(1)));
        }
        if (files.contains(QString()))
            continue;
        const QString step = name + u' ' + files.join(u' ');
        if (steps.isEmpty() || steps.last() != step)
            steps.append(step);
    }
    return steps;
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
    void aLockHeldElsewhere_data();
    void aLockHeldElsewhere();
    void theLockKeepsOutEveryOtherHolder();
    void aLockFileChangedBetweenTwoSteps_data();
    void aLockFileChangedBetweenTwoSteps();
    void oneLockWhateverTheFileIsCalled_data();
    void oneLockWhateverTheFileIsCalled();
    void writesReachTheDiskInOrder_data();
    void writesReachTheDiskInOrder();
    void aSaveKilledBeforeEachStep_data();
    void aSaveKilledBeforeEachStep();
};

// clang-format off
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
// clang-format on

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

// clang-format off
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
// clang-format on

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
            && !run(QStringLiteral("setfacl"),
                    {QStringLiteral("-m"), QStringLiteral("u:%1:rw,g:%2:r").arg(kUserB.uid).arg(kOfficeGroup), path},
                    &output))
            QSKIP(qPrintable(QStringLiteral("no ACL on this file system (%1)").arg(output)));
        if (!run(QStringLiteral("setfattr"),
                 {QStringLiteral("-n"), QStringLiteral("user.tovaldir"), QStringLiteral("-v"), QStringLiteral("kontor"),
                  path},
                 &output))
            QSKIP(qPrintable(QStringLiteral("no user attributes on this file system (%1)").arg(output)));
    } else if (setup == u"hard link") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0755));
        QVERIFY(testsupport::MakeFileAs(path, old, 0, 0, 0644));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(folder + QStringLiteral("/andre")).constData())
                == 0);
    } else if (setup == u"default acl") {
        QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, 0755));
        QString output;
        if (!run(QStringLiteral("setfacl"),
                 {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kUserB.uid), folder},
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

    const Outcome out = runHelper(fx, userNamed(who),
                                  {QStringLiteral("once"), path, QStringLiteral("Ny"), QStringLiteral("verdi")});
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
    const QString state = fx.root()
        + QStringLiteral("/home-%1/state/Tovaldir").arg(userNamed(who) ? userNamed(who)->uid : 0);
    QCOMPARE(QDir(state).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// clang-format off
void TestSharedFiles::privateLockFolder_data()
{
    QTest::addColumn<QString>("who");       // "A", or "root" (for whom a full file system takes no new file)
    QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR: "own", "unset", "another user's" or "open to others"
    QTest::addColumn<QString>("temporary"); // the private folder under TMPDIR: "none", "another user's" or "open to others"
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
    // Left so by an earlier run: made private again before a lock goes in.
    QTest::newRow("no runtime folder: the user's folder under TMPDIR open to others")
        << "A" << "unset" << "open to others" << "own" << "tmp/Tovaldir-64201/" << "";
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
// clang-format on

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
        full.emplace(folder, QStringLiteral("size=1m,nr_inodes=2")); // its folder and the settings file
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
        const QString others = user
            ? fx.path("xdg_runtime_dir") // root's
            : testsupport::EnvironmentOf(fx.root(), &kUserA).value(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), others);
    }
    if (temporary == u"another user's")
        QVERIFY(testsupport::MakeFolderAs(home + QStringLiteral("/tmp/Tovaldir-%1").arg(uid), 0, 0, 0700));
    else if (temporary == u"open to others")
        QVERIFY(testsupport::MakeFolderAs(home + QStringLiteral("/tmp/Tovaldir-%1").arg(uid), uid, uid, 0777));
    if (state == u"not writable") {
        QVERIFY(testsupport::MakeFolderAs(home + QStringLiteral("/rostate"), 0, 0, 0755));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/rostate"));
    }

    const Outcome out = runHelper(fx, user,
                                  {QStringLiteral("once"), path, QStringLiteral("Ny"), QStringLiteral("verdi")}, &env);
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
        // The private lock's holder removed its file as it let go.
        QCOMPARE(leftIn(lockFolder, {}), QStringList());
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
        const platform::SharedFileLock held(path); // root's, exclusive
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
    if (!run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kUserB.uid), path},
             &output))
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
    QCOMPARE(testsupport::AttributesOf(lock).at("system.posix_acl_access"),
             fileAttributes.at("system.posix_acl_access"));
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
    writer.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, time\n"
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
    QVERIFY2(
        notes[0].startsWith(QStringLiteral("Filen ") + path
                            + QStringLiteral(" ble skrevet av et annet program mens den ble lest; lagringen ventet ")),
        qPrintable(notes[0]));
}

// clang-format off
void TestSharedFiles::aLockHeldElsewhere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("textInPlace");   // a standard text file written in place, else the lock alone
    QTest::newRow("the settings file's lock") << "TOVALDIR.INI" << false;
    // A text file with a second name is written in place, and its writer
    // takes the lock itself: two writes in place would write over each other.
    QTest::newRow("a standard text file written in place") << "FIRMA.TXV" << true;
}
// clang-format on

// A lock another process holds: a save waits for it, and says that it waits
// (for the busy cursor) and when it has done; a save that may not wait is
// refused at once, and says nothing.
void TestSharedFiles::aLockHeldElsewhere()
{
    QFETCH(QString, file);
    QFETCH(bool, textInPlace);
    Fixture fx;
    const QString path = fx.path(file);
    fx.writeFile(path, "[STANDARD]\r\n");
    if (textInPlace)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(fx.path("andre")).constData()), 0);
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
    if (textInPlace) {
        platform::WriteTextFile(path, QStringLiteral("ny\ntekst"));
        QCOMPARE(Fixture::readFile(fx.path("andre")), QByteArray("ny\r\ntekst"));
    } else {
        const platform::SharedFileLock lock(path);
    }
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

// clang-format off
void TestSharedFiles::aLockFileChangedBetweenTwoSteps_data()
{
    QTest::addColumn<QString>("step");    // the lock's step after which the lock file changes
    QTest::addColumn<bool>("madeAnew");   // another taker makes a new lock file at once
    // Its holder lets it go and removes it between the look and the open.
    QTest::newRow("removed once found, before it is opened") << "found" << false;
    // Its holder removes it as it lets go, and another taker makes a new
    // one, between the lock and its check.
    QTest::newRow("removed and made anew once it is locked") << "locked" << true;
}
// clang-format on

// Another process changes the lock file between two steps of a taker (done
// right there, through the lock's hook): the taker still ends up holding the
// one lock file every other taker finds, and no other can take it meanwhile.
void TestSharedFiles::aLockFileChangedBetweenTwoSteps()
{
    QFETCH(QString, step);
    QFETCH(bool, madeAnew);
    Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\n");
    const QString lockFile = path + QStringLiteral(".oppsett.lock");
    if (step == u"found")
        fx.writeFile(lockFile, {}); // its holder has let go, and not yet removed it
    int changes = 0;
    platform::SetLockStepHook([&](const char* at, const QByteArray& name) {
        if (changes > 0 || step != QLatin1String(at))
            return;
        ++changes;
        QCOMPARE(name, QFile::encodeName(lockFile));
        QCOMPARE(::unlink(name.constData()), 0);
        if (madeAnew) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
    });
    const auto unhook = qScopeGuard([] { platform::SetLockStepHook({}); });
    const QStringList tryIt{QStringLiteral("try"), path};
    {
        const platform::SharedFileLock lock(path, platform::LockWait::None);
        QCOMPARE(changes, 1);
        QCOMPARE(runHelper(fx, nullptr, tryIt).lines, QStringList{QStringLiteral("busy")});
    }
    QCOMPARE(runHelper(fx, nullptr, tryIt).lines, QStringList{QStringLiteral("held")});
    QVERIFY(!QFileInfo::exists(lockFile));
}

// clang-format off
void TestSharedFiles::oneLockWhateverTheFileIsCalled_data()
{
    QTest::addColumn<QString>("name");   // another name of delt/TOVALDIR.INI
    QTest::newRow("a link in the working folder") << "work/TOVALDIR.INI";
    QTest::newRow("a link to that link") << "work/lenke.ini";
    QTest::newRow("a linked folder on the way") << "deltlenke/TOVALDIR.INI";
}
// clang-format on

// The file's lock is one, by whichever name the file is reached: through a
// link or by its real path, one taker keeps out the other, and the lock file
// lies beside the real file.
void TestSharedFiles::oneLockWhateverTheFileIsCalled()
{
    QFETCH(QString, name);
    Fixture fx;
    const QString real = fx.path("delt/TOVALDIR.INI");
    fx.writeFile(real, "[STANDARD]\r\n");
    QVERIFY(QFile::link(QStringLiteral("../delt/TOVALDIR.INI"), fx.path("work/TOVALDIR.INI")));
    QVERIFY(QFile::link(QStringLiteral("TOVALDIR.INI"), fx.path("work/lenke.ini")));
    QVERIFY(QFile::link(QStringLiteral("delt"), fx.path("deltlenke")));
    const QString other = fx.path(name);
    for (const auto& [first, second] : {std::pair{other, real}, std::pair{real, other}}) {
        const platform::SharedFileLock lock(first, platform::LockWait::None);
        QVERIFY(QFileInfo::exists(real + QStringLiteral(".oppsett.lock")));
        QCOMPARE(runHelper(fx, nullptr, {QStringLiteral("try"), second}).lines, QStringList{QStringLiteral("busy")});
    }
    QCOMPARE(leftIn(fx.path("delt"), {}), QStringList{QStringLiteral("TOVALDIR.INI")});
    QCOMPARE(leftIn(fx.path("work"), {QStringLiteral("TOVALDIR.INI"), QStringLiteral("lenke.ini")}), QStringList());
}

// clang-format off
void TestSharedFiles::writesReachTheDiskInOrder_data()
{
    QTest::addColumn<QString>("file");            // in the test's folder
    QTest::addColumn<QByteArray>("old");          // null: no file yet
    QTest::addColumn<bool>("secondName");         // a hard link "andre" beside it: written in place
    QTest::addColumn<QStringList>("command");     // the save helper's, "@F" the file
    QTest::addColumn<QStringList>("expected");    // what reaches the disk, in order
    const QByteArray old("[STANDARD]\r\nNy=" + QByteArray(60, 'a') + "\r\n");
    const QStringList once{QStringLiteral("once"), QStringLiteral("@F"), QStringLiteral("Ny"), QStringLiteral("verdi")};
    const QStringList renamed{"write @/TOVALDIR.INI.oppsett-X.tmp", "fsync @/TOVALDIR.INI.oppsett-X.tmp",
                              "rename @/TOVALDIR.INI.oppsett-X.tmp @/TOVALDIR.INI", "unlink @/TOVALDIR.INI.oppsett.lock"};
    // In place: the recovery copy and its note are whole on the disk before
    // the file is written over; the new content is on the disk before the
    // old one's tail is cut, and the cut before the copy goes.
    const auto inPlace = [](const QString& file, bool cut, bool lock) {
        const QString copy = QStringLiteral("@S/") + file + QStringLiteral("-K.gjenoppretting");
        QStringList steps{"write " + copy + ".X", "fsync " + copy + ".X", "write " + copy + ".sti.X",
                          "fsync " + copy + ".sti.X", "rename " + copy + ".sti.X " + copy + ".sti",
                          "rename " + copy + ".X " + copy, "write @/" + file, "fdatasync @/" + file};
        if (cut)
            steps << "ftruncate @/" + file << "fsync @/" + file;
        steps << "unlink " + copy << "unlink " + copy + ".sti";
        if (lock)
            steps << "unlink @/" + file + ".oppsett.lock";
        return steps;
    };
    QTest::newRow("the settings file, by rename") << "TOVALDIR.INI" << old << false << once << renamed;
    QTest::newRow("a new settings file") << "TOVALDIR.INI" << QByteArray() << false << once << renamed;
    QTest::newRow("the settings file in place, a shorter content")
        << "TOVALDIR.INI" << old << true << once << inPlace(QStringLiteral("TOVALDIR.INI"), true, true);
    QTest::newRow("the settings file in place, a longer content")
        << "TOVALDIR.INI" << QByteArray("[STANDARD]\r\n") << true << once << inPlace(QStringLiteral("TOVALDIR.INI"), false, true);
    const QStringList text{QStringLiteral("text"), QStringLiteral("@F"), QStringLiteral("kort")};
    QTest::newRow("a standard text file, by rename")
        << "FIRMA.TXV" << old << false << text
        << QStringList{"write @/FIRMA.TXV.oppsett-X.tmp", "fsync @/FIRMA.TXV.oppsett-X.tmp",
                       "rename @/FIRMA.TXV.oppsett-X.tmp @/FIRMA.TXV"};
    // Its writer takes the file's lock for the save in place, and lets it go at the end.
    QTest::newRow("a standard text file in place")
        << "FIRMA.TXV" << old << true << text << inPlace(QStringLiteral("FIRMA.TXV"), true, true);
    QTest::newRow("a copy kept beside a text file")
        << "FIRMA.TXV" << old << false
        << QStringList{QStringLiteral("keep"), QStringLiteral("@F"), QStringLiteral(".annet"), QStringLiteral("annen\ntekst")}
        << QStringList{"write @/FIRMA.TXV.annet", "fdatasync @/FIRMA.TXV.annet"};
    // A version: whole on the disk before it has its name, and the name on
    // the disk before the save that it is kept for goes on.
    QTest::newRow("a version kept")
        << "TOVALDIR.INI" << old << false << QStringList{QStringLiteral("version"), QStringLiteral("@F")}
        << QStringList{"write @/v/.oppsett-versjon-X.tmp", "fsync @/v/.oppsett-versjon-X.tmp",
                       "rename @/v/.oppsett-versjon-X.tmp @/v/TOVALDIR.INI.T.dialog", "fsync @/v"};
}
// clang-format on

// What a save puts on the disk, in order, as the system sees it (an strace
// of the real save): every new file is flushed before it is renamed into
// place, and a save in place keeps a whole copy on the disk until the file is
// whole again. A power cut at any moment leaves the old content or the new.
void TestSharedFiles::writesReachTheDiskInOrder()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(bool, secondName);
    QFETCH(QStringList, command);
    QFETCH(QStringList, expected);
    Fixture fx;
    const QString path = fx.path(file);
    if (!old.isNull())
        fx.writeFile(path, old);
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(fx.path("andre")).constData()), 0);
    const QProcessEnvironment env = testsupport::EnvironmentOf(fx.root(), nullptr);
    command.replaceInStrings(QStringLiteral("@F"), path);
    const Traced run = traced(fx, env,
                              {QStringLiteral("-y"), QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("-e"),
                               QStringLiteral("trace=write,pwrite64,writev,fsync,fdatasync,ftruncate,rename,renameat,"
                                              "renameat2,unlink,unlinkat")},
                              command);
    QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.said + u'\n' + run.trace.join(u'\n')));
    const QString state = env.value(QStringLiteral("XDG_STATE_HOME")) + QStringLiteral("/Tovaldir/");
    QCOMPARE(diskSteps(run.trace, fx.root(), state), expected);
}

// clang-format off
void TestSharedFiles::aSaveKilledBeforeEachStep_data()
{
    QTest::addColumn<QString>("step");       // the system call the save is killed at, and which one of them
    QTest::addColumn<bool>("throughLink");   // saved and recovered through a link to the file
    QTest::addColumn<int>("outcome");        // what the next start's recovery does
    QTest::addColumn<bool>("fresh");         // the file holds the new content after it, else the old
    using O = platform::Recovery::Outcome;
    QTest::newRow("before the note is in place") << "rename:when=1" << false << int(O::Nothing) << false;
    QTest::newRow("before the copy is in place") << "rename:when=2" << false << int(O::Nothing) << false;
    QTest::newRow("before the first byte is written over") << "pwrite64:when=1" << false << int(O::Finished) << true;
    QTest::newRow("before the new content is flushed") << "fdatasync:when=1" << false << int(O::Finished) << true;
    QTest::newRow("before the old content's tail is cut") << "ftruncate:when=1" << false << int(O::Finished) << true;
    QTest::newRow("before the copy is removed") << "unlink:when=1" << false << int(O::Nothing) << true;
    QTest::newRow("through a link, before the tail is cut") << "ftruncate:when=1" << true << int(O::Finished) << true;
}
// clang-format on

// A save in place killed right before one of its steps (strace stops it
// there, so each moment is tried exactly): the next start's recovery leaves
// the file whole, old or new, and nothing of the save behind.
void TestSharedFiles::aSaveKilledBeforeEachStep()
{
    QFETCH(QString, step);
    QFETCH(bool, throughLink);
    QFETCH(int, outcome);
    QFETCH(bool, fresh);
    Fixture fx;
    const QString real = fx.path("delt/TOVALDIR.INI");
    const QByteArray old("[STANDARD]\r\nFirma_Navn=" + QByteArray(200, 'a') + "\r\nTeller=1\r\n");
    fx.writeFile(real, old);
    QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(fx.path("delt/andre")).constData()), 0);
    QVERIFY(QFile::link(QStringLiteral("../delt/TOVALDIR.INI"), fx.path("work/TOVALDIR.INI")));
    const QString path = throughLink ? fx.path("work/TOVALDIR.INI") : real;
    const QString call = step.section(u':', 0, 0);
    const Traced run = traced(fx, QProcessEnvironment::systemEnvironment(),
                              {QStringLiteral("-e"), QStringLiteral("trace=") + call, QStringLiteral("-e"),
                               QStringLiteral("inject=%1:signal=SIGKILL:%2").arg(call, step.section(u':', 1))},
                              {QStringLiteral("once"), path, QStringLiteral("Firma_Navn"), QStringLiteral("Ny")});
    QVERIFY2(run.killed && run.said.isEmpty(), qPrintable(run.said + u'\n' + run.trace.join(u'\n')));

    const platform::Recovery recovery = platform::RecoverInterruptedSave(path);
    QCOMPARE(int(recovery.outcome), outcome);
    QCOMPARE(Fixture::readFile(real), fresh ? QByteArray("[STANDARD]\r\nFirma_Navn=Ny\r\nTeller=1\r\n") : old);
    QCOMPARE(Fixture::readFile(fx.path("delt/andre")), Fixture::readFile(real));
    const QFileInfo copy(platform::RecoveryCopyPath(real));
    QCOMPARE(leftIn(copy.absolutePath(), {}), QStringList());
    QCOMPARE(leftIn(fx.path("delt"), {QStringLiteral("TOVALDIR.INI"), QStringLiteral("andre")}), QStringList());
}

QTEST_GUILESS_MAIN(TestSharedFiles)
#include "tst_sharedfile_users.moc"
