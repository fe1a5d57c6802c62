/*
 * Fills a script template with the values of one update and returns text that cmd.exe or sh can
 * run. Text() first quotes the values for the target shell, then has the item blocks repeated,
 * then replaces the placeholders in one pass. Repeating has to come before filling, because it
 * creates the numbered placeholders that the filling resolves. Quoting has to come before both,
 * since nothing later escapes a value.
 */
#include "update/install/ReplacementScript.h"

#include "platform/Exceptions.h"

#include <QHash>
#include <QRegularExpression>

namespace Vane {

namespace {

// A marker may stand anywhere in its line, so it can sit in a REM line; with no items the whole
// block disappears.
const QString kBlockBegin = QStringLiteral("BEGIN PSEUDO-ARRAY");
const QString kBlockEnd = QStringLiteral("END PSEUDO-ARRAY");

// Copies the lines between each pair of block markers once per item, markers
// left out. In each copy the item's index stands for "@@OTHER_INDEX@@", and
// "@@OTHER_NAME@@" becomes that item's own placeholder, filled later with the
// other values in one pass.
QString expandBlocks(const QString& text, qsizetype count)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(kBlockBegin)) {
            out.append(lines.at(i));
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines.size() && !lines.at(end).contains(kBlockEnd))
            ++end;
        if (end == lines.size())
            throw RuntimeException(QStringLiteral("The script template has an unclosed item block"));
        for (qsizetype item = 0; item < count; ++item) {
            const QString index = QString::number(item);
            for (qsizetype j = i + 1; j < end; ++j) {
                QString line = lines.at(j);
                line.replace(QStringLiteral("@@OTHER_INDEX@@"), index);
                line.replace(QStringLiteral("@@OTHER_NAME@@"), QStringLiteral("@@OTHER_NAME_") + index + QStringLiteral("@@"));
                out.append(line);
            }
        }
        // The loop's own step then moves past the end marker.
        i = end;
    }
    return out.join(QLatin1Char('\n'));
}

// Replaces every "@@NAME@@" in a single pass, so a value that itself reads like
// a placeholder is written as it is and never filled in turn.
QString fill(const QString& text, const QHash<QString, QString>& values)
{
    static const QRegularExpression kPlaceholder(QStringLiteral("@@([A-Z0-9_]+)@@"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = kPlaceholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1));
        // A misspelt placeholder stops the update here instead of reaching the shell; a value that
        // the template does not name is simply unused.
        if (value == values.constEnd())
            throw RuntimeException(QStringLiteral("The script template names an unknown value ") + m.captured(0));
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += *value;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString ReplacementScript::FileName(Platform::ScriptKind kind)
{
    return kind == Platform::ScriptKind::WindowsBatch ? QStringLiteral("vane_updater.bat")
                                                      : QStringLiteral("vane_updater.sh");
}

// The value a"b&c%d comes out as a"b^&c%%d: the first quote ends the quoted part, so the & after
// it needs its ^, while a % is doubled inside and outside the quotes.
QString ReplacementScript::BatchValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    bool inQuotes = true; // SET "NAME= has opened a quote
    for (const QChar c : value) {
        // A line break would end the SET line and leave the rest of the value as a line of its
        // own.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw IOException(QStringLiteral("A path or name holds a control character: ") + value);
        if (c == QLatin1Char('%')) {
            out += QStringLiteral("%%");
            continue;
        }
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            out += c;
            continue;
        }
        // Outside the quotes; an escaped quote is literal and opens none.
        if (QStringView(u"^&|<>()\"").contains(c))
            out += QLatin1Char('^');
        out += c;
    }
    return out;
}

// A quote inside the value closes the word, adds an escaped quote and opens the word again, so
// it's becomes 'it'\''s'. An empty value becomes '', which is still a word.
QString ReplacementScript::ShellQuote(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString ReplacementScript::ShellArray(const QStringList& items, const QString& variableName)
{
    QStringList lines;
    for (qsizetype i = 0; i < items.size(); ++i)
        lines.append(variableName + QLatin1Char('_') + QString::number(i) + QLatin1Char('=') + ShellQuote(items.at(i)));
    return lines.join(QLatin1Char('\n'));
}

QString ReplacementScript::Text(Platform::ScriptKind kind) const
{
    const bool windows = kind == Platform::ScriptKind::WindowsBatch;
    const auto quoted = [windows](const QString& v) { return windows ? BatchValue(v) : ShellQuote(v); };

    QHash<QString, QString> values{
        {QStringLiteral("APP_NAME"), quoted(AppName)},
        {QStringLiteral("APP_PARENT"), quoted(AppParent)},
        {QStringLiteral("APP_VERSION"), quoted(AppVersion)},
        {QStringLiteral("APP_PID"), quoted(QString::number(AppProcessId))},
        {QStringLiteral("NEW_APP_NAME"), quoted(NewAppName)},
        {QStringLiteral("NEW_APP_PARENT"), quoted(NewAppParent)},
        {QStringLiteral("TEMP_FOLDER"), quoted(TempFolder)},
        {QStringLiteral("DECOMPRESSED_FOLDER"), quoted(DecompressedFolder)},
        {QStringLiteral("TODAY_DATE"), quoted(StartedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))},
        {QStringLiteral("BACKUP_STAMP"), quoted(StartedAt.toString(QStringLiteral("yyyyMMddHHmmss")))},
        {QStringLiteral("WAIT_LIMIT"), quoted(QString::number(ExitWaitSeconds))},
    };
    const bool mac = kind == Platform::ScriptKind::MacShell;
    if (mac) {
        values.insert(QStringLiteral("APP_EXECUTABLE"), quoted(AppExecutable));
        values.insert(QStringLiteral("NEW_APP_EXECUTABLE"), quoted(NewAppExecutable));
    }
    // The numbered placeholders that expandBlocks makes for cmd.exe need these; the sh templates
    // have no item blocks.
    for (qsizetype i = 0; i < OtherItems.size(); ++i)
        values.insert(QStringLiteral("OTHER_NAME_") + QString::number(i), quoted(OtherItems.at(i)));
    // The bound is the highest index, so -1 stands for no items and the script's numbering then
    // starts with the executable. The mac template sets its own -1. Both values go in without
    // quoted(): one is a plain number, the other has been quoted item by item.
    if (!windows && !mac) {
        values.insert(QStringLiteral("NEW_APP_OTHER_UB"), QString::number(OtherItems.size() - 1));
        values.insert(QStringLiteral("NEW_APP_OTHER_ARRAY"), ShellArray(OtherItems, QStringLiteral("NEW_APP_OTHER_NAME")));
    }

    const QString text = fill(
        expandBlocks(windows ? WindowsTemplate() : mac ? MacTemplate() : PosixTemplate(), OtherItems.size()), values);
    if (!windows)
        return text;
    // BatchValue has refused line breaks inside the values, so each LF here is a line end of the
    // template.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return crlf;
}

} // namespace Vane
