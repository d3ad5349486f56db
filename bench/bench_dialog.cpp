// Benchmark: start-up and save-all of the setup dialog.
//
//  1. Start-up. From process start to the setup dialog shown with all its
//     bindings loaded: the program's own path (QApplication, the twelve
//     start-up stages with the log on, the title, TOppsettDialog shown by
//     exec(), its show handler running Les), against the same binary building
//     and showing the same form without the start-up stages and Les. Each run
//     is a fresh process of this program (mode --child startup or --child
//     form); the time runs from the parent's fork to the moment the child has
//     painted the shown dialog, on the one monotonic clock of the machine.
//     The settings file holds every key of every tab and asks for every
//     stage: the log (LogToFile, emptied by ClearLogFileOnStartup), the
//     installation tree (-install), the temporary-file cleanup (a few files
//     in the suite's tmp folder and in TEMP before every run), the verbose
//     lines with the machine's identification. The files lie on the disk.
//  2. Save all. Skriv (every binding, the five text files, the flush) on that
//     settings file, against writing the same six files once each with the
//     same atomic method (QSaveFile, unbuffered, committed: a temporary file,
//     fdatasync, rename) from bytes made beforehand. In turns, in one process;
//     once on the disk and once on a tmpfs.
//
// The machine is shared and noisy, so every time is set against its reference
// measured in the same round, and a figure is the median over the rounds.
//
//   bench_dialog [--runs N]
//
// For looking into a figure, in a world the parent has made (working
// directory, APPDATA, TEMP): bench_dialog --child startup|form|groups, the
// last of which prints the time of the stages and of each step of Les.

#include "setup/setupdialog.h"
#include "benchutil.h"
#include "environment/hs_reg.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/gui/ui.h"
#include "app/startup.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QShowEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kFirm = QStringLiteral("Dravelund Måling AS");
const QString kCaption = QStringLiteral("Oppsett Dravelund CS versjon 4.98-364 30.01.2011 (init 5.13)");
const char* const kTextFiles[] = {"FIRMA.TXV", "FIRMA.TXP", "FIRMA.TXB", "FIRMA.TXL"};

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_dialog: %s\n", qPrintable(why));
    std::exit(2);
}

// A message box would wait for a user: in a benchmark it is a failure.
void refuseMessages()
{
    platform::SetMessageHook([](const QString& caption, const QString& text) {
        die(QStringLiteral("message box %1: %2").arg(caption, text));
    });
}

QString programTextPath(const QString& folder)
{
    return folder + QFileInfo(QString::fromStdString(bench::selfPath())).completeBaseName() + QStringLiteral(".TXT");
}

// The same form without the show handler: no caption of its own, no Les.
class BareDialog : public TOppsettDialog {
protected:
    void showEvent(QShowEvent* event) override { QDialog::showEvent(event); }
};

// Ends exec() once the shown dialog has been painted, and notes when.
class ShownProbe : public QObject {
public:
    explicit ShownProbe(QDialog* dialog) : dialog_(dialog) { dialog->installEventFilter(this); }
    double showAt = 0;  // the show event, before the dialog's own handler
    double paintAt = 0; // the first paint
    double shownAt = 0;
    long peakKb = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show && showAt == 0)
            showAt = bench::monotonicNow();
        if (watched == dialog_ && event->type() == QEvent::Paint && shownAt == 0) {
            paintAt = bench::monotonicNow();
            // After the paint has been delivered to the whole window.
            QTimer::singleShot(0, dialog_, [this] {
                shownAt = bench::monotonicNow();
                peakKb = bench::statusKb("VmHWM:");
                dialog_->done(0);
            });
            shownAt = -1;
        }
        return false;
    }

private:
    QDialog* dialog_;
};

// ---- Children ----

