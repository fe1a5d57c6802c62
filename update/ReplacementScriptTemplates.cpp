/*
 * Holds the texts of the scripts that put a new version in the place of an installed program once
 * that program has ended. Each one waits for the old process, makes a backup folder, sets the old
 * files aside there and copies the new ones in. It then deletes the backup and starts the new
 * program, or restores the backup and starts the old one. The two sh scripts are put together from
 * shared pieces and their own, in an order that sets each value and defines each function before
 * the first step that uses it.
 */
#include "update/ReplacementScript.h"

// The script templates. "@@NAME@@" marks a value that the program fills
// in, already quoted for the script's language; the lines between the
// PSEUDO-ARRAY markers are repeated once per other item of the new version.

namespace Vane {

namespace {

// The steps both sh scripts share, joined into each before its placeholders
// are filled.
const QString kShellHelpers = QString::fromUtf8(R"sh(log() {
    printf '%s\n' "$1" >> "$LOGGER" 2>&1
}

program_running() {
    kill -0 "$APP_PID" 2>/dev/null || return 1
    # An ended process that its parent has not collected yet still answers kill.
    if [ -r "/proc/$APP_PID/stat" ]; then
        state=$(sed 's/^.*) //' "/proc/$APP_PID/stat" 2>/dev/null | cut -c1)
        [ "$state" != "Z" ] || return 1
    fi
    return 0
}
)sh");

// Called after a launch function as the last act of a run, because WriteAndStartScript saves the
// script itself in this folder. The log stands beside the program instead, so it outlives the
// folder.
const QString kShellRemoveTempFolder = QString::fromUtf8(R"sh(remove_temp_folder() {
    log "Removing temp folder"
    rm -rf "$TEMP_FOLDER_PATH" >> "$LOGGER" 2>&1
}
)sh");

// This piece runs as soon as the shell reaches it, so launch_old_app and remove_temp_folder must
// be defined above it. The limit is tested before each sleep: with WAIT_LIMIT 3 the process is
// looked at four times, at counts 0 to 3, before the script gives up. It then starts nothing,
// since the old program is still running. mkdir goes without -p, so an item already standing under
// the backup name is a failure and is never taken for this run's backup.
const QString kShellWaitAndMakeBackupFolder = QString::fromUtf8(R"sh(log "STARTED ON $TODAY_DATE"
cd "$APP_PARENT" || exit 1

# Wait for the program's own process to end, looking once a second.
waited=0
while program_running; do
    if [ "$waited" -ge "$WAIT_LIMIT" ]; then
        log "ERROR: Could not update app, it never quit"
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done

# Nothing is moved until the backup folder exists.
if ! mkdir "$BACKUP_PARENT" >> "$LOGGER" 2>&1 || [ -L "$BACKUP_PARENT" ] || [ ! -d "$BACKUP_PARENT" ]; then
    log "ERROR: Could not make the backup folder $BACKUP_PARENT"
    launch_old_app
    remove_temp_folder
    exit 1
fi
)sh");

// Reached only after every earlier step has succeeded, because restore_from_backup ends the
// script. DECOMPRESSED_FOLDER_PATH is filled in only for a folder that the unpacker made; when it
// is empty, the source of the new files is kept. The deletions are not tested, so a leftover
// folder does not keep the new program from starting.
const QString kShellFinish = QString::fromUtf8(R"sh(log "Removing backup"
rm -rf "$BACKUP_PARENT" >> "$LOGGER" 2>&1
if [ -n "$DECOMPRESSED_FOLDER_PATH" ]; then
    log "Removing decompressed folder"
    rm -rf "$DECOMPRESSED_FOLDER_PATH" >> "$LOGGER" 2>&1
fi
launch_new_app
remove_temp_folder
)sh");

} // namespace


