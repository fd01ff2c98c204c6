#pragma once

namespace kit {

// A rectangle of device pixels, rows from the top.
struct DeviceRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const DeviceRect&) const = default;
};

} // namespace kit
