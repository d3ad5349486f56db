// The platform's windows as the program reaches them: the pickers, the guard
// of a user's action.

#include "platform/core/error.h"
#include "platform/core/reasons.h"
#include "platform/gui/guard.h"
#include "platform/gui/ui.h"
#include "support/fixture.h"

#include <QStringList>
#include <QTest>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

class TestPlatformGui : public QObject {
    Q_OBJECT
private slots:
    void selectFolder_data();
    void selectFolder();
    void guardShowsTheErrorText();
};

// clang-format off
void TestPlatformGui::selectFolder_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("result");
    const QString given = QStringLiteral("/srv/gammel/");
    QTest::newRow("a folder") << true << "/srv/data/docs" << "/srv/data/docs";
    QTest::newRow("trailing separator dropped") << true << "/srv/data/docs/" << "/srv/data/docs";
    QTest::newRow("the root keeps its separator") << true << "/" << "/";
    // The expected path keeps its trailing separator: only a picked folder is trimmed, the given
    // one comes back as it was passed in.
    QTest::newRow("cancelled: the given path") << false << "/srv/annen" << given;
    QTest::newRow("confirmed without a folder: the given path") << true << "" << given;
}
// clang-format on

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
    // Taken out before the first comparison: a failing QCOMPARE returns at once, and the hook
    // holds references to locals of this function.
    platform::SetFolderPickerHook({});
    QCOMPARE(chosen, result);
    QCOMPARE(prompts, QStringList{QStringLiteral("Velg mappe")});
    // The given path is not preselected.
    QCOMPARE(opensWith, QStringList{QString()});
}

void TestPlatformGui::guardShowsTheErrorText()
{
    testsupport::Fixture fx;
    platform::Guarded([] { throw platform::Error(QStringLiteral("Kan ikke lagre filen x: borte")); });
    // An action that ends normally adds no message, so the five calls give four entries.
    platform::Guarded([] {});
    platform::Guarded([] { throw std::bad_alloc(); });
    platform::Guarded([] { throw std::system_error(ENOSPC, std::generic_category()); });
    platform::Guarded([] { throw std::out_of_range("vector::at"); });
    QCOMPARE(fx.messages,
             (QStringList{QStringLiteral("FEIL|Kan ikke lagre filen x: borte"),
                          QStringLiteral("FEIL|Handlingen ble avbrutt: ikke nok minne"),
                          QStringLiteral("FEIL|Handlingen ble avbrutt: ") + platform::SystemReason(ENOSPC),
                          QStringLiteral("FEIL|Handlingen ble avbrutt av en uventet feil i programmet (vector::at)")}));
}

QTEST_MAIN(TestPlatformGui)
#include "tst_platform_gui.moc"
