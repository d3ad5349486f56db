#pragma once
// The window "Tidligere versjoner": the kept versions of the settings file or
// of one standard text file, newest first, what each of them holds that the
// file does not hold now, and the way back to one of them ("Gjenopprett"). A
// restore asks first, writes the version as one save (the file's content
// until then becomes a version of its own) and lists the versions anew.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "platform/core/versionstore.h"
#include "ui_versionswindow.h"

class VersionsWindow : public QDialog, public Ui::VersionsWindow {
    Q_OBJECT
public:
    // The settings file (its keys are compared) or a text file (its lines).
    enum class Kind { Settings, Text };
    VersionsWindow(const QString& path, Kind kind, QWidget* parent = nullptr);

    // Asked when the question before a restore is put: whether the window's
    // owner shows changes not saved yet, which the restored content replaces.
    std::function<bool()> unsavedChanges;
    // After a restore wrote the file: the owner shows what it holds now.
    std::function<void()> restored;

    // The versions and the file as they are now; the version chosen before
    // stays chosen while it is there.
    void refresh();

    // The version chosen in the list; none while no row is chosen.
    std::optional<platform::Version> chosen() const;
    // The time of a version as the list shows it: local time, to the second.
    static QString shownTime(const platform::Version& version);
    // Who made a version, as the list names it.
    static QString shownMaker(const QString& who);
    // What a cell of the key table shows for one side of a difference: empty
    // when the key is not there, a password never in the clear.
    static QString shownValue(const QString& section, const QString& key, const std::optional<QString>& value);

    void GjenopprettClick();

private:
    void showChosen();
    void showKeys(const QByteArray& then);
    void showTexts(const QByteArray& then);

    QString path_;
    Kind kind_;
    QList<platform::Version> versions_;
    QList<std::optional<QByteArray>> contents_; // of versions_, read once per refresh; none: unreadable
    QByteArray now_;                            // the file's content now; empty when it is missing
    bool nowRead_ = false;                      // false: the file could not be read now
};
