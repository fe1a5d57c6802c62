/*
 * Turns a roster into CSV bytes, one line per day, and carries them through the save dialog to a
 * file that the system then opens. buildCsv picks the builder by kind: byRegistrar reads the
 * grid's cells, byShift reads the loaded daily roster and takes nothing from the grid.
 * exportRoster runs the steps in order: bytes, suggested name, dialog, extension, overwrite
 * question, write, open. Text fields go through encodeField, so quoting and the formula rule are
 * kept in one place.
 */
#include "roster/panel/RosterCsvExport.h"

#include "core/FileTypes.h"
#include "core/Module_Global.h"
#include "core/modAlerts.h"
#include "platform/Conventions.h"
#include "platform/Exceptions.h"
#include "platform/Services.h"
#include "platform/WholeFile.h"
#include "roster/grid/RosterListBox.h"
#include "roster/model/Roster.h"

#include <QFileInfo>
#include <QUrl>

#include <vector>

namespace RosterCsv {

namespace {

const QString kCsvLineEnd = QStringLiteral("\r\n");
const QChar kSeparator = QLatin1Char(',');

bool isKind(const QString& kind, const char* name)
{
    return kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool startsFormula(const QString& text)
{
    // front() needs at least one character, and an empty text starts no formula.
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QByteArray byRegistrar(const RosterListBox& grid)
{
    const int rows = grid.rowCount();
    const int columns = grid.columnCount();
    QString text;
    // Only an estimate that saves regrowing the string; a longer text still fits, as the string
    // grows by itself.
    text.reserve(64 + (columns + 1) * 24 + rows * (16 + columns * 6));
    text += encodeField(QStringLiteral("Date"));
    for (int c = 0; c < columns; ++c) {
        text += kSeparator;
        // The name is fetched by column index, so index c here and column c of cellText below must
        // mean the same registrar.
        text += encodeField(Roster::Reg(QStringLiteral("index"), c)->FullName());
    }
    text += kCsvLineEnd;
    for (int r = 0; r < rows; ++r) {
        // The grid's row tag needs a column to live in; its day list does not,
        // so a term without participants still lists its days.
        text += encodeField(Platform::displayDate(grid.rowDate(r)));
        for (int c = 0; c < columns; ++c) {
            text += kSeparator;
            text += encodeField(grid.cellText(r, c));
        }
        // A separator between days, not a terminator: with three days, line ends follow the first
        // and the second.
        if (r < rows - 1)
            text += kCsvLineEnd;
    }
    return text.toUtf8();
}

QByteArray byShift()
{
    const auto roster = Roster::CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    QString text;
    text.reserve(64 + static_cast<int>(Roster::CurrentTermShifts().size()) * 24
                 + roster->Count() * (16 + static_cast<int>(Roster::CurrentTermShifts().size()) * 20));
    text += encodeField(QStringLiteral("Date"));
    for (const auto& shift : Roster::CurrentTermShifts()) {
        text += kSeparator;
        text += encodeField(shift->Name);
    }
    text += kCsvLineEnd;

    // Each participant's field made once; a slot naming anyone else (a
    // registrar dropped from the term, a damaged row) is left empty.
    const auto& registrars = Roster::mRegistrars();
    // Kept in the order of mRegistrars, because the number found in columnOf is used below as a
    // position in this list.
    std::vector<QString> names;
    names.reserve(registrars.size());
    for (const auto& registrar : registrars)
        names.push_back(encodeField(registrar->FullName()));
    const auto& columnOf = Roster::CurrentTermRegIndices();
    // Even an empty text is encoded to a field of its own, so a free slot still keeps its column.
    const QString empty = encodeField(QString());

    bool first = true;
    for (const auto& day : *roster) {
        if (!first)
            text += kCsvLineEnd;
        first = false;
        const Roster::DailyRosterEntry entry(day);
        text += encodeDateField(entry.ShortDate());
        // Cells follow the entry's slot order, so they stand under the right heading only while
        // that order matches CurrentTermShifts.
        for (const Roster::ShiftAllocation& slot : entry.ShiftAllocations) {
            text += kSeparator;
            const auto& reg = slot.Data().AllocatedReg;
            // A slot without an id, or with an id of zero or below, is not looked up and ends in
            // the empty field.
            const auto it = reg && *reg > 0 ? columnOf.constFind(*reg) : columnOf.constEnd();
            // The position is checked at both ends before use: with five names, 0 to 4 give a
            // name, while -1 or 5 gives the empty field.
            if (it != columnOf.constEnd() && *it >= 0 && static_cast<size_t>(*it) < names.size())
                text += names[static_cast<size_t>(*it)];
            else
                text += empty;
        }
    }
    return text.toUtf8();
}

// The dialog confirms an overwrite only of the name it answered; a name we
// lengthened may hit another file, which is not replaced unasked.
bool mayReplace(const QString& answered, const QString& path, QWidget* parent)
{
    // If "roster" was answered and became "roster.csv", the two differ and the user is asked, but
    // only when "roster.csv" exists. An unchanged name was already confirmed by the dialog.
    if (path == answered || !QFileInfo::exists(path))
        return true;
    return modAlerts::ConfirmReplace(path, parent);
}

void openWithSystem(const QString& path)
{
    // fromLocalFile builds a proper file URL, so a character such as # in the file name stays part
    // of the name.
    if (!Platform::opener().openUrl(QUrl::fromLocalFile(path)))
        throw IOException(QStringLiteral("No program could open \u201C") + QFileInfo(path).fileName()
                          + QStringLiteral("\u201D."));
}

} // namespace

QString encodeField(const QString& text)
{
    // The apostrophe is put on before encoding so that it lands inside the quotes: =A1 becomes
    // "'=A1".
    if (startsFormula(text))
        return Module_Global::EncodeCSV(QLatin1Char('\'') + text);
    return Module_Global::EncodeCSV(text);
}

QString encodeDateField(const QString& text)
{
    const bool needsQuotes = startsFormula(text) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    // A date like 1/2/2021 stays bare, while Mon, 1 Feb is quoted because its comma would split
    // the field.
    return needsQuotes ? encodeField(text) : text;
}

QByteArray buildCsv(const QString& kind, const RosterListBox& grid)
{
    if (isKind(kind, "reg"))
        return byRegistrar(grid);
    if (isKind(kind, "shift"))
        return byShift();
    throw KeyNotFoundException(QStringLiteral("There is no roster export by \u201C") + kind + QStringLiteral("\u201D"));
}

QString suggestedFileName(const QString& kind)
{
    const Roster::TermRow term = Roster::TermDict().Value(Roster::CurrentTermID());
    return QStringLiteral("Roster ") + QString::number(term.Year) + QStringLiteral(" Term ")
        + QString::number(term.TermNo) + QStringLiteral(" - by ") + kind + QStringLiteral(".csv");
}

QString withCsvExtension(const QString& path)
{
    // As the save dialog's default suffix: a name the user gave an extension
    // of any kind is theirs, a dot in a folder's name is not the file's.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + FileTypes1::CSV().extensions.value(0, QStringLiteral(".csv"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!Platform::writeWholeFile(path, bytes, &error))
        throw IOException(error);
}

void exportRoster(const QString& kind, const RosterListBox& grid)
{
    const QByteArray bytes = buildCsv(kind, grid);
    const QString name = suggestedFileName(kind);

    QWidget* parent = grid.window();
    const FileType& type = FileTypes1::CSV();
    Platform::FileDialogSpec request;
    request.filter = type.filter();
    request.suggestedName = name;
    // Known to the dialog, the suffix is part of the name it confirms an overwrite for.
    request.defaultSuffix = type.defaultSuffix();
    request.parent = parent;
    const QString answered = Platform::dialogs().chooseSaveFile(request);
    if (answered.isEmpty())
        return;
    // Differs from the answer only when an extension was added, which is the case mayReplace looks
    // for.
    const QString path = withCsvExtension(answered);
    if (!mayReplace(answered, path, parent))
        return;

    // Writing and opening share one handler, so a file that was written but could not be opened
    // stays on disk. Exceptions of other types pass on to the caller.
    try {
        writeFile(path, bytes);
        openWithSystem(path);
    } catch (const IOException& e) {
        Platform::dialogs().messageBox(QStringLiteral("An error occurred. ") + e.Message(), parent);
    }
}

} // namespace RosterCsv
