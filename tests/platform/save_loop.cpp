// Helper of tst_platform's saveSurvivesSigkill: saves the settings file over
// and over, the value a then b in every key, until it is killed. Around each
// save it says which round it is in: "saving N", then "saved N".
//
//   save_loop <path> <keys>

#include "platform/inifile.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int keys = std::atoi(argv[2]);
    platform::MemIniFile ini;
    if (ini.load(path) != platform::MemIniFile::LoadResult::Loaded)
        return 3;
    QStringList names;
    for (int i = 0; i < keys; ++i)
        names.append(QString::fromUtf8("Nøkkel%1").arg(i));
    const QString values[2] = {QString(40, u'a'), QString(40, u'b')};
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fputs("ready\n", stdout);
    for (unsigned round = 0;; ++round) {
        for (const QString& name : names)
            ini.write(u"STANDARD", name, values[round % 2]);
        std::printf("saving %u\n", round);
        ini.save(path);
        std::printf("saved %u\n", round);
    }
}
