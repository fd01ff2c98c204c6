#pragma once

namespace test {

// A turn at the X display DISPLAY names, held while it lives: tests on one display wait for one another
// (a lock file per display), because CTest runs them in parallel and they share the pointer, the
// keyboard focus, the screens' geometry and the root window's properties. Holds nothing without a
// display.
class DisplayTurn {
public:
    DisplayTurn();
    ~DisplayTurn();
    DisplayTurn(const DisplayTurn&) = delete;
    DisplayTurn& operator=(const DisplayTurn&) = delete;

    // False when there is a display and its lock could not be taken.
    bool isHeld() const { return m_held; }

private:
    int m_fd { -1 };
    bool m_held { false };
};

} // namespace test
