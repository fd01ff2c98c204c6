#pragma once

#include "kit/View.h"
#include "model/CaseEnumeration.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

class RiveRuntime;
class RiveRuntimeView;

// A head played by an outside vector-animation runtime from an animation file among the program's
// resources, instead of the procedural rig: it has no mood, gaze or gestures and only plays its
// file, as fast as the frame clock steps it. It never takes a click; the card beneath it does.
// Created per slot card when VIDAR_RIVE is "1"; when creation fails the slot draws a procedural
// head. Owned by its card, ticked weakly by the frame clock; main thread only.
class RiveHeadHost final : public kit::View, public Tickable {
public:
    // The animation files among the resources (file names without the extension).
    class SpikeAsset {
    public:
        enum Value : uint8_t { offRoadCar, whatAState, dataBinding };

        constexpr SpikeAsset(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        std::string_view rawValue() const;
        // Exactly "off_road_car_blog", "what_a_state" or "data_binding_test".
        static std::optional<SpikeAsset> fromRawValue(std::string_view);
        static std::span<const SpikeAsset> allCases();

    private:
        Value m_value;
    };

    // The host of the asset's animation, framed at `frame`, or none when the runtime cannot load the
    // file, finds no artboard, or finds neither a state machine nor an animation. Without a runtime
    // (none exists on this platform) there is never a host.
    static std::shared_ptr<RiveHeadHost> create(
        SpikeAsset, const kit::Rect& frame, RiveRuntime* runtime = nullptr);
    ~RiveHeadHost() override;

    const std::shared_ptr<RiveRuntimeView>& runtimeView() const { return m_runtimeView; }

    // Tickable: the animation moves only by these steps.
    void advance(double seconds) override;
    // Never: clicks go to the card beneath.
    kit::View* hitTest(kit::Point point) override;

protected:
    void resizeSubviews(kit::Size oldSize) override;

private:
    RiveHeadHost(const kit::Rect& frame, std::shared_ptr<RiveRuntimeView> runtimeView);

    std::shared_ptr<RiveRuntimeView> m_runtimeView;
};

// The program's resource bundle of animation files: the folder "Vidar_RoduvAviziva.bundle" beside
// the executable.
std::filesystem::path spikeBundle();
// The file `name`.riv in the bundle; none when it is missing.
std::optional<std::filesystem::path> spikeAssetURL(std::string_view name);

} // namespace vidar
