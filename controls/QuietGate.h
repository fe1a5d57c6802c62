#pragma once

// Closes a control's event gate for the life of the scope and opens it again
// on every way out, an exception included: a gate left closed would silently
// drop the user's later edits, and with them the writes they trigger.
class QuietGate {
public:
    explicit QuietGate(bool& gate) : mGate(gate) { mGate = false; }
    ~QuietGate() { mGate = true; }

    QuietGate(const QuietGate&) = delete;
    QuietGate& operator=(const QuietGate&) = delete;

private:
    bool& mGate;
};
