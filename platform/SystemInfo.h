#pragma once

#include <QByteArray>
#include <QString>

// What an error report says about the machine it ran on. Every call answers
// something; a system call that is missing or refuses leaves its part out.
namespace Platform {

// "Windows 64-bit 10.0 Build: 19045"; elsewhere the platform word, the word
// width, the kernel and the distribution, e.g.
// "Linux 64-bit Kernel: 6.1.0-18-amd64 Distribution: Debian GNU/Linux 12 (bookworm)".
// With nothing known it is the platform word and the width alone, ending in a space.
QString systemInformation();

// The platform word and the word width: "Windows 64-bit", "Linux 64-bit".
QString processorType();

// The distribution's name from the text of an os-release file: PRETTY_NAME,
// else NAME with VERSION; empty when neither is there.
QString distributionName(const QByteArray& osRelease);

} // namespace Platform