// The other items are copied to the backup and only the executable is moved, so the old files stay
// in place until the new ones are copied over them. A failed step jumps to step_failed, which
// copies the backup back and deletes it only if that copy succeeded. Removing the temp folder has
// to be the last command: cmd.exe reads a batch file from disk as it goes, and this one lies in
// that folder.
QString ReplacementScript::WindowsTemplate()
{
    // CHCP comes before the values because SaveScript writes the file as UTF-8, and cmd.exe would
    // otherwise read non-ASCII paths in another code page. The index keeps variables and labels
    // apart: item 2 is read from OTHER_NAME_2 and goes through copy_folder_2 or copy_file_2 to
    // finished_with_2. The folder test comes first, since a plain IF EXIST is true for folders
    // too. START takes a first quoted argument as the window title, hence the empty one.
    return QString::fromUtf8(R"bat(@ECHO OFF
CHCP 65001 >NUL
SETLOCAL EnableExtensions DisableDelayedExpansion
REM Puts the new version of the program in place once the program has ended,
REM restores the backup when a step fails, and starts the program again with
REM the outcome on its command line.
REM The values are set while delayed expansion is off and read back only as
REM !NAME!, which cmd.exe expands after it has parsed the line, so no character
REM of a path or name can end a quote or start a command. No step stands
REM inside parentheses: every IF ERRORLEVEL reads the command just before it.
SET "APP_NAME=@@APP_NAME@@"
SET "APP_PARENT=@@APP_PARENT@@"
SET "APP_VERSION=@@APP_VERSION@@"
SET "APP_PID=@@APP_PID@@"
SET "NEW_APP_NAME=@@NEW_APP_NAME@@"
SET "NEW_APP_PARENT=@@NEW_APP_PARENT@@"
SET "TEMP_FOLDER_PATH=@@TEMP_FOLDER@@"
SET "DECOMPRESSED_FOLDER_PATH=@@DECOMPRESSED_FOLDER@@"
SET "TODAY_DATE=@@TODAY_DATE@@"
SET "BACKUP_STAMP=@@BACKUP_STAMP@@"
SET "WAIT_LIMIT=@@WAIT_LIMIT@@"
REM The command language has no arrays: one numbered variable per other item
REM of the new version, and labels numbered the same way.
REM BEGIN PSEUDO-ARRAY
SET "OTHER_NAME_@@OTHER_INDEX@@=@@OTHER_NAME@@"
REM END PSEUDO-ARRAY
SETLOCAL EnableDelayedExpansion
SET "SYSTEM_FOLDER=!SystemRoot!\System32"
SET "APP_PATH=!APP_PARENT!\!APP_NAME!"
SET "BACKUP_PARENT=!APP_PATH!-!BACKUP_STAMP!"
SET "LOGGER=!APP_PARENT!\!NEW_APP_NAME! Update Log.txt"
SET "TASK_LIST=!TEMP_FOLDER_PATH!\tasks.txt"
ECHO "STARTED ON !TODAY_DATE!" >> "!LOGGER!" 2>&1
REM The temp folder is removed last, which Windows refuses while it is the
REM working folder.
CD /D "!APP_PARENT!"

REM Wait for the program's own process to end, looking once a second.
SET "WAIT_COUNT=0"
:wait_for_exit
"!SYSTEM_FOLDER!\tasklist.exe" /FI "PID eq !APP_PID!" /NH > "!TASK_LIST!" 2>NUL
"!SYSTEM_FOLDER!\find.exe" "!APP_PID!" "!TASK_LIST!" >NUL 2>&1
IF ERRORLEVEL 1 GOTO program_exited
IF !WAIT_COUNT! GEQ !WAIT_LIMIT! GOTO never_quit
SET /A WAIT_COUNT+=1
REM Windows has no sleep command; ping waits a second between its two tries.
"!SYSTEM_FOLDER!\ping.exe" -n 2 127.0.0.1 >NUL
GOTO wait_for_exit

:never_quit
ECHO "ERROR: Could not update app, it never quit" >> "!LOGGER!" 2>&1
EXIT /B 1

:program_exited
REM Nothing is moved until the backup folder exists.
mkdir "!BACKUP_PARENT!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO backup_not_made
IF NOT EXIST "!BACKUP_PARENT!\*" GOTO backup_not_made
ECHO "Copying items to backup !BACKUP_PARENT!" >> "!LOGGER!" 2>&1
REM BEGIN PSEUDO-ARRAY
SET "THIS_ITEM=!OTHER_NAME_@@OTHER_INDEX@@!"
SET "THIS_PATH=!APP_PARENT!\!THIS_ITEM!"
ECHO "Looking for item !THIS_PATH!" >> "!LOGGER!" 2>&1
IF EXIST "!THIS_PATH!\*" GOTO copy_folder_@@OTHER_INDEX@@
IF EXIST "!THIS_PATH!" GOTO copy_file_@@OTHER_INDEX@@
ECHO "...NOT FOUND^!" >> "!LOGGER!" 2>&1
GOTO finished_with_@@OTHER_INDEX@@
:copy_folder_@@OTHER_INDEX@@
ECHO "...found as a folder, copying" >> "!LOGGER!" 2>&1
"!SYSTEM_FOLDER!\xcopy.exe" /g /y /e /k /h /i "!THIS_PATH!" "!BACKUP_PARENT!\!THIS_ITEM!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO step_failed
ECHO "...confirmed" >> "!LOGGER!" 2>&1
GOTO finished_with_@@OTHER_INDEX@@
:copy_file_@@OTHER_INDEX@@
ECHO "...found, copying" >> "!LOGGER!" 2>&1
COPY /Y "!THIS_PATH!" "!BACKUP_PARENT!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO step_failed
ECHO "...confirmed" >> "!LOGGER!" 2>&1
:finished_with_@@OTHER_INDEX@@
REM END PSEUDO-ARRAY
ECHO "Moving the executable !APP_NAME! to backup" >> "!LOGGER!" 2>&1
MOVE "!APP_PATH!" "!BACKUP_PARENT!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO step_failed
ECHO "...confirmed" >> "!LOGGER!" 2>&1
ECHO "All items moved to backup" >> "!LOGGER!" 2>&1
ECHO "Copying files from !NEW_APP_PARENT! to folder !APP_PARENT!" >> "!LOGGER!" 2>&1
"!SYSTEM_FOLDER!\xcopy.exe" /g /y /e /k /h "!NEW_APP_PARENT!" "!APP_PARENT!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO step_failed
ECHO "...confirmed" >> "!LOGGER!" 2>&1
GOTO all_succeeded

:step_failed
ECHO "...FAILED^! (Error !ERRORLEVEL!)" >> "!LOGGER!" 2>&1
ECHO "Attempting to restore old application" >> "!LOGGER!" 2>&1
"!SYSTEM_FOLDER!\xcopy.exe" /g /y /e /k /h "!BACKUP_PARENT!" "!APP_PARENT!" >> "!LOGGER!" 2>&1
IF ERRORLEVEL 1 GOTO restore_failed
RMDIR /S /Q "!BACKUP_PARENT!" >> "!LOGGER!" 2>&1
GOTO launch_old_app
:restore_failed
ECHO "...FAILED^! (Error !ERRORLEVEL!), keeping the backup !BACKUP_PARENT!" >> "!LOGGER!" 2>&1
GOTO launch_old_app

:backup_not_made
ECHO "ERROR: Could not make the backup folder !BACKUP_PARENT!" >> "!LOGGER!" 2>&1
GOTO launch_old_app

:all_succeeded
ECHO "Removing backup" >> "!LOGGER!" 2>&1
RMDIR /S /Q "!BACKUP_PARENT!" >> "!LOGGER!" 2>&1
IF NOT DEFINED DECOMPRESSED_FOLDER_PATH GOTO launch_new_app
ECHO "Removing decompressed folder" >> "!LOGGER!" 2>&1
RMDIR /S /Q "!DECOMPRESSED_FOLDER_PATH!" >> "!LOGGER!" 2>&1
:launch_new_app
ECHO "Launching new app" >> "!LOGGER!" 2>&1
START "" "!APP_PARENT!\!NEW_APP_NAME!" --vane-success !APP_VERSION!
GOTO remove_temp_folder

:launch_old_app
ECHO "Launching old app" >> "!LOGGER!" 2>&1
START "" "!APP_PATH!" --vane-fail

:remove_temp_folder
ECHO "Removing temp folder" >> "!LOGGER!" 2>&1
RMDIR /S /Q "!TEMP_FOLDER_PATH!" >> "!LOGGER!" 2>&1
)bat");
}

