/*
 * Renders a window's content view off screen and stores it as a PNG whose name comes from the
 * given time.
 */
#include "app/Snapshot.h"

#include "kit/Snapshot.h"
#include "kit/View.h"
#include "kit/Window.h"

#include <cmath>
#include <cstdint>

namespace vidar {

std::filesystem::path snapshotPath(const std::string& directory, Date now)
{
    // Truncation drops the fraction of a millisecond, so 1.2345 s gives 1234 and the file
    // "shelf-1234.png".
    const auto milliseconds = static_cast<int64_t>(std::trunc(now.unixTime() * 1000));
    return std::filesystem::path(directory) / ("shelf-" + std::to_string(milliseconds) + ".png");
}

void writeSnapshot(const kit::Window& window, const std::string& directory, Date now, core::LogSink log,
    core::LogSink errors)
{
    const auto& content = window.contentView();
    if (!content)
        return;
    auto image = kit::renderToImage(*content->layer(), content->bounds().size, window.backingScaleFactor());
    if (!image)
        return;
    const auto path = snapshotPath(directory, now);
    // A failed write does not return early, so the path is logged below either way.
    if (auto written = kit::writePNG(*image, path); !written)
        errors("[snap] " + written.error().message);
    log("[snap] " + path.string());
}

} // namespace vidar
