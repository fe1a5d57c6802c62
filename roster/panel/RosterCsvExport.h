#pragma once

#include <QByteArray>
#include <QString>

class RosterListBox;

// The roster page's CSV export of the current term: "reg" has one column per
// registrar with the grid's cell texts, "shift" one column per term shift with
// the name of who holds it each day. The kind is compared without regard to
// letter case.
namespace RosterCsv {

// The whole file: UTF-8, CR LF between lines and none after the last (a
// roster without days gives the header and one line end). Every field is
// quoted, except the by-shift date when its text needs no quotes.
// KeyNotFoundException for a kind other than "reg" and "shift";
// NilObjectException for "shift" without a loaded daily roster.
QByteArray buildCsv(const QString& kind, const RosterListBox& grid);

// "Roster 2021 Term 2 - by reg.csv", from the current term's row; the kind as
// passed. KeyNotFoundException when the term has no row.
QString suggestedFileName(const QString& kind);

// Builds the file and its name, asks where to save it, writes it and opens it
// with the system's program for it. A write or open failure is shown to the
// user; a failure in building the text or the name is thrown to the caller
// before any dialog, and nothing is written. Cancel writes nothing.
void exportRoster(const QString& kind, const RosterListBox& grid);

// --- the steps, for callers that need one of them alone

// One field as the file holds it: a text that a spreadsheet would read as a
// formula (first character = + - @, tab or CR) gets a leading apostrophe,
// then every double quote is doubled and the whole is quoted.
QString encodeField(const QString& text);
// The by-shift date: as it is, unless it holds a comma, a double quote or a
// line break or would start a formula; then encoded like any field.
QString encodeDateField(const QString& text);

// The name to write for a name the save dialog answered: ".csv" added only
// when the file's name has no extension ("roster.txt" stays "roster.txt").
QString withCsvExtension(const QString& path);

// Writes the bytes through a save file, so a failed write leaves a file
// already there as it was. IOException with the system's message.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace RosterCsv