// Each step hands its exit status to restore_from_backup when it fails, and that function exits,
// so no later step runs after a failed one. The item loop counts from 0 up to and including
// NEW_APP_OTHER_UB: a value of 2 handles three items, and -1 would handle none.
QString ReplacementScript::PosixTemplate()
{
    // Programs that a shell starts inherit its ignored signals, so the launch functions reset HUP
    // first. With i at 1, eval sees THIS_ITEM=$NEW_APP_OTHER_NAME_1; the item's name is expanded
    // by that assignment and not parsed as code. The -L test finds links whose target is gone, for
    // which -e is false. A source ending in "/." makes cp copy the folder's contents, hidden files
    // included, and not the folder itself.
    return QString::fromUtf8(R"sh(#!/bin/sh
# Puts the new version of the program in place once the program has ended,
# restores the backup when a step fails, and starts the program again with the
# outcome on its command line.
# Every value is one single-quoted word and every use of it stands in double
# quotes, so no character of a path or name is ever read as shell syntax.
APP_NAME=@@APP_NAME@@
APP_PARENT=@@APP_PARENT@@
APP_VERSION=@@APP_VERSION@@
APP_PID=@@APP_PID@@
NEW_APP_NAME=@@NEW_APP_NAME@@
NEW_APP_PARENT=@@NEW_APP_PARENT@@
TEMP_FOLDER_PATH=@@TEMP_FOLDER@@
DECOMPRESSED_FOLDER_PATH=@@DECOMPRESSED_FOLDER@@
TODAY_DATE=@@TODAY_DATE@@
BACKUP_STAMP=@@BACKUP_STAMP@@
WAIT_LIMIT=@@WAIT_LIMIT@@
NEW_APP_OTHER_UB=@@NEW_APP_OTHER_UB@@
@@NEW_APP_OTHER_ARRAY@@

# The ending program's terminal may hang up while this runs.
trap '' HUP

APP_PATH="$APP_PARENT/$APP_NAME"
BACKUP_PARENT="$APP_PATH-$BACKUP_STAMP"
LOGGER="$APP_PARENT/$NEW_APP_NAME Update Log.txt"

)sh") + kShellHelpers + QString::fromUtf8(R"sh(
launch_old_app() {
    log "Launching old app"
    trap - HUP
    "$APP_PATH" --vane-fail >/dev/null 2>&1 &
}

launch_new_app() {
    log "Launching new app"
    trap - HUP
    "$APP_PARENT/$NEW_APP_NAME" --vane-success "$APP_VERSION" >/dev/null 2>&1 &
}

)sh") + kShellRemoveTempFolder + QString::fromUtf8(R"sh(
# A step failed once the backup was begun: the old files go back and the old
# program starts again.
restore_from_backup() {
    log "...FAILED! (Error $1)"
    log "Attempting to restore old application"
    if cp -R -P -p "$BACKUP_PARENT/." "$APP_PARENT/" >> "$LOGGER" 2>&1; then
        rm -rf "$BACKUP_PARENT" >> "$LOGGER" 2>&1
    else
        log "...FAILED! (Error $?), keeping the backup $BACKUP_PARENT"
    fi
    launch_old_app
    remove_temp_folder
    exit 1
}

)sh") + kShellWaitAndMakeBackupFolder + QString::fromUtf8(R"sh(
log "Copying items to backup $BACKUP_PARENT"
i=0
while [ "$i" -le "$NEW_APP_OTHER_UB" ]; do
    # Only the variable's name is built here, from a number this script counts.
    eval "THIS_ITEM=\$NEW_APP_OTHER_NAME_$i"
    THIS_PATH="$APP_PARENT/$THIS_ITEM"
    log "Looking for item $THIS_PATH"
    if [ -e "$THIS_PATH" ] || [ -L "$THIS_PATH" ]; then
        log "...found, copying"
        cp -R -P -p "$THIS_PATH" "$BACKUP_PARENT/" >> "$LOGGER" 2>&1 || restore_from_backup $?
        log "...confirmed"
    else
        log "...NOT FOUND!"
    fi
    i=$((i + 1))
done

log "Moving the executable $APP_NAME to backup"
mv "$APP_PATH" "$BACKUP_PARENT/" >> "$LOGGER" 2>&1 || restore_from_backup $?
log "...confirmed"
log "All items moved to backup"

log "Copying files from $NEW_APP_PARENT to folder $APP_PARENT"
cp -R -P -p "$NEW_APP_PARENT/." "$APP_PARENT/" >> "$LOGGER" 2>&1 || restore_from_backup $?
log "...confirmed"

)sh") + kShellFinish;
}

