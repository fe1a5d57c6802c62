#pragma once

#include <QString>
#include <QStringList>

// The file types the program's open and save dialogs filter by.
struct FileType {
    QString name;
    QStringList extensions; // with the dot: ".kvdblite"
    bool ownType = false;   // declared as the program's own, else imported
    QString conformsTo;
    QString identifier;
    QString macType;
    QString macCreator;

    // "KestrovaneDatabase (*.kvdblite)"; ".*" becomes "*".
    QString filter() const;
    // The first extension without its dot, as a save dialog's default suffix.
    QString defaultSuffix() const;
};

namespace FileTypes1 {
const FileType& KestrovaneDatabase();
const FileType& Any();
const FileType& CSV();
const FileType& Text();
const QList<const FileType*>& All();
} // namespace FileTypes1

namespace DocFileTypes {
const FileType& Pdf();
const FileType& Text();
const QList<const FileType*>& All();
} // namespace DocFileTypes
