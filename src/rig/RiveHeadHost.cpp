/*
 * Plays an outside animation inside a view of our own tree and locates the animation files on
 * disk. create() runs the whole set-up and gives null at the first step that fails, so a host that
 * exists has a runtime view, and advance() and resizeSubviews() use it without a check. Time
 * reaches the animation only through advance().
 */
#include "rig/RiveHeadHost.h"

#include "kit/Layer.h"
#include "rig/RiveRuntime.h"

#include <array>
#include <string>
#include <system_error>

namespace vidar {

namespace {

constexpr RawValueTable<RiveHeadHost::SpikeAsset::Value, 3> kAssetRawValues { {
    { RiveHeadHost::SpikeAsset::offRoadCar, "off_road_car_blog" },
    { RiveHeadHost::SpikeAsset::whatAState, "what_a_state" },
    { RiveHeadHost::SpikeAsset::dataBinding, "data_binding_test" },
} };
constexpr std::array<RiveHeadHost::SpikeAsset, 3> kAssets { RiveHeadHost::SpikeAsset::offRoadCar,
    RiveHeadHost::SpikeAsset::whatAState, RiveHeadHost::SpikeAsset::dataBinding };

constexpr std::string_view kExtension = "riv";

} // namespace

std::string_view RiveHeadHost::SpikeAsset::rawValue() const
{
    return rawValueIn(kAssetRawValues, m_value);
}

std::optional<RiveHeadHost::SpikeAsset> RiveHeadHost::SpikeAsset::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kAssetRawValues, raw);
    if (!value)
        return std::nullopt;
    return SpikeAsset(*value);
}

std::span<const RiveHeadHost::SpikeAsset> RiveHeadHost::SpikeAsset::allCases()
{
    return kAssets;
}

std::shared_ptr<RiveHeadHost> RiveHeadHost::create(
    SpikeAsset asset, const kit::Rect& frame, RiveRuntime* runtime)
{
    if (!runtime)
        return nullptr;
    // The file is looked up by the asset's raw value, so the strings in kAssetRawValues must match
    // the file names in the bundle.
    auto model = runtime->loadModel(asset.rawValue(), kExtension, spikeBundle(), RiveAssetLoading::allowed);
    if (!model || !model->selectDefaultArtboard())
        return nullptr;
    // The && short-circuits: the default animation is tried only when the file has no default
    // state machine, and either one is enough.
    if (!model->selectDefaultStateMachine() && !model->selectDefaultAnimation())
        return nullptr;
    auto view = model->makeView(RivePlayback::stepped);
    if (!view)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<RiveHeadHost>(new RiveHeadHost(frame, std::move(view)));
}

RiveHeadHost::RiveHeadHost(const kit::Rect& frame, std::shared_ptr<RiveRuntimeView> runtimeView)
    : kit::View(frame)
    , m_runtimeView(std::move(runtimeView))
{
    // The card shows through wherever the animation draws nothing.
    m_runtimeView->setClearColor(kit::Color::clear());
    m_runtimeView->layer()->setBackgroundColor(kit::Color::clear());
    m_runtimeView->setFrame(bounds());
    addSubview(m_runtimeView);
}

RiveHeadHost::~RiveHeadHost() = default;

void RiveHeadHost::advance(double seconds)
{
    m_runtimeView->advance(seconds);
}

kit::View* RiveHeadHost::hitTest(kit::Point)
{
    return nullptr;
}

void RiveHeadHost::resizeSubviews(kit::Size)
{
    m_runtimeView->setFrame(bounds());
}

std::filesystem::path spikeBundle()
{
    std::error_code error;
    // With an error_code the call reports failure instead of throwing; the bundle is then sought
    // in the working directory. A program at /opt/app/vidar gives
    // /opt/app/Vidar_RoduvAviziva.bundle.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path folder = error ? std::filesystem::path(".") : program.parent_path();
    return folder / "Vidar_RoduvAviziva.bundle";
}

std::optional<std::filesystem::path> spikeAssetURL(std::string_view name)
{
    std::filesystem::path file = spikeBundle() / (std::string(name) + "." + std::string(kExtension));
    std::error_code error;
    // A folder of that name, or a path that cannot be examined, also counts as missing.
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

} // namespace vidar
