#pragma once

#include "app/App.h"
#include "app/Module_Navigation.h"
#include "tests/support/FakeServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

class OpenRecentMenuItem;

// One run of the program per test: a fresh per-user folder, faked services,
// and the page table put back afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the run with these arguments after the program's path.
    bool startWith(const QStringList& arguments = {});
    // Ends the run as quitting does, then starts a new one.
    bool restart(const QStringList& arguments = {});

    QString prefFile() const;
    // A document file made by the program's own schema code.
    QString makeDocument(const QString& name);
    // The same with one registrar "Ng", marked in its header as a file SQLite
    // may read but not write (as it treats a file it has no write access to).
    QString makeReadOnlyDocument(const QString& name);
    // The Open Recent item captioned `caption`, or null.
    static OpenRecentMenuItem* recentItem(const QString& caption);

    TestSupport::ScopedFakeServices services;
    QTemporaryDir temp;
    App* app = nullptr;

private:
    std::array<Module_Navigation::PageFactory, Module_Navigation::kLayoutCount> mFactories;
};
