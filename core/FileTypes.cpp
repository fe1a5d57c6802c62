/*
 * Holds the fixed records of file types and turns a record into the filter text and default suffix
 * for a file dialog. Each accessor builds its record on the first call and returns a reference to
 * that same object until the program ends. The All lists point to these records and own nothing.
 */
#include "core/FileTypes.h"

namespace {

// Shared by both Text records. The order matters: ".asc" comes first and so becomes their default
// suffix.
const QStringList& textExtensions()
{
    static const QStringList ext = QStringLiteral(
        ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt").split(QLatin1Char(';'));
    return ext;
}

} // namespace

QString FileType::filter() const
{
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << (e == QLatin1String(".*") ? QStringLiteral("*") : QLatin1Char('*') + e);
    // CSV gives "csv (*.csv)" and Any gives "special/any (*)"; several patterns are separated by
    // spaces, as Qt's dialogs expect. Passing both values in one arg call keeps a "%2" inside the
    // name from being replaced.
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

QString FileType::defaultSuffix() const
{
    // The empty test must come first, since first() needs an element. A wildcard has no suffix to
    // offer.
    if (extensions.isEmpty() || extensions.first() == QLatin1String(".*"))
        return {};
    return extensions.first().mid(1);
}

namespace FileTypes1 {

const FileType& KestrovaneDatabase()
{
    // Values are matched to FileType's fields by position, so reordering those fields means
    // changing every record here.
    static const FileType t{QStringLiteral("KestrovaneDatabase"), {QStringLiteral(".kvdblite")}, true,
                            QStringLiteral(", public.data"), QStringLiteral("com.kestrovane.kvdblite"), {}, {}};
    return t;
}

const FileType& Any()
{
    static const FileType t{QStringLiteral("special/any"), {QStringLiteral(".*")}, false,
                            QStringLiteral(", public.data"), QStringLiteral("public.data"), QStringLiteral("????"), {}};
    return t;
}

const FileType& CSV()
{
    static const FileType t{QStringLiteral("csv"), {QStringLiteral(".csv")}, false,
                            QStringLiteral(", public.data"), {}, {}, {}};
    return t;
}

const FileType& Text()
{
    static const FileType t{QStringLiteral("text/plain"), textExtensions(), false,
                            QStringLiteral("public.content, public.data"), QStringLiteral("public.text"),
                            QStringLiteral("TEXT"), {}};
    return t;
}

const QList<const FileType*>& All()
{
    static const QList<const FileType*> all{&KestrovaneDatabase(), &Any(), &CSV(), &Text()};
    return all;
}

} // namespace FileTypes1

namespace DocFileTypes {

const FileType& Pdf()
{
    static const FileType t{QStringLiteral("application/pdf"), {QStringLiteral(".pdf")}, false,
                            QStringLiteral("public.data, public.composite-content"), QStringLiteral("com.adobe.pdf"),
                            QStringLiteral("PDF "), QStringLiteral("prvw")};
    return t;
}

// Differs from FileTypes1::Text only in its macCreator value.
const FileType& Text()
{
    static const FileType t{QStringLiteral("text/plain"), textExtensions(), false,
                            QStringLiteral("public.content, public.data"), QStringLiteral("public.text"),
                            QStringLiteral("TEXT"), QStringLiteral("????")};
    return t;
}

const QList<const FileType*>& All()
{
    static const QList<const FileType*> all{&Pdf(), &Text()};
    return all;
}

} // namespace DocFileTypes
