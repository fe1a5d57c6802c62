#pragma once

class RuntimeException;

namespace Reporter {

// The application's unhandled-exception event: reports the exception to the
// user and answers true, so the program goes on with the same document.
// Never throws; a failure while reporting falls back to a plain message.
bool HandleUnhandledException(const RuntimeException& exception) noexcept;

} // namespace Reporter
