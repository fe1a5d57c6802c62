#pragma once

#include <QImage>
#include <QString>

// The program's seven pictures, each read from its file among the resource
// files on first use and kept for the rest of the run. Null while the file
// cannot be read; the next call tries again.
namespace Pictures {

const QImage* iconadd();
const QImage* iconremove();
const QImage* iconcollection();
const QImage* icontrashcan();
const QImage* iconcalendar();
const QImage* rainbowtuvek();
const QImage* Kestrovanelogo();

// Where the resource files are: "<executable folder>/resources" when it
// exists, else the source tree's folder of a development build.
QString ResourceFolder();
void setResourceFolder(const QString& folder);

} // namespace Pictures