// COPY_STARTED tells restore_from_backup whether the item at TARGET_PATH is this script's own.
// While it is 0, an item found there belongs to someone else and is left alone; once it is 1, the
// partial copy is deleted first, because under an unchanged name it would block moving the old
// bundle back.
QString ReplacementScript::MacTemplate()
{
    // If the first move fails there is no old bundle to bring back, so that branch does not call
    // restore_from_backup, and its rmdir can delete only an empty folder. The target must not
    // exist when cp runs, or the new bundle would land inside the existing folder. The log's name
    // drops the suffix: "Sample.app" gives "Sample Update Log.txt".
    return QString::fromUtf8(R"sh(#!/bin/sh
# Puts the new application bundle in place of the running one once the program
# has ended, puts the old bundle back when a step fails, and starts the program
# again with the outcome on its command line. A bundle is replaced whole: the
# old one is moved aside into the backup folder and the new one copied in.
# Every value is one single-quoted word and every use of it stands in double
# quotes, so no character of a path or name is ever read as shell syntax.
APP_NAME=@@APP_NAME@@
APP_PARENT=@@APP_PARENT@@
APP_VERSION=@@APP_VERSION@@
APP_PID=@@APP_PID@@
APP_EXECUTABLE=@@APP_EXECUTABLE@@
NEW_APP_NAME=@@NEW_APP_NAME@@
NEW_APP_PARENT=@@NEW_APP_PARENT@@
NEW_APP_EXECUTABLE=@@NEW_APP_EXECUTABLE@@
TEMP_FOLDER_PATH=@@TEMP_FOLDER@@
DECOMPRESSED_FOLDER_PATH=@@DECOMPRESSED_FOLDER@@
TODAY_DATE=@@TODAY_DATE@@
BACKUP_STAMP=@@BACKUP_STAMP@@
WAIT_LIMIT=@@WAIT_LIMIT@@

# nohup started this; a hang-up that still arrives changes nothing.
trap '' HUP

APP_PATH="$APP_PARENT/$APP_NAME"
NEW_APP_PATH="$NEW_APP_PARENT/$NEW_APP_NAME"
TARGET_PATH="$APP_PARENT/$NEW_APP_NAME"
BACKUP_PARENT="$APP_PATH-$BACKUP_STAMP"
LOGGER="$APP_PARENT/${NEW_APP_NAME%.app} Update Log.txt"

)sh") + kShellHelpers + QString::fromUtf8(R"sh(
launch_old_app() {
    log "Launching old app"
    trap - HUP
    "$APP_PATH/$APP_EXECUTABLE" --vane-fail >/dev/null 2>&1 &
}

launch_new_app() {
    log "Launching new app"
    trap - HUP
    "$TARGET_PATH/$NEW_APP_EXECUTABLE" --vane-success "$APP_VERSION" >/dev/null 2>&1 &
}

)sh") + kShellRemoveTempFolder + QString::fromUtf8(R"sh(
# A step failed once the old bundle was moved aside: what the copy left of the
# new one goes, the old one comes back and starts again.
restore_from_backup() {
    log "...FAILED! (Error $1)"
    log "Attempting to restore old application"
    if [ "$COPY_STARTED" = 1 ]; then
        rm -rf "$TARGET_PATH" >> "$LOGGER" 2>&1
    fi
    if mv "$BACKUP_PARENT/$APP_NAME" "$APP_PARENT/" >> "$LOGGER" 2>&1; then
        rm -rf "$BACKUP_PARENT" >> "$LOGGER" 2>&1
    else
        log "...FAILED! (Error $?), keeping the backup $BACKUP_PARENT"
    fi
    launch_old_app
    remove_temp_folder
    exit 1
}

)sh") + kShellWaitAndMakeBackupFolder + QString::fromUtf8(R"sh(
log "Moving the application $APP_NAME to backup"
if ! mv "$APP_PATH" "$BACKUP_PARENT/" >> "$LOGGER" 2>&1; then
    log "...FAILED! (Error $?)"
    rmdir "$BACKUP_PARENT" >> "$LOGGER" 2>&1
    launch_old_app
    remove_temp_folder
    exit 1
fi
log "...confirmed"

log "Copying $NEW_APP_PATH to folder $APP_PARENT"
COPY_STARTED=0
# Someone else's item under the new name stays as it is.
if [ -e "$TARGET_PATH" ] || [ -L "$TARGET_PATH" ]; then
    restore_from_backup "$TARGET_PATH is in the way"
fi
COPY_STARTED=1
cp -R -P -p "$NEW_APP_PATH" "$TARGET_PATH" >> "$LOGGER" 2>&1 || restore_from_backup $?
log "...confirmed"

)sh") + kShellFinish;
}

} // namespace Vane
