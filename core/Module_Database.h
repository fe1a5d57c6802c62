#pragma once

#include "platform/SQLiteDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The one open document.
namespace Module_Database {

// The weekday shift kind, the computed default of Shifts.Type; the roster
// model checks at compile time that it equals Roster::Shift::Types::Weekday.
inline constexpr int kWeekdayShiftType = 496;

// The open document, or null before the first document event.
std::shared_ptr<SQLiteDatabase> MainDatabase();
// The open document; NilObjectException when none is open.
SQLiteDatabase& db();
// The file of a document opened from disk; empty for a new document.
QString MainDatabaseFile();

// A new, empty in-memory document with page size 8192 and the six tables.
bool OpenMainDatabaseInMemory();
// A document file connected and checked, not yet the open document: the
// caller may still ask the user something before it replaces the open one.
struct ConnectedDocument {
    std::shared_ptr<SQLiteDatabase> db;
    QString file;          // its canonical path
    bool readOnly = false; // nothing can be written into it from here
    // Another program holds the document's lock: it is open in another window
    // of Kestrovane, so this connection only reads.
    bool openElsewhere = false;
    // The file's name leaves no room for SQLite's journal beside it, so
    // nothing can be written into it (readOnly is set too).
    bool nameTooLong = false;
};
// Connects the file aside; nothing when it cannot be connected (logged) or is
// not a document. A file that is not a document (empty, or without the
// document's tables and columns) is refused with `refusal` set to a sentence
// for the user that names the file and what it lacks; nothing is written into it.
std::optional<ConnectedDocument> ConnectMainDatabase(const QString& file, QString* refusal = nullptr);
// Makes a connected document the open one.
void UseMainDatabase(ConnectedDocument document);
// Opens the file in place: both steps above. The open document stays as it
// was when this fails.
bool OpenMainDatabase(const QString& file, QString* refusal = nullptr);
// True while the open document is a file that cannot be written from here.
bool MainDatabaseIsReadOnly();
// True while the open document is read-only because its name is too long for
// the journal SQLite keeps beside it.
bool MainDatabaseNameIsTooLong();
// True while the open document is read-only because another program has it
// open: it was so when opened, and that program holds it still.
bool MainDatabaseIsOpenElsewhere();
// A document connected to be opened, not yet the open one, has `file`: the
// question whether to save the open one first may be up.
bool IsBeingOpened(const QString& file);
// The six CREATE statements, in order, on `target` (the open document by default).
bool CreateMainDatabaseSchema();
bool CreateMainDatabaseSchema(SQLiteDatabase& target);
QStringList SchemaStatements();

// Why the document refused a write, for the user: SQLite's reason, or, when
// the open document's file is gone (moved or deleted), that it is no longer
// there. Every page that tells of a refused write words it here.
QString FailedWriteReason(const DatabaseException& e);
// "An error occurred. " and FailedWriteReason.
QString FailedWriteMessage(const DatabaseException& e);

// Copies the open document into `file` with the online backup. The copy is
// made under a passing name in the same folder, synced, and moved into place
// only when complete, and the folder is synced before true is returned; a
// failure before the move leaves no half file and an existing file as it was.
// Copies that earlier saves into that folder left behind (killed half-way) are
// removed first, links never. A link is followed as the system follows it,
// one to a missing file too. A name with no room for SQLite's journal beside
// it, one that is no plain file (a device, a FIFO, a socket, a folder) and one
// that the rule of a shared folder keeps from being replaced, it or a file
// beside it, are refused before anything is written. The old file's leftover journal
// or WAL is settled first, so it is never applied to the copy, and SQLite's
// write lock on it is held until the copy is in its place: a file that another
// program (or a window that may write it, this window's own document, or the
// document being opened) has is not replaced. False, with a message that names the file and what failed,
// when the copy could not be made; false and no message for an empty name.
bool ExportDatabase(const QString& file);

// Called after every replacement of MainDatabase, so caches of the old document go.
using ReplacementListener = std::function<void()>;
int addReplacementListener(ReplacementListener listener);
void removeReplacementListener(int id);

// Makes `db` the open document (tests, tools); runs the replacement listeners.
void setMainDatabase(std::shared_ptr<SQLiteDatabase> db, const QString& file = {});

} // namespace Module_Database
