#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// The build the head is measured against: the program of an earlier commit of this repository, exported
// into a directory of its own (`git archive`, so that no checkout or worktree of the repository
// changes) and built there for Release, only the `vidar` target. Made once; later runs find the program
// in place. The build's output goes to build.log in that directory.
struct ReferenceBuild {
    std::string commit;
    // The repository the commit is taken from.
    std::filesystem::path repository;
    // Where the source and the build go.
    std::filesystem::path directory;
    // At most this many compiler processes at once.
    int jobs { 3 };

    std::filesystem::path executable() const { return directory / "build" / "src" / "app" / "vidar"; }
    // The program, built first when it is not there yet; none, with `error` set, when it cannot be.
    std::optional<std::filesystem::path> prepare(std::string& error) const;
};

} // namespace bench
