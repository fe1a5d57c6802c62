#pragma once

#include <QPointer>

// A window class with one shared instance: Instance() returns the open window
// or makes one that shows at once; closing it (which deletes it) empties the slot.
template <typename Window>
class SharedWindow {
public:
    static Window& Instance()
    {
        if (!slot()) {
            slot() = new Window;
            slot()->show();
        }
        return *slot();
    }
    static Window* Existing() { return slot().data(); }
    static void Destroy() { delete slot().data(); }

protected:
    // Empties the slot before the window's children go, so nothing they run
    // while being destroyed finds the half-destroyed window.
    ~SharedWindow()
    {
        if (Window* w = slot().data(); w && static_cast<SharedWindow*>(w) == this)
            slot().clear();
    }

private:
    static QPointer<Window>& slot()
    {
        static QPointer<Window> instance;
        return instance;
    }
};
