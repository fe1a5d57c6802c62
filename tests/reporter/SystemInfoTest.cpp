/*
 * Checks how the text of an os-release file becomes a distribution name, and that the system line
 * opens with the processor type.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfoTest, ReadsTheDistributionNameFromOsRelease)
{
    // PRETTY_NAME wins even when NAME comes first; without it, NAME and VERSION are joined, as in
    // "Fedora 39 (Workstation Edition)". Quotes of either kind and a carriage return are stripped,
    // and text with neither key gives an empty name.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", "Fedora 39 (Workstation Edition)"},
        {"NAME='Alpine Linux'\n", "Alpine Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"ID=arch\r\nPRETTY_NAME=\"Arch Linux\"\r\n", "Arch Linux"},
        {"ID=unknown\nbroken line\n=x\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::distributionName(QByteArray(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(SystemInfoTest, TheSystemLineStartsWithPlatformAndWidth)
{
    const QString type = Platform::processorType();
    EXPECT_TRUE(type.endsWith("64-bit") || type.endsWith("32-bit")) << type.toStdString();
    EXPECT_TRUE(Platform::systemInformation().startsWith(type + " ")) << Platform::systemInformation().toStdString();
}

} // namespace
