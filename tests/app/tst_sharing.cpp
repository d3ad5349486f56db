// The real program beside other programs that write its files while it runs,
// and beside other copies of itself: what anyone wrote survives, and what the
// user changed is saved. Each copy is the real executable, driven as a user
// would drive it through a plugin loaded into it from outside (support/driver).

#include "platform/core/cp1252.h"
#include "platform/core/inifile.h"
#include "support/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <vector>

using testsupport::Fixture;

namespace {

// One copy of the real program, with its window up and every page loaded.
class Copy {
public:
    explicit Copy(const Fixture& fx)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("APPDATA"), fx.appdata());
        env.insert(QStringLiteral("USERNAME"), QStringLiteral("kari"));
        env.insert(QStringLiteral("CUPS_SERVER"), fx.path("cups.sock")); // no printer of this machine
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(DRIVER_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("oppsettdriver"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(fx.work());
        process_.start(QStringLiteral(OPPSETT_EXE), {});
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    void send(const QString& command) { process_.write(command.toUtf8() + '\n'); }
    QString answer()
    {
        QElapsedTimer clock;
        clock.start();
        while (!process_.canReadLine()) {
            if (clock.elapsed() > 20000 || process_.state() == QProcess::NotRunning)
                return QStringLiteral("(no answer) ") + QString::fromLocal8Bit(process_.readAllStandardError());
            process_.waitForReadyRead(100);
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    QString ask(const QString& command)
    {
        send(command);
        return answer();
    }
    // Types as the user does; "\n" is Enter.
    QString type(const QString& control, QString text)
    {
        return ask(QStringLiteral("type ") + control + u' '
                   + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n")));
    }
    bool endsWell()
    {
        return process_.waitForFinished(20000) && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

// Another program's write: a new file renamed over the old one, or in place.
void otherWrites(const QString& path, const QByteArray& bytes, const QString& how)
{
    if (how == u"rename") {
        const QString fresh = path + QStringLiteral(".annet-program");
        QFile f(fresh);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.resize(bytes.size()));
    }
}

QString valueOnDisk(const QString& ini, const QString& key)
{
    platform::MemIniFile file;
    file.load(ini);
    return file.readString(u"STANDARD", key, QStringLiteral("(missing)"));
}

struct Office {
    Fixture fx;
    QString ini;
    explicit Office(const QByteArray& settings) : ini(fx.work() + QStringLiteral("/TOVALDIR.INI"))
    {
        fx.writeFile(ini, settings);
        QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    }
    QString file(const QString& name) const { return fx.work() + u'/' + name; }
};

} // namespace

class TestSharing : public QObject {
    Q_OBJECT
private slots:
    void anotherProgramBetweenBrukAndOk_data();
    void anotherProgramBetweenBrukAndOk();
    void textFileChangedOnDisk_data();
    void textFileChangedOnDisk();
    void copiesTogether_data();
    void copiesTogether();
    void changeOnDiskShowsInTheRealProgram();
};

// clang-format off
void TestSharing::anotherProgramBetweenBrukAndOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("telefon");   // what the other program writes between "Bruk" and "O&k"
    QTest::newRow("by rename") << "rename" << "22222222";
    QTest::newRow("in place, the same size") << "in place" << "22222222";
    QTest::newRow("in place, another size") << "in place" << "222";
}
// clang-format on

// Another program changes keys and adds one while the dialog is open; the user
// edits a field, presses "Bruk", the other program writes again, the user
// edits another field and presses "O&k": every value of both is in the file.
void TestSharing::anotherProgramBetweenBrukAndOk()
{
    QFETCH(QString, how);
    QFETCH(QString, telefon);
    Office office("[STANDARD]\r\nArbeid_ArbeidstidStart=07:30\r\nFirma_Navn=Gammel\r\n"
                  "Firma_PostAdresse=Postboks 1\r\nFirma_Telefon=11111111\r\n");
    Copy copy(office.fx);
    QCOMPARE(copy.ask("ready"), QStringLiteral("ready"));
    QCOMPARE(copy.type("bNavn", "Dravelund AS"), QStringLiteral("ok"));
    // Before "Bruk": a changed key, and a key the dialog loaded as missing.
    QByteArray disk = Fixture::readFile(office.ini);
    disk.replace("Postboks 1", "Postboks 2");
    disk.replace("[STANDARD]\r\n", "[STANDARD]\r\nAvdeling1=Salg\r\n");
    otherWrites(office.ini, disk, "rename");
    QCOMPARE(copy.ask("click BitBtn1"), QStringLiteral("ok"));
    QCOMPARE(valueOnDisk(office.ini, "Firma_Navn"), QStringLiteral("Dravelund AS"));

    disk = Fixture::readFile(office.ini);
    QVERIFY(disk.contains("Firma_Telefon=11111111"));
    otherWrites(office.ini, disk.replace("Firma_Telefon=11111111", "Firma_Telefon=" + telefon.toLatin1()), how);
    QCOMPARE(copy.type("bTelefax", "33"), QStringLiteral("ok"));
    QCOMPARE(copy.ask("click OKBtn"), QStringLiteral("ok"));
    QVERIFY(copy.endsWell());

    QCOMPARE(valueOnDisk(office.ini, "Firma_Navn"), QStringLiteral("Dravelund AS"));
    QCOMPARE(valueOnDisk(office.ini, "Firma_Telefax"), QStringLiteral("33"));
    QCOMPARE(valueOnDisk(office.ini, "Firma_PostAdresse"), QStringLiteral("Postboks 2"));
    QCOMPARE(valueOnDisk(office.ini, "Avdeling1"), QStringLiteral("Salg"));
    QCOMPARE(valueOnDisk(office.ini, "Firma_Telefon"), telefon);
}

// clang-format off
void TestSharing::textFileChangedOnDisk_data()
{
    QTest::addColumn<bool>("memoEdited");
    QTest::newRow("the Tekster tab never opened") << false;
    QTest::newRow("its memo edited too") << true;
}
// clang-format on

// Another program writes FIRMA.TXV (by rename) and FIRMA.TXB (in place) while
// the dialog is open. An untouched memo leaves the other's text; an edited one
// is saved, and the other's text is kept beside it, named in the log and in a
// message. A memo nobody changed whose file nobody changed is not written.
void TestSharing::textFileChangedOnDisk()
{
    QFETCH(bool, memoEdited);
    Office office("[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    const QString txv = office.file("FIRMA.TXV");
    const QString txb = office.file("FIRMA.TXB");
    const QString txp = office.file("FIRMA.TXP");
    office.fx.writeFile(txv, "gammel vare");
    office.fx.writeFile(txb, "gammel bransje");
    office.fx.writeFile(txp, "salg\r\nlinje 2");
    struct stat before;
    QVERIFY(::stat(QFile::encodeName(txp).constData(), &before) == 0);

    Copy copy(office.fx);
    QCOMPARE(copy.ask("ready"), QStringLiteral("ready"));
    if (memoEdited)
        QCOMPARE(copy.type("SdtTekst", "min vare\nlinje 2"), QStringLiteral("ok"));
    otherWrites(txv, "annen vare", "rename");
    otherWrites(txb, "annen bransje", "in place");
    copy.send("click OKBtn");
    QString message;
    if (memoEdited) {
        message = copy.ask("message");
        QVERIFY2(message.startsWith(QStringLiteral("message Advarsel|")), qPrintable(message));
    }
    QCOMPARE(copy.answer(), QStringLiteral("ok"));
    QVERIFY(copy.endsWell());

    QCOMPARE(Fixture::readFile(txv), memoEdited ? QByteArray("min vare\r\nlinje 2") : QByteArray("annen vare"));
    QCOMPARE(Fixture::readFile(txb), QByteArray("annen bransje"));
    const QStringList copies = QDir(office.fx.work()).entryList({QStringLiteral("*.annet-*")}, QDir::Files);
    const QStringList warnings = Fixture::logMessages(office.fx.maker() + QStringLiteral("log/oppsett.log"))
                                     .filter(QRegularExpression("^ADVARSEL: "));
    if (memoEdited) {
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^FIRMA\\.TXV\\.annet-\\d{8}-\\d{6}$")).match(copies[0]).hasMatch(),
                 qPrintable(copies[0]));
        const QString kept = office.file(copies[0]);
        QCOMPARE(Fixture::readFile(kept), QByteArray("annen vare"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QStringLiteral("ADVARSEL: ") + txv) && warnings[0].endsWith(kept),
                 qPrintable(warnings[0]));
        QVERIFY2(message.contains(kept), qPrintable(message));
    } else {
        QCOMPARE(copies, QStringList());
        QCOMPARE(warnings, QStringList());
    }
    struct stat after;
    QVERIFY(::stat(QFile::encodeName(txp).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// clang-format off
void TestSharing::copiesTogether_data()
{
    QTest::addColumn<int>("copies");
    QTest::newRow("two copies") << 2;
    QTest::newRow("five copies") << 5;
}
// clang-format on

// Copies of the program edit keys of their own, which the file does not hold
// yet, press "Bruk" together, each edits another key and they press "O&k"
// together: every copy's edits are in the file, and what was there stays.
void TestSharing::copiesTogether()
{
    QFETCH(int, copies);
    Office office("[STANDARD]\r\n; delt\r\nArbeid_ArbeidstidStart=07:30\r\nFirma_Navn=Delt\r\n");
    const QStringList accounts{"timekonto1", "timekonto2", "timekonto3", "timekonto4", "Timekonto5"};
    std::vector<std::unique_ptr<Copy>> running;
    for (int i = 0; i < copies; ++i)
        running.push_back(std::make_unique<Copy>(office.fx));
    for (int i = 0; i < copies; ++i) {
        QCOMPARE(running[i]->ask("ready"), QStringLiteral("ready"));
        QCOMPARE(running[i]->type(QStringLiteral("avdeling%1").arg(i + 1), QStringLiteral("Avdeling %1").arg(i)),
                 QStringLiteral("ok"));
    }
    for (const auto& c : running)
        c->send("click BitBtn1");
    for (const auto& c : running)
        QCOMPARE(c->answer(), QStringLiteral("ok"));
    for (int i = 0; i < copies; ++i)
        QCOMPARE(running[i]->type(accounts[i], QStringLiteral("konto %1").arg(i)), QStringLiteral("ok"));
    for (const auto& c : running)
        c->send("click OKBtn");
    for (const auto& c : running) {
        QCOMPARE(c->answer(), QStringLiteral("ok"));
        QVERIFY(c->endsWell());
    }

    QStringList lost;
    for (int i = 0; i < copies; ++i) {
        if (valueOnDisk(office.ini, QStringLiteral("Avdeling%1").arg(i + 1)) != QStringLiteral("Avdeling %1").arg(i))
            lost << QStringLiteral("Avdeling%1").arg(i + 1);
        if (valueOnDisk(office.ini, QStringLiteral("Arbeid_Timekonto%1").arg(i + 1))
            != QStringLiteral("konto %1").arg(i))
            lost << QStringLiteral("Arbeid_Timekonto%1").arg(i + 1);
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u' ') + u'\n' + QString::fromLatin1(Fixture::readFile(office.ini))));
    QCOMPARE(valueOnDisk(office.ini, "Firma_Navn"), QStringLiteral("Delt"));
    QVERIFY(Fixture::readFile(office.ini).startsWith("[STANDARD]\r\n; delt\r\n"));
}

// The real program, which loads its other pages after its first paint: what
// another program writes shows in an untouched field within two seconds, the
// field the user edited keeps the user's text, and the notice says when.
void TestSharing::changeOnDiskShowsInTheRealProgram()
{
    Office office(
        "[STANDARD]\r\nArbeid_ArbeidstidStart=07:30\r\nFirma_Navn=Gammel\r\nFirma_PostAdresse=Postboks 1\r\n");
    Copy copy(office.fx);
    QCOMPARE(copy.ask("ready"), QStringLiteral("ready"));
    QCOMPARE(copy.ask("get LabelOppdatert"), QStringLiteral("value (hidden)"));
    QCOMPARE(copy.type("bNavn", "Mitt navn"), QStringLiteral("ok"));
    otherWrites(office.ini,
                Fixture::readFile(office.ini).replace("Gammel", "Annet").replace("Postboks 1", "Storgata 1"), "rename");
    QElapsedTimer clock;
    clock.start();
    QString shown;
    while ((shown = copy.ask("get bPostAdr")) != QStringLiteral("value Storgata 1") && clock.elapsed() < 2000)
        QTest::qWait(50);
    QCOMPARE(shown, QStringLiteral("value Storgata 1"));
    QCOMPARE(copy.ask("get bNavn"), QStringLiteral("value Mitt navn"));
    const QString notice = copy.ask("get LabelOppdatert");
    QVERIFY2(
        QRegularExpression(QStringLiteral("^value Oppdatert fra filen kl\\. \\d\\d:\\d\\d$")).match(notice).hasMatch(),
        qPrintable(notice));
    QCOMPARE(copy.ask("click OKBtn"), QStringLiteral("ok"));
    QVERIFY(copy.endsWell());
    QCOMPARE(valueOnDisk(office.ini, "Firma_Navn"), QStringLiteral("Mitt navn"));
    QCOMPARE(valueOnDisk(office.ini, "Firma_PostAdresse"), QStringLiteral("Storgata 1"));
}

QTEST_MAIN(TestSharing)
#include "tst_sharing.moc"
