#pragma once

#include "core/LogSink.h"
#include "model/Date.h"

#include <filesystem>
#include <string>

namespace kit {
class Window;
}

namespace vidar {

// The file a snapshot taken at `now` goes to: "shelf-", whole milliseconds since 1970 and ".png" in
// `directory`. Two snapshots within one millisecond share the name; the later one wins.
std::filesystem::path snapshotPath(const std::string& directory, Date now);

// Draws the window's content view as the window shows it, at its scale, into a PNG at snapshotPath().
// Always logs "[snap] " and the path to `log`; a file that cannot be written is also told to `errors`.
// A window without a content view writes and logs nothing.
void writeSnapshot(const kit::Window& window, const std::string& directory, Date now, core::LogSink log,
    core::LogSink errors);

} // namespace vidar