// --child startup | form: one start of the program, in the world the parent
// made (working directory, APPDATA, TEMP).
int startChild(int argc, char** argv, bool withStartup, bool install = true)
{
    const double mainStart = bench::monotonicNow();
    QApplication application(argc, argv);
    refuseMessages();
    const double applicationAt = bench::monotonicNow();
    if (withStartup)
        app::RunStartup(install ? QStringList{QStringLiteral("-install")} : QStringList{});
    const double stagesAt = bench::monotonicNow();
    QApplication::setApplicationName(QStringLiteral("Bruker oppsett"));
    double shownAt = 0, builtAt = 0, showAt = 0, paintAt = 0;
    long peakKb = 0;
    bool loaded = false;
    {
        std::unique_ptr<TOppsettDialog> dialog;
        if (withStartup) {
            dialog = std::make_unique<TOppsettDialog>();
        } else {
            dialog = std::make_unique<BareDialog>();
            dialog->setWindowTitle(kCaption);
        }
        builtAt = bench::monotonicNow();
        ShownProbe probe(dialog.get());
        dialog->exec();
        shownAt = probe.shownAt;
        showAt = probe.showAt;
        paintAt = probe.paintAt;
        peakKb = probe.peakKb;
        // Loaded: the firm's name and a standard text from the files.
        loaded = dialog->firma()->ui->bNavn->text() == kFirm
            && dialog->tekster()->ui->StdTekst2->toPlainText().startsWith(QStringLiteral("Linje 1 av "))
            && dialog->windowTitle() == kCaption;
    }
    if (withStartup)
        app::Shutdown();
    std::printf("SHOWN %.9f\nMAIN %.9f\nPEAK %ld\nLOADED %d\n", shownAt, mainStart, peakKb, loaded ? 1 : 0);
    // Where the time went, from main() on.
    std::printf("STEPS application %.6f stages %.6f built %.6f show %.6f painted %.6f shown %.6f\n",
                applicationAt - mainStart, stagesAt - applicationAt, builtAt - stagesAt, showAt - builtAt,
                paintAt - showAt, shownAt - paintAt);
    return 0;
}

// --child layout: the setup dialog's size and the captions of its tabs, for
// the reference of the first-paint figure.
int layoutChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    BareDialog dialog;
    std::printf("SIZE %d %d\n", dialog.width(), dialog.height());
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
        std::printf("TAB %s\n", dialog.PageControl1->tabText(i).toLocal8Bit().constData());
    return 0;
}

// --child groups: where the first Les spends its time, group by group (for
// looking into a figure; not measured by the benchmark).
int groupsChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    refuseMessages();
    const double t0 = bench::monotonicNow();
    app::RunStartup({QStringLiteral("-install")});
    const double t1 = bench::monotonicNow();
    BareDialog dialog;
    dialog.show();
    QApplication::processEvents();
    std::printf("stages %.2f ms\n", (t1 - t0) * 1e3);
    // The steps of the load walk, one by one (setup/schema.h), numbered from 0.
    int steps = 0;
    for (const binding::Row& row : dialog.schema())
        steps = std::max(steps, row.load.step);
    for (int step = 1; step <= steps; ++step) {
        binding::Schema rows;
        for (const binding::Row& row : dialog.schema())
            if (row.load.step == step)
                rows.push_back(row);
        const binding::Group group = binding::LoadWalk(rows);
        const double a = bench::monotonicNow();
        binding::Load(group);
        std::printf("group %d (%zu bindings) %.2f ms\n", step - 1, group.size(), (bench::monotonicNow() - a) * 1e3);
    }
    return 0;
}

