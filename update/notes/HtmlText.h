#pragma once

#include <QString>
#include <QStringView>

namespace Vane {

bool isHtmlSpace(QChar c);

// The length of the character reference that starts at `at` (an '&'), its
// ';' included, or 0 when none stands there: a name or number of at most 10
// characters.
qsizetype htmlReferenceLength(QStringView text, qsizetype at);

// The characters a reference stands for (its name or number without '&' and
// ';'): the named references of HTML 4 and numbers of real characters; an
// empty text for anything else.
QString htmlReference(QStringView name);

// `raw` with its character references read; one that stands for nothing is
// kept as written.
QString htmlDecoded(QStringView raw);

} // namespace Vane
