#pragma once

#include "platform/Conventions.h"

#include <QDate>
#include <QString>

// Dates as the editor pages keep them: SQL date text in the document. A stored
// text that is not an SQL date reads as no date, so one bad row never stops a list.
namespace EditorDates {

// Refusal of a period whose last day comes before its first.
inline const QString kEndBeforeStart = QStringLiteral("The end date cannot be before the start date.");

inline QDate storedDate(const QString& text)
{
    return text.isEmpty() ? QDate() : Platform::fromSQLDate(text);
}

inline QString shownDate(const QString& text)
{
    const QDate d = storedDate(text);
    return d.isValid() ? Platform::displayDate(d) : QString();
}

} // namespace EditorDates
