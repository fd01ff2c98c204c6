#pragma once

#include "kit/Layer.h"
#include "model/HistoryLog.h"
#include "shelf/ShelfSceneView.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A shelf scene on virtual time, with the shelf's clock under the test's control.
class ShelfSceneTest : public AnimationTimeTest {
protected:
    // The scene the shelf tests share: owner "Вика" (@vika), onboarded, with the given settings,
    // do-not-disturb and stored profile, on the test's clock and heads.
    std::shared_ptr<vidar::ShelfSceneView> makeScene(int64_t cardCount = 5, vidar::AppSettings settings = {},
        std::optional<vidar::OwnerProfileData> profile = std::nullopt, bool dnd = false)
    {
        auto owner = profile.value_or(vidar::OwnerProfileData::default_());
        owner.appearance = vidar::OwnerAppearance::default_();
        owner.name = "Вика";
        owner.handle = "vika";
        owner.tags = {};
        owner.tagline = std::nullopt;
        owner.status = std::nullopt;
        owner.dnd = dnd;
        owner.settings = settings;
        owner.onboarded = true;
        return vidar::ShelfSceneView::create(cardCount, setup(std::move(owner)));
    }

    // What a scene of the test is built from: no history file, the test's clock and heads.
    vidar::ShelfSceneView::Setup setup(vidar::OwnerProfileData owner = vidar::OwnerProfileData::default_())
    {
        return {
            .history = nullptr, .owner = std::move(owner), .now = [this] { return date; }, .heads = heads
        };
    }

    // A five-slot shelf on `history` (none: a fresh one) whose friends Аня, Боря, Вера, Гоша and Даша
    // are awake in slots 0 to 4.
    std::shared_ptr<vidar::ShelfSceneView> makeNamedFriendsScene(
        vidar::OwnerProfileData owner, std::shared_ptr<vidar::HistoryLog> history = nullptr)
    {
        owner.onboarded = true;
        auto made = setup(std::move(owner));
        made.history = std::move(history);
        auto scene = vidar::ShelfSceneView::create(5, std::move(made));
        std::vector<vidar::ShelfSceneView::CardState> states;
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back({ .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);
        return scene;
    }
    // How many ring flashes of a friend card a layer tree holds.
    static size_t blooms(const kit::Layer& layer)
    {
        size_t count = layer.name() == "card.bloom" ? 1 : 0;
        for (const auto& sublayer : layer.sublayers())
            count += blooms(*sublayer);
        return count;
    }

    // One field of every slot's record, in slot order.
    template <typename T>
    static std::vector<T> column(const vidar::ShelfSceneView& scene, T vidar::SlotRecord::*field)
    {
        std::vector<T> values;
        for (const auto& slot : scene.slots())
            values.push_back(slot.*field);
        return values;
    }

    vidar::Date date { 800'000'000 };
    // Procedural heads in the standard style unless a test asks for others before making its scene.
    vidar::HeadChoice heads {};
};

} // namespace test