// --child world: the world's settings file made to hold every key of every
// tab (a first start, the dialog's load and one save), with texts in the
// fields, the memos and the grid.
int worldChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    refuseMessages();
    app::RunStartup({});
    QApplication::setApplicationName(QStringLiteral("Bruker oppsett"));
    {
        TOppsettDialog dialog;
        dialog.show();
        QApplication::processEvents();
        for (const binding::Binding& b : dialog.saveWalk()) {
            if (b.kind != u"text" || b.key.isEmpty())
                continue;
            if (auto* edit = qobject_cast<QLineEdit*>(b.control); edit && edit->text().isEmpty())
                edit->setText(QStringLiteral("Verdi for ") + b.key);
        }
        dialog.firma()->ui->bNavn->setText(kFirm);
        dialog.arbeid()->ui->ArbeidStart->setText(QStringLiteral("07:30"));
        const QList<QPlainTextEdit*> memos{dialog.tekster()->ui->Memo, dialog.tekster()->ui->StdTekst2,
                                           dialog.tekster()->ui->SdtTekst, dialog.tekster()->ui->Bransjetekst,
                                           dialog.tekster()->ui->Leveringstekst};
        for (QPlainTextEdit* memo : memos) {
            QStringList lines;
            for (int i = 1; i <= 40; ++i)
                lines << QStringLiteral("Linje %1 av standardteksten: vennlig hilsen, betaling innen 14 dager – æøå")
                             .arg(i);
            memo->setPlainText(lines.join(u'\n'));
        }
        for (int row = 0; row < 25; ++row)
            dialog.databaser()->ui->Grid->item(row, 0)->setText(QStringLiteral("Varefil %1").arg(row));
        dialog.Skriv();
        dialog.done(0);
    }
    app::Shutdown();
    return 0;
}

// The same atomic write as the program's: QSaveFile, unbuffered, flushed and
// committed (the settings file may fall back to a direct write, as its save may).
void atomicWrite(const QString& path, const QByteArray& bytes, bool directWriteFallback)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(directWriteFallback);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit())
        die(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read ") + path);
    return f.readAll();
}

// --child saveall <rounds>: Skriv against the six atomic writes, in turns.
int saveAllChild(int argc, char** argv, int rounds)
{
    QApplication application(argc, argv);
    refuseMessages();
    const QString folder = platform::paths::withTrailingSeparator(QDir::currentPath());
    hs_reg::SetSettingsPath(folder + QStringLiteral("TOVALDIR.INI"));
    hs_reg::LoadIniFile();
    TOppsettDialog dialog;
    dialog.show();
    QApplication::processEvents();
    if (dialog.firma()->ui->bNavn->text() != kFirm)
        die(QStringLiteral("the settings were not loaded"));

    // Every memo counts as changed before each save, so that each save writes
    // all five text files, as the reference does (a save leaves a text file
    // that neither the user nor anyone else changed as it is).
    const QList<QPlainTextEdit*> memos{dialog.tekster()->ui->Memo, dialog.tekster()->ui->StdTekst2,
                                       dialog.tekster()->ui->SdtTekst, dialog.tekster()->ui->Bransjetekst,
                                       dialog.tekster()->ui->Leveringstekst};
    auto touchMemos = [&] {
        for (QPlainTextEdit* memo : memos)
            binding::SetLoadedValue(memo, -1, QVariant());
    };
    // What one save writes: the settings file and the five text files.
    touchMemos();
    dialog.Skriv();
    struct File {
        QString path;
        QByteArray bytes;
        bool settings;
    };
    std::vector<File> files{{hs_reg::SettingsPath(), {}, true}, {programTextPath(folder), {}, false}};
    for (const char* name : kTextFiles)
        files.push_back({folder + QLatin1String(name), {}, false});
    qint64 total = 0;
    for (File& f : files) {
        f.bytes = readAll(f.path);
        total += f.bytes.size();
    }
    int keys = 0;
    {
        platform::MemIniFile ini;
        ini.load(hs_reg::SettingsPath());
        keys = int(ini.keyNames(QStringLiteral("STANDARD")).size());
    }
    auto checkWritten = [&](const char* by) {
        for (const File& f : files) {
            if (readAll(f.path) != f.bytes)
                die(QStringLiteral("%1 did not write %2 as the first save did").arg(QLatin1String(by), f.path));
        }
    };

    for (int r = 0; r < rounds; ++r) {
        double skriv = 0, reference = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + r) % 2 == 0) {
                touchMemos();
                const double t0 = bench::monotonicNow();
                dialog.Skriv();
                skriv = bench::monotonicNow() - t0;
                if (r == 0 || r == rounds - 1)
                    checkWritten("Skriv");
            } else {
                const double t0 = bench::monotonicNow();
                for (const File& f : files)
                    atomicWrite(f.path, f.bytes, f.settings);
                reference = bench::monotonicNow() - t0;
                if (r == 0)
                    checkWritten("the reference");
            }
        }
        std::printf("ROUND %.9f %.9f\n", skriv, reference);
    }
    std::printf("KEYS %d\nBYTES %lld\n", keys, (long long)total);
    dialog.done(0);
    return 0;
}

