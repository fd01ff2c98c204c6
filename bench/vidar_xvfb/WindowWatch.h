#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace bench {

// The bench's own connection to the X server DISPLAY names: finds a program's shelf window, counts the
// frames drawn into it (the server's DAMAGE extension reports each drawing; the rectangles of one
// frame arrive together, so drawings closer than a few milliseconds count as one frame) and moves the
// pointer as a device would (XTEST), so that the program sees a real hover.
class WindowWatch {
public:
    static std::optional<WindowWatch> open(std::string& error);
    WindowWatch(WindowWatch&&) noexcept;
    WindowWatch& operator=(WindowWatch&&) = delete;
    ~WindowWatch();

    struct Geometry {
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };

    // The largest viewable top-level window of the process, waiting up to `seconds` for it.
    std::optional<unsigned long> waitForWindow(pid_t, double seconds);
    std::optional<Geometry> geometry(unsigned long window);
    bool isViewable(unsigned long window);
    // Counts frames drawn into `window` from now on (a window watched before is forgotten).
    void watch(unsigned long window);
    // Handles the server's events for `seconds`; returns the frames drawn meanwhile.
    long countFrames(double seconds);
    // Moves the pointer to (x, y) on the root window, as a device would.
    void movePointer(int x, int y);
    // Moves the pointer a pixel and back, as a hand on the mouse does: the server counts it as input,
    // so its idle time (what the program reads as the owner's presence) starts again.
    void nudgePointer();
    int screenWidth() const;
    int screenHeight() const;

private:
    WindowWatch() = default;

    _XDisplay* m_display { nullptr };
    int m_damageEvent { 0 };
    unsigned long m_damage { 0 };
    double m_lastDrawing { 0 };
};

} // namespace bench
