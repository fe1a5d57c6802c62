#include "controls/LongText.h"

#include <QLocale>

namespace LongText {

QString notice(qsizetype length)
{
    return QStringLiteral("This text holds %1 characters, too many to edit here: its beginning is shown, "
                          "and the stored text is kept as it is.")
        .arg(QLocale().toString(static_cast<qlonglong>(length)));
}

QString shownBeginning(const QString& text, const QString& separator)
{
    QString shown = notice(text.size()) + separator;
    // The 1 is for the ellipsis: with 120 characters of notice and separator, 32646 remain. The
    // text must be longer than kFieldLength.
    qsizetype keep = kFieldLength - shown.size() - 1;
    // Never half a surrogate pair.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return shown + text.left(keep) + QChar(0x2026);
}

} // namespace LongText