// ---- The parent ----

struct World {
    QString root;
    QString appdata() const { return root + QStringLiteral("/appdata"); }
    QString maker() const { return appdata() + QStringLiteral("/Tovaldir/"); }
    QString work() const { return root + QStringLiteral("/work"); }
    QString temp() const { return root + QStringLiteral("/TEMP"); }
    QString runtime() const { return root + QStringLiteral("/run"); }

    std::vector<std::string> env() const
    {
        return bench::environmentWith({"QT_QPA_PLATFORM=offscreen", "APPDATA=" + appdata().toStdString(),
                                       "TEMP=" + temp().toStdString(),
                                       "WINDIR=", "XDG_RUNTIME_DIR=" + runtime().toStdString()});
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write ") + path);
}

bench::Run child(const std::string& self, const World& w, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{self, "--child"};
    argv.insert(argv.end(), args.begin(), args.end());
    return bench::runProcess(argv, w.work().toStdString(), w.env());
}

World makeWorld(const std::string& self, const QString& root)
{
    World w{root};
    QDir().mkpath(w.work());
    QDir().mkpath(w.temp());
    QDir().mkpath(w.appdata());
    QDir().mkpath(w.runtime());
    QFile::setPermissions(w.runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(w.work() + QStringLiteral("/TOVALDIR.INI"),
              "; TOVALDIR.INI for the benchmark\r\n[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\n"
              "DeleteTemporaryFiles=1\r\nDeleteSystemTemporaryFiles=1\r\nVerboseLogging=1\r\n"
              "\r\n[SERVER-SETTING-FTP]\r\nname=Tovaldir FTP-server\r\nserver=ftp.tovaldir.no\r\nfolder=\r\n"
              "username=anonymous\r\nport=21\r\n");
    const bench::Run r = child(self, w, {"world"});
    if (r.status != 0)
        die(QStringLiteral("the world was not made"));
    return w;
}

// What the cleanup stage finds at every start.
void litter(const World& w)
{
    for (int i = 0; i < 10; ++i) {
        writeFile(w.maker() + QStringLiteral("tmp/rest%1.tmp").arg(i), "midlertidig");
        writeFile(w.temp() + QStringLiteral("/~wrd%1.tmp").arg(i), "midlertidig");
    }
}

const char* const kSteps[] = {"application", "stages", "built", "show", "painted", "shown"};

struct StartResult {
    double seconds = 0;   // fork to shown
    double inProcess = 0; // main() to shown
    double peakMb = 0;
    std::vector<double> steps; // kSteps, in seconds
};

StartResult startOnce(const std::string& self, const World& w, bool withStartup)
{
    if (withStartup)
        litter(w);
    const bench::Run r = child(self, w, {withStartup ? "startup" : "form"});
    const double shown = bench::field(r.out, "SHOWN");
    if (r.status != 0 || std::isnan(shown) || shown <= 0 || bench::field(r.out, "LOADED") != (withStartup ? 1 : 0))
        die(QStringLiteral("a start (%1) failed: %2")
                .arg(withStartup ? "startup" : "form", QString::fromStdString(r.out)));
    if (withStartup) {
        // The stages did their work: the start and exit lines are in the
        // emptied log, the temporary files are gone.
        const QString log = w.maker() + QStringLiteral("log/")
            + QFileInfo(QString::fromStdString(self)).completeBaseName() + QStringLiteral(".log");
        const QByteArray lines = readAll(log);
        for (const char* expected : {"LOGGFIL T", "START: ", "INIFIL: ", "BRUKER: ", "LOGIN: ", "AVSLUTTER PROGRAM"}) {
            if (!lines.contains(expected))
                die(QStringLiteral("the log has no line %1").arg(QLatin1String(expected)));
        }
        if (!QDir(w.temp()).isEmpty() || !QDir(w.maker() + QStringLiteral("tmp")).isEmpty())
            die(QStringLiteral("the temporary files were not cleared"));
    }
    StartResult result{
        shown - r.started, shown - bench::field(r.out, "MAIN"), bench::field(r.out, "PEAK") / 1024.0, {}};
    for (const char* step : kSteps)
        result.steps.push_back(bench::field(r.out, step));
    return result;
}

struct SaveAll {
    double skriv = 0, reference = 0, ratio = 0;
    int keys = 0;
    long long bytes = 0;
};

SaveAll saveAll(const std::string& self, const World& w, int rounds)
{
    const bench::Run r = child(self, w, {"saveall", std::to_string(rounds)});
    if (r.status != 0)
        die(QStringLiteral("the save-all child failed"));
    std::vector<double> s, ref, ratio;
    for (std::size_t at = 0; (at = r.out.find("ROUND ", at)) != std::string::npos; at += 6) {
        double a = 0, b = 0;
        if (std::sscanf(r.out.c_str() + at, "ROUND %lf %lf", &a, &b) == 2) {
            s.push_back(a);
            ref.push_back(b);
            ratio.push_back(a / b);
        }
    }
    return {bench::median(s), bench::median(ref), bench::median(ratio), int(bench::field(r.out, "KEYS")),
            (long long)bench::field(r.out, "BYTES")};
}


// ---- First start with a large settings file ----

// The settings file without its FOLDERS section: what a first start finds.
QByteArray withoutFolders(const QByteArray& ini)
{
    QByteArray out;
    bool skipping = false;
    for (const QByteArray& line : ini.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            skipping = t.startsWith("[FOLDERS]");
        if (!skipping)
            out += line + '\n';
    }
    out.chop(1);
    return out;
}

// Sections of another program's settings behind the dialog's, up to `bytes`.
QByteArray padded(QByteArray ini, qsizetype bytes)
{
    for (int section = 0; ini.size() < bytes; ++section) {
        ini += "[Lager-" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 100; ++key)
            ini += "Vare_" + QByteArray::number(key) + "=Hylle " + QByteArray::number(section) + ", plass "
                + QByteArray::number(key) + ", merket for telling\r\n";
    }
    return ini;
}

struct LargeStarts {
    double first = 0, steady = 0, ratio = 0;
    long long bytes = 0;
};

// A first start (no folder tree, no FOLDERS section: the stages and the
// dialog's load store every folder) against a steady start of the same
// settings file, both without -install, in turns.
LargeStarts largeFileStarts(const std::string& self, const World& w, int rounds)
{
    const QString ini = w.work() + QStringLiteral("/TOVALDIR.INI");
    const QByteArray first = padded(withoutFolders(readAll(ini)), 5 << 20);
    const auto startFirst = [&] {
        QDir(w.maker()).removeRecursively();
        writeFile(ini, first);
        litter(w);
        return child(self, w, {"start"});
    };
    // What a first start leaves is what every later start finds.
    if (startFirst().status != 0)
        die(QStringLiteral("the first start with the large file failed"));
    const QByteArray steady = readAll(ini);
    if (!steady.contains("[FOLDERS]") || steady.size() < first.size())
        die(QStringLiteral("the first start did not store the folders"));
    std::vector<double> tFirst, tSteady, ratio;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isFirst = (turn + r) % 2 == 0;
            bench::Run run;
            if (isFirst) {
                run = startFirst();
            } else {
                writeFile(ini, steady);
                litter(w);
                run = child(self, w, {"start"});
            }
            const double shown = bench::field(run.out, "SHOWN");
            if (run.status != 0 || std::isnan(shown) || bench::field(run.out, "LOADED") != 1)
                die(QStringLiteral("a start with the large file failed: %1").arg(QString::fromStdString(run.out)));
            (isFirst ? a : b) = shown - run.started;
        }
        tFirst.push_back(a);
        tSteady.push_back(b);
        ratio.push_back(a / b);
    }
    return {bench::median(tFirst), bench::median(tSteady), bench::median(ratio), (long long)first.size()};
}

