#pragma once

#include <QString>

#include <memory>

// The program's identity record.
class AppClass {
public:
    AppClass(QString name, QString databaseFilename)
        : Name(std::move(name)), DatabaseFilename(std::move(databaseFilename)) {}

    QString Name;
    QString DatabaseFilename;
    QString VaneUpdateURL;
    QString SupportEmail;
};

namespace Module_Global {
// Null until the application's Open event sets it; never replaced after.
std::shared_ptr<AppClass>& ActiveApp();
} // namespace Module_Global
