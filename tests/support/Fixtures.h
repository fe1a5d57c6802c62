#pragma once

#include "tests/support/FakeServices.h"

#include <QTemporaryDir>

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

} // namespace TestSupport
