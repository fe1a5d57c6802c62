#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace Platform {

// One frame of a captured call stack, as far as the running program's files can name it.
struct StackFrame {
    QString function;    // demangled; empty when no symbol or debug information names the address
    QString module;      // file name of the executable or library the address lies in; empty when none
    quintptr address = 0; // the return address as captured
    quintptr offset = 0;  // the address less the module's load address
    // Code of the program itself: its executable or one of its own libraries, and not a
    // template or inline function of a system header (libstdc++, Qt) compiled into it.
    bool own = false;
};

// Names the return addresses of a captured stack, innermost first. An address in code
// that the compiler inlined gives one frame per inlined function, innermost first.
// Reads only the symbol tables and debug information of the files mapped into this
// process (and separate debug files on this machine); a file without symbols leaves
// its frames unnamed. Never throws.
std::vector<StackFrame> symbolizeStack(const std::vector<void*>& returnAddresses) noexcept;

} // namespace Platform
