#pragma once

#include "tests/support/FakeServices.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace TestSupport {

// A fresh in-memory document made by the program's own schema code, with all
// services faked.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedFakeServices services;
    QTemporaryDir temp;
};

// Writes bytes to a file; fails the test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The text a symbolic link holds, as written; never followed.
QString linkText(const QString& link);
// Every entry under `root`, sorted, each as "<relative path> link -> <text>",
// "<relative path>/ folder <mode>", "<relative path> file <mode> <sha-256>",
// "<relative path> fifo <mode>", "... socket <mode>" or "... device <mode> <major>,<minor>".
// Links are listed as links, never followed; entries for which `skip` (given
// the relative path) is true are left out.
QStringList contentsOf(const QString& root, const std::function<bool(const QString&)>& skip = {});

} // namespace TestSupport
