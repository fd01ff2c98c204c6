#pragma once

#include "kit/Color.h"
#include "kit/View.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace vidar {

// What the vector-animation head host needs of a runtime that plays ".riv" animation files: load a
// file, pick its default artboard and its default state machine or animation, make a view that
// plays it only when told, make that view transparent and step it. The runtime is an outside
// component; none is packaged for this platform, so no implementation exists in the program and
// hosts are never created (every slot draws the procedural head instead). Main thread only.

// The runtime's view of one loaded animation, as a view of our tree.
class RiveRuntimeView : public kit::View {
public:
    virtual void setClearColor(const kit::Color&) = 0;
    // Steps the animation by this many seconds.
    virtual void advance(double seconds) = 0;

protected:
    using kit::View::View;
};

// Whether a view plays by itself or only when stepped.
enum class RivePlayback {
    automatic,
    stepped,
};

// Whether the runtime may fetch assets that a file refers to but does not contain.
enum class RiveAssetLoading {
    embeddedOnly,
    allowed,
};

// One loaded animation file. Each selection is false when the file has nothing to select.
class RiveModel {
public:
    virtual ~RiveModel() = default;
    [[nodiscard]] virtual bool selectDefaultArtboard() = 0;
    [[nodiscard]] virtual bool selectDefaultStateMachine() = 0;
    [[nodiscard]] virtual bool selectDefaultAnimation() = 0;
    virtual std::shared_ptr<RiveRuntimeView> makeView(RivePlayback) = 0;
};

class RiveRuntime {
public:
    virtual ~RiveRuntime() = default;
    // The file `name` with `extension` in `bundle`; none when it is missing or unreadable.
    virtual std::unique_ptr<RiveModel> loadModel(std::string_view name, std::string_view extension,
        const std::filesystem::path& bundle, RiveAssetLoading)
        = 0;
};

} // namespace vidar
