/*
 * Renders the contact sheet's layer tree straight to a PNG with no window opened, making the
 * target folder first; the exit code tells wrong usage (2) from a failed folder or write (1).
 */
#include "ContactSheet.h"
#include "kit/Snapshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// Writes the contact sheet to the PNG path given as the only argument (default out/kit-sample.png).
int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: kit-sample [output.png]\n");
        return 2;
    }
    std::filesystem::path output = argc == 2 ? argv[1] : "out/kit-sample.png";
    // A bare file name such as sheet.png has an empty parent path, so there is no folder to make.
    if (output.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) {
            std::fprintf(
                stderr, "kit-sample: %s: %s\n", output.parent_path().c_str(), error.message().c_str());
            return 1;
        }
    }
    auto sheet = sample::makeContactSheet();
    auto written = kit::renderToPNG(*sheet, sample::kSheetSize, 2, output);
    if (!written) {
        std::fprintf(stderr, "kit-sample: %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