// ---- First paint of the real program ----

struct Paints {
    double program = 0, reference = 0, ratio = 0;
    // To the moment each first waits for input: for the program, with every page built and loaded.
    double programReady = 0, referenceReady = 0, readyRatio = 0;
    long long bytes = 0;
};

// The real program (no arguments, the world's settings file in its working
// directory) from its fork to the first paint of its dialog, against the
// minimal program showing an empty dialog of the same size with as many tabs.
Paints firstPaints(const std::string& self, const World& w, int rounds)
{
    const bench::Run layout = child(self, w, {"layout"});
    std::vector<std::string> reference{PAINT_REFERENCE_EXE};
    {
        const std::size_t at = layout.out.find("SIZE ");
        int width = 0, height = 0;
        if (layout.status != 0 || at == std::string::npos
            || std::sscanf(layout.out.c_str() + at, "SIZE %d %d", &width, &height) != 2)
            die(QStringLiteral("no layout of the dialog"));
        reference.push_back(std::to_string(width));
        reference.push_back(std::to_string(height));
        reference.push_back(kCaption.toStdString());
        for (std::size_t t = 0; (t = layout.out.find("\nTAB ", t)) != std::string::npos; ++t)
            reference.push_back(layout.out.substr(t + 5, layout.out.find('\n', t + 1) - t - 5));
    }
    std::vector<std::string> env = w.env();
    env.push_back(std::string("QT_PLUGIN_PATH=") + FIRSTPAINT_PLUGINS);
    env.push_back("QT_QPA_GENERIC_PLUGINS=firstpaint");
    const QString ini = w.work() + QStringLiteral("/TOVALDIR.INI");
    const QByteArray settings = readAll(ini);
    std::vector<double> tProgram, tReference, ratio, rProgram, rReference, rRatio;
    double ready = 0;
    const auto once = [&](bool program) {
        if (program)
            writeFile(ini, settings);
        const bench::Run r = bench::runProcess(program ? std::vector<std::string>{OPPSETT_EXE} : reference,
                                               w.work().toStdString(), env);
        const double painted = bench::field(r.out, "PAINTED");
        ready = bench::field(r.out, "READY") - r.started;
        if (r.status != 0 || std::isnan(painted) || std::isnan(ready))
            die(QStringLiteral("no first paint (%1): %2")
                    .arg(program ? "program" : "reference", QString::fromStdString(r.out)));
        return painted - r.started;
    };
    once(true); // warm-up
    once(false);
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0, aReady = 0, bReady = 0;
        if (r % 2 == 0) {
            a = once(true);
            aReady = ready;
            b = once(false);
            bReady = ready;
        } else {
            b = once(false);
            bReady = ready;
            a = once(true);
            aReady = ready;
        }
        tProgram.push_back(a);
        tReference.push_back(b);
        ratio.push_back(a / b);
        rProgram.push_back(aReady);
        rReference.push_back(bReady);
        rRatio.push_back(aReady / bReady);
    }
    Paints p;
    p.program = bench::median(tProgram);
    p.reference = bench::median(tReference);
    p.ratio = bench::median(ratio);
    p.programReady = bench::median(rProgram);
    p.referenceReady = bench::median(rReference);
    p.readyRatio = bench::median(rRatio);
    p.bytes = (long long)settings.size();
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        if (mode == "startup" || mode == "form")
            return startChild(argc, argv, mode == "startup");
        if (mode == "start")
            return startChild(argc, argv, true, false);
        if (mode == "layout")
            return layoutChild(argc, argv);
        if (mode == "groups")
            return groupsChild(argc, argv);
        if (mode == "world")
            return worldChild(argc, argv);
        if (mode == "saveall" && argc >= 4)
            return saveAllChild(argc, argv, std::atoi(argv[3]));
        return 2;
    }
    // --runs N sets every figure's rounds; --only NAME (startup, saveall, large,
    // paint; may be given more than once) measures only those figures.
    int runs = 0;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.push_back(argv[++i]);
    }
    const auto wanted = [&](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const std::string self = bench::selfPath();

    // On the disk, where the program's files are; QTemporaryDir would pick TMPDIR.
    QTemporaryDir diskDir(QStringLiteral("/var/tmp/bench_dialog-XXXXXX"));
    QTemporaryDir tmpfsDir(QStringLiteral("/dev/shm/bench_dialog-XXXXXX"));
    if (!diskDir.isValid())
        die(QStringLiteral("no temporary folder on the disk"));
    const World disk = makeWorld(self, diskDir.path());

    double startRatio = 0;
    if (wanted("startup")) {
        // ---- Start-up ----
        const int startRuns = runs > 0 ? runs : 41;
        std::printf("Start-up: process start to the setup dialog shown (all stages, the log on, Les),\n"
                    "against the same form built and shown without the stages and Les; %d rounds\n\n",
                    startRuns);
        startOnce(self, disk, true); // warm-up: the file cache, the font cache
        startOnce(self, disk, false);
        std::vector<double> tStart, tForm, rStart, inStart, inForm, pStart, pForm;
        std::vector<std::vector<double>> stepsStart(std::size(kSteps)), stepsForm(std::size(kSteps));
        for (int r = 0; r < startRuns; ++r) {
            StartResult a, b;
            if (r % 2 == 0) {
                a = startOnce(self, disk, true);
                b = startOnce(self, disk, false);
            } else {
                b = startOnce(self, disk, false);
                a = startOnce(self, disk, true);
            }
            tStart.push_back(a.seconds);
            tForm.push_back(b.seconds);
            rStart.push_back(a.seconds / b.seconds);
            inStart.push_back(a.inProcess);
            inForm.push_back(b.inProcess);
            pStart.push_back(a.peakMb);
            pForm.push_back(b.peakMb);
            for (std::size_t i = 0; i < std::size(kSteps); ++i) {
                stepsStart[i].push_back(a.steps[i]);
                stepsForm[i].push_back(b.steps[i]);
            }
        }
        startRatio = bench::median(rStart);
        std::printf("  %-40s %10s %10s %12s\n", "", "start", "form only", "ratio");
        std::printf("  %-40s %7.1f ms %7.1f ms %11.2fx\n", "process start to shown (median)",
                    bench::median(tStart) * 1e3, bench::median(tForm) * 1e3, startRatio);
        std::printf("  %-40s %7.1f ms %7.1f ms\n", "of which from main() on", bench::median(inStart) * 1e3,
                    bench::median(inForm) * 1e3);
        const char* const stepNames[] = {"  QApplication",
                                         "  the start-up stages",
                                         "  the dialog built",
                                         "  shown, up to its show event",
                                         "  show handler (Les) to the first paint",
                                         "  the paint"};
        for (std::size_t i = 0; i < std::size(kSteps); ++i)
            std::printf("  %-40s %7.1f ms %7.1f ms\n", stepNames[i], bench::median(stepsStart[i]) * 1e3,
                        bench::median(stepsForm[i]) * 1e3);
        std::printf("  %-40s %7.1f MB %7.1f MB %11.2fx\n\n", "peak memory when shown", bench::median(pStart),
                    bench::median(pForm), bench::median(pStart) / bench::median(pForm));
        std::fflush(stdout);
    }
    struct Where {
        const char* name;
        SaveAll result;
    };
    std::vector<Where> places;
    if (wanted("saveall")) {
        // ---- Save all ----
        const int saveRounds = runs > 0 ? runs : 41;
        std::printf("Save all: Skriv (every binding, five text files, the flush) against six atomic writes of\n"
                    "the same bytes; %d rounds\n\n",
                    saveRounds);
        places.push_back({"disk", saveAll(self, disk, saveRounds)});
        if (tmpfsDir.isValid())
            places.push_back({"tmpfs", saveAll(self, makeWorld(self, tmpfsDir.path()), saveRounds)});
        std::printf("  %-8s %8s %8s %12s %12s %10s\n", "", "keys", "bytes", "Skriv", "6 writes", "ratio");
        for (const Where& p : places)
            std::printf("  %-8s %8d %8lld %9.2f ms %9.2f ms %9.2fx\n", p.name, p.result.keys, p.result.bytes,
                        p.result.skriv * 1e3, p.result.reference * 1e3, p.result.ratio);

        std::fflush(stdout);
    }
    LargeStarts big;
    if (wanted("large")) {
        // ---- First start with a 5 MB settings file ----
        QTemporaryDir largeDir(QStringLiteral("/var/tmp/bench_dialog-XXXXXX"));
        if (!largeDir.isValid())
            die(QStringLiteral("no temporary folder on the disk"));
        const World large = makeWorld(self, largeDir.path());
        const int largeRounds = runs > 0 ? runs : 15;
        big = largeFileStarts(self, large, largeRounds);
        std::printf("\nFirst start with a large settings file (%lld bytes): no folder tree and no FOLDERS section,\n"
                    "against a steady start of the same file; process start to the dialog shown, %d rounds\n\n"
                    "  first start %.1f ms, steady start %.1f ms, ratio %.2fx\n",
                    big.bytes, largeRounds, big.first * 1e3, big.steady * 1e3, big.ratio);
        std::fflush(stdout);
    }
    Paints paint;
    if (wanted("paint")) {
        // ---- First paint of the real program ----
        const int paintRounds = runs > 0 ? runs : 41;
        paint = firstPaints(self, disk, paintRounds);
        std::printf(
            "\nFirst paint: the program's executable (a %lld-byte settings file), process start to the first\n"
            "paint of its dialog, against a minimal Qt Widgets program showing an empty dialog of the\n"
            "same size with as many tabs; %d rounds\n\n  program %.1f ms, minimal program %.1f ms, ratio %.2fx\n"
            "  to the first wait for input (the program: every page built and loaded): program %.1f ms,\n"
            "  minimal program %.1f ms, ratio %.2fx\n",
            paint.bytes, paintRounds, paint.program * 1e3, paint.reference * 1e3, paint.ratio, paint.programReady * 1e3,
            paint.referenceReady * 1e3, paint.readyRatio);
    }

    std::printf("\nFigures:\n");
    bool all = true;
    if (wanted("startup"))
        all = bench::figure("start-up to the dialog shown", "the form alone, same binary", startRatio, 1.20) && all;
    for (const Where& p : places) {
        const std::string what = std::string("Skriv with the flush (") + p.name + ")";
        all = bench::figure(what.c_str(), "the six files, one atomic write each", p.result.ratio, 2.0) && all;
    }
    if (wanted("large"))
        all = bench::figure("first start, 5 MB settings file", "a steady start, the same file", big.ratio, 1.5) && all;
    if (wanted("paint"))
        all = bench::figure("the program to its first paint", "an empty 11-tab dialog, minimal program", paint.ratio,
                            1.6)
            && all;
    return all ? 0 : 1;
}
