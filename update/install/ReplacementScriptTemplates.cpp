/*
 * Supplies the text of the scripts that replace the program's files: one batch script, and two sh
 * heads joined to one shared body. Each sets its values, waits for the program's process to end,
 * replaces the files, starts the old or the new program and removes the temp folder. The sh body
 * runs from top to bottom, so a head has to set its variables and define its launch functions
 * before it. A placeholder outside the item blocks needs an entry in the table that
 * ReplacementScript::Text() builds, which throws for an unknown name.
 */
#include "update/install/ReplacementScript.h"

// The script templates. "@@NAME@@" marks a value that the program fills
// in, already quoted for the script's language; the lines between the
// PSEUDO-ARRAY markers are repeated once per other item of the new version.

namespace Vane {

namespace {

// What both sh scripts do once their values are set. Each names the log
// LOGGER and defines launch_old_app and launch_new_app; both replace the items
// NEW_APP_OTHER_NAME_0 … NEW_APP_OTHER_NAME_<NEW_APP_OTHER_UB> and
// NEW_APP_NAME of the folder NEW_APP_PARENT in the folder APP_PARENT.
const QString kShellSteps = QString::fromUtf8(R"sh(# The log is opened once, and a log that cannot be written (a read-only file,
# a folder made read-only later, a full disk) loses its lines, never a step.
{ command exec 3>> "$LOGGER"; } 2>/dev/null || exec 3> /dev/null

log() {
    printf '%s\n' "$1" >&3 2>/dev/null
}

# A step with its output in the log.
run() {
    "$@" >&3 2>&1
}

exists() {
    [ -e "$1" ] || [ -L "$1" ]
}

# cp -p gives a copy the modes of what it copied, read-only folders included,
# and rm -rf cannot empty those.
remove_tree() {
    if [ -d "$1" ] && [ ! -L "$1" ]; then
        run chmod -R u+rwx "$1"
    fi
    run rm -rf "$1"
}

# mv onto a folder that bears the name would put the item inside it.
rename_to_free() {
    if exists "$2"; then
        log "$2 is in the way"
        return 1
    fi
    run mv "$1" "$2"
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

remove_temp_folder() {
    log "Removing temp folder"
    run rm -rf "$TEMP_FOLDER_PATH"
}

# The items that change place, numbered from 0 to LAST_ITEM: the new version's
# other items, its executable, and the old executable when the new one bears
# another name. Each new one is copied first under a staging name beside the
# old one, in the same folder, and the two then change place by renames, which
# need no write permission on the items themselves and leave each whole.
item() {
    ITEM_IS_NEW=1
    if [ "$1" -le "$NEW_APP_OTHER_UB" ]; then
        # Only the variable's name is built here, from a number this script counts.
        eval "ITEM=\$NEW_APP_OTHER_NAME_$1"
    elif [ "$1" -eq $((NEW_APP_OTHER_UB + 1)) ]; then
        ITEM=$NEW_APP_NAME
    else
        ITEM=$APP_NAME
        ITEM_IS_NEW=0
    fi
    ITEM_PATH="$APP_PARENT/$ITEM"
    STAGED_PATH="$ITEM_PATH.new-$BACKUP_STAMP"
    OLD_PATH="$ITEM_PATH.old-$BACKUP_STAMP"
}

LAST_ITEM=$((NEW_APP_OTHER_UB + 1))
OLD_APP_REPLACED=0
i=0
while [ "$i" -le "$LAST_ITEM" ]; do
    item "$i"
    [ "$ITEM" != "$APP_NAME" ] || OLD_APP_REPLACED=1
    i=$((i + 1))
done
[ "$OLD_APP_REPLACED" = 1 ] || LAST_ITEM=$((LAST_ITEM + 1))

# Puts every item up to number $1 back where it was, by rename.
put_back() {
    j=0
    while [ "$j" -le "$1" ]; do
        item "$j"
        if [ "$ITEM_IS_NEW" = 1 ] && ! exists "$STAGED_PATH" && exists "$ITEM_PATH"; then
            rename_to_free "$ITEM_PATH" "$STAGED_PATH" || return 1
        fi
        if exists "$OLD_PATH"; then
            rename_to_free "$OLD_PATH" "$ITEM_PATH" || return 1
        fi
        j=$((j + 1))
    done
}

# Removes what lies, for every item, at the path in the variable named $1
# (STAGED_PATH or OLD_PATH).
remove_every() {
    k=0
    while [ "$k" -le "$LAST_ITEM" ]; do
        item "$k"
        eval "path=\$$1"
        if exists "$path"; then
            remove_tree "$path"
        fi
        k=$((k + 1))
    done
}

# A step failed: the old version goes back to its place, the staging copies
# go, and the old program starts again. $1: the step's error; $2: the last item
# that may have moved (-1 for none).
restore_and_quit() {
    log "...FAILED! (Error $1)"
    log "Attempting to restore old application"
    if put_back "$2"; then
        remove_every STAGED_PATH
    else
        log "...FAILED! (Error $?), keeping the items named *.old-$BACKUP_STAMP and *.new-$BACKUP_STAMP"
    fi
    launch_old_app
    remove_temp_folder
    exit 1
}

log "STARTED ON $TODAY_DATE"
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

# Someone else's item under a name this needs stays as it is, and so does
# everything else.
i=0
while [ "$i" -le "$LAST_ITEM" ]; do
    item "$i"
    for taken in "$STAGED_PATH" "$OLD_PATH"; do
        if exists "$taken"; then
            log "ERROR: Could not update app, $taken is in the way"
            launch_old_app
            remove_temp_folder
            exit 1
        fi
    done
    i=$((i + 1))
done

log "Copying files from $NEW_APP_PARENT to folder $APP_PARENT"
i=0
while [ "$i" -le "$LAST_ITEM" ]; do
    item "$i"
    if [ "$ITEM_IS_NEW" = 1 ]; then
        log "Copying $ITEM"
        run cp -R -P -p "$NEW_APP_PARENT/$ITEM" "$STAGED_PATH" || restore_and_quit $? -1
    fi
    i=$((i + 1))
done
log "...confirmed"

log "Putting the new version in place"
i=0
while [ "$i" -le "$LAST_ITEM" ]; do
    item "$i"
    if exists "$ITEM_PATH"; then
        rename_to_free "$ITEM_PATH" "$OLD_PATH" || restore_and_quit $? "$i"
    fi
    if [ "$ITEM_IS_NEW" = 1 ]; then
        rename_to_free "$STAGED_PATH" "$ITEM_PATH" || restore_and_quit $? "$i"
    fi
    i=$((i + 1))
done
log "...confirmed"

log "Removing backup"
remove_every OLD_PATH
if [ -n "$DECOMPRESSED_FOLDER_PATH" ]; then
    log "Removing decompressed folder"
    remove_tree "$DECOMPRESSED_FOLDER_PATH"
fi
launch_new_app
remove_temp_folder
)sh");

} // namespace


// The other items are copied to a backup folder and the executable is moved there, then the new
// files are copied over the program's folder. An old item that is missing is only logged, since
// the new version may bring it for the first time. When a step fails, the backup is copied back,
// and it is deleted only if that copy succeeds. If the program still runs after WAIT_LIMIT rounds,
// the script ends without starting anything, as nothing has been moved yet. If the backup folder
// cannot be made, the old program is started again.
QString ReplacementScript::WindowsTemplate()
{
    // For item 1 the first block yields SET "OTHER_NAME_1=@@OTHER_NAME_1@@", which is filled
    // afterwards; the index in the second block's labels keeps each GOTO within its own item. CHCP
    // 65001 matches the UTF-8 that SaveScript writes. A literal exclamation mark is written ^!
    // because delayed expansion would take a bare one as the start of a variable. With /i xcopy
    // takes a missing target for a folder instead of asking. Removing the temp folder must stay
    // the last command: the script lies in it, and cmd.exe reads a batch file as it goes.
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

// The placeholders stand without quotes here because ShellQuote has already made each value a
// complete word; double quotes around them would make the single quotes part of the value. The
// array placeholder becomes one assignment per item: lib and data yield NEW_APP_OTHER_NAME_0='lib'
// and NEW_APP_OTHER_NAME_1='data', with a bound of 1. With no items it leaves an empty line and
// the bound is -1. The launch functions start the program in the background, so that the script
// can go on to remove the temp folder, and 3>&- keeps the log's descriptor from the program.
QString ReplacementScript::PosixTemplate()
{
    // The shared steps number the items that move. With two other items the bound is 1, so 0 and 1
    // are those items and 2 is the new executable; the old executable becomes item 3 only if no
    // new item bears its name. Item 3 is just moved aside and later deleted with the other
    // backups. trap - HUP undoes the script's own trap before a launch, since a started program
    // would inherit an ignored signal. kShellSteps is built during static initialization, so no
    // static object of another source file may ask for this text in its initializer.
    return QString::fromUtf8(R"sh(#!/bin/sh
# Puts the new version of the program in place once the program has ended, and
# starts the program again with the outcome on its command line. Until the new
# version has been copied whole into the program's folder the old one is not
# touched; when a step fails the old one is put back as it was.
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
LOGGER="$APP_PARENT/$NEW_APP_NAME Update Log.txt"

launch_old_app() {
    log "Launching old app"
    trap - HUP
    "$APP_PATH" --vane-fail >/dev/null 2>&1 3>&- &
}

launch_new_app() {
    log "Launching new app"
    trap - HUP
    "$APP_PARENT/$NEW_APP_NAME" --vane-success "$APP_VERSION" >/dev/null 2>&1 3>&- &
}

)sh") + kShellSteps;
}

// The only item here is a bundle. The fixed bound of -1 makes the new bundle item 0, and as
// WriteAndStartMacScript gives the old and the new bundle the same name, no further item is added
// and the swap is one pair of renames. The placeholders for the bound and the item list must not
// be used in this text, because Text() has values for them only with the other sh script and would
// throw. The two executables are paths inside the bundle, such as Contents/MacOS/Tool, so a launch
// joins folder, bundle and inner path.
QString ReplacementScript::MacTemplate()
{
    // For Tool.app the new bundle is copied to Tool.app.new- and the old one renamed to
    // Tool.app.old-, each followed by the stamp. A failed copy calls restore_and_quit with -1, so
    // nothing is renamed back and only staging copies are removed. A failed rename passes the
    // item's number, and put_back tells from what exists how far an item got: a missing staging
    // copy beside an item in place means that the new one had arrived, so it is moved away before
    // the old one returns. If putting back fails, the remaining copies are kept.
    return QString::fromUtf8(R"sh(#!/bin/sh
# Puts the new application bundle in place of the running one once the program
# has ended, and starts the program again with the outcome on its command line.
# A bundle is replaced whole: the new one is copied beside the old one under a
# staging name and the two change place by renames; until then the old one is
# not touched, and when a step fails it is put back as it was.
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
# A bundle has no other items.
NEW_APP_OTHER_UB=-1

# nohup started this; a hang-up that still arrives changes nothing.
trap '' HUP

APP_PATH="$APP_PARENT/$APP_NAME"
LOGGER="$APP_PARENT/${NEW_APP_NAME%.app} Update Log.txt"

launch_old_app() {
    log "Launching old app"
    trap - HUP
    "$APP_PATH/$APP_EXECUTABLE" --vane-fail >/dev/null 2>&1 3>&- &
}

launch_new_app() {
    log "Launching new app"
    trap - HUP
    "$APP_PARENT/$NEW_APP_NAME/$NEW_APP_EXECUTABLE" --vane-success "$APP_VERSION" >/dev/null 2>&1 3>&- &
}

)sh") + kShellSteps;
}

} // namespace Vane
