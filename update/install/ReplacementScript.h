#pragma once

#include "platform/DetachedScript.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Vane {

// The script that puts an unpacked new version in place once the program has
// ended and starts the program again with "--vane-success" and the old
// version, or with "--vane-fail". The cmd.exe script backs up what it
// replaces, copies the new files in and restores the backup when a step fails.
// The sh scripts leave the old version untouched until the new one has been
// copied whole beside it under staging names, then swap the two by renames in
// the program's folder, and put the old one back by rename when a step fails.
//
// Values reach the script only as quoted assignments at its top (SET "NAME=…"
// for cmd.exe, NAME='…' for sh) and are read back only through variables, so
// no character of a path or name can end a quote or start a command.
class ReplacementScript {
public:
    QString AppName;            // file name of the running executable
    QString AppParent;          // the folder that holds it, native, no trailing separator
    QString AppVersion;         // written after "--vane-success"
    qint64 AppProcessId = 0;    // the script waits for this process to end
    QString NewAppName;         // file name of the new executable
    QString NewAppParent;       // the folder that holds the new version's files
    QString TempFolder;         // holds the script itself; removed last
    QString DecompressedFolder; // removed after a success; empty: left alone
    QDateTime StartedAt;        // heads the log and names the backup folder
    int ExitWaitSeconds = 60;   // how long the program may take to end
    QStringList OtherItems;     // the new version's items besides its executable
    // macOS, where the two names are those of the bundles: the executables'
    // paths inside them ("Contents/MacOS/Kestrovane").
    QString AppExecutable;
    QString NewAppExecutable;

    // The whole script, with CR LF line ends for cmd.exe and LF for sh.
    // IOException when a value holds a character no such script can carry.
    QString Text(Platform::ScriptKind kind) const;

    // "vane_updater.bat", or "vane_updater.sh" for both sh kinds.
    static QString FileName(Platform::ScriptKind kind);

    // `value` as cmd.exe must read it between SET "NAME= and the line's last
    // quote: every % doubled, and once an embedded quote has ended the quoted
    // part, every character that cmd.exe treats specially escaped with ^.
    // Delayed expansion is off where these lines stand, so ! needs nothing.
    static QString BatchValue(const QString& value);

    // `value` as one single-quoted sh word.
    static QString ShellQuote(const QString& value);

    // One sh assignment per item, "<name>_<index>='<item>'", indices from 0.
    static QString ShellArray(const QStringList& items, const QString& variableName);

    static QString WindowsTemplate();
    static QString PosixTemplate();
    static QString MacTemplate();
};

} // namespace Vane
