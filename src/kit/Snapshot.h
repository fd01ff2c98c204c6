#pragma once

#include "core/Expected.h"
#include "kit/Geometry.h"
#include "kit/Image.h"

#include <filesystem>
#include <string>

namespace kit {

class Layer;

struct RenderError {
    std::string message;

    bool operator==(const RenderError&) const = default;
};

// Draws a layer tree into a new image of size × scale pixels (rounded up). The image shows the root
// layer's own coordinates from its bounds origin: the root's bounds origin is the image's lower-left
// corner. See renderLayerTree() for what is drawn.
[[nodiscard]] core::Expected<Image, RenderError> renderToImage(const Layer& root, Size size, double scale);
// The same, written as a PNG file.
[[nodiscard]] core::Expected<void, RenderError> renderToPNG(
    const Layer& root, Size size, double scale, const std::filesystem::path& path);
[[nodiscard]] core::Expected<void, RenderError> writePNG(
    const Image& image, const std::filesystem::path& path);

} // namespace kit
