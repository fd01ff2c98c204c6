#pragma once

#include "shelf/ShelfSceneView.h"
#include "together/HubControls.h"
#include "together/TogetherHubView.h"

#include <memory>
#include <vector>

namespace test {

// The hub's document as its last rebuild made it: every rebuild makes its views anew (a hub always
// holds at least its find row or its waiting line), so the same views mean no rebuild happened.
inline std::vector<std::shared_ptr<kit::View>> hubBuild(const vidar::ShelfSceneView& scene)
{
    return scene.panels().togetherHub->doc()->subviews();
}

// The names of the friends the hub lists, in its order.
inline std::vector<std::string> hubNames(const vidar::ShelfSceneView& scene)
{
    std::vector<std::string> names;
    for (const auto& item : scene.panels().togetherHub->friends())
        names.push_back(item.name);
    return names;
}

} // namespace test
