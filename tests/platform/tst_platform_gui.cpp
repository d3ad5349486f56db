// The platform's windows as the program reaches them: the pickers, the guard
// of a user's action.

#include "platform/gui/ui.h"

#include <QStringList>
#include <QTest>

class TestPlatformGui : public QObject {
    Q_OBJECT
private slots:
    void selectFolder_data();
    void selectFolder();
};

void TestPlatformGui::selectFolder_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("result");
    const QString given = QStringLiteral("/srv/gammel/");
    QTest::newRow("a folder") << true << "/srv/data/docs" << "/srv/data/docs";
    QTest::newRow("trailing separator dropped") << true << "/srv/data/docs/" << "/srv/data/docs";
    QTest::newRow("the root keeps its separator") << true << "/" << "/";
    QTest::newRow("cancelled: the given path") << false << "/srv/annen" << given;
    QTest::newRow("confirmed without a folder: the given path") << true << "" << given;
}

void TestPlatformGui::selectFolder()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, picked);
    QFETCH(QString, result);
    QStringList prompts;
    QStringList opensWith;
    platform::SetFolderPickerHook([&](const QString& prompt, QString& folder) {
        prompts << prompt;
        opensWith << folder;
        if (confirmed)
            folder = picked;
        return confirmed;
    });
    const QString chosen = platform::SelectFolder(QStringLiteral("/srv/gammel/"));
    platform::SetFolderPickerHook({});
    QCOMPARE(chosen, result);
    QCOMPARE(prompts, QStringList{QStringLiteral("Velg mappe")});
    // The given path is not preselected.
    QCOMPARE(opensWith, QStringList{QString()});
}

QTEST_MAIN(TestPlatformGui)
#include "tst_platform_gui.moc"
