#pragma once

#include "kit/Color.h"
#include "kit/Layer.h"
#include "kit/gtk/GtkPanel.h"

#include <memory>
#include <utility>

namespace test {

// A tree of one red 40 x 30 square at (20, 10), for a panel whose fallback is dark blue; the tree is not
// set yet, so that a test can add to it first. Returns the root and the square.
inline std::pair<std::shared_ptr<kit::Layer>, std::shared_ptr<kit::Layer>> squareOverFallback(
    kit::GtkPanel& panel)
{
    panel.setOpaqueFallbackColor(kit::Color::fromHex(0x204060));
    auto root = kit::Layer::create();
    auto square = kit::Layer::create();
    square->setBackgroundColor(kit::Color::fromHex(0xff0000));
    square->setFrame({ 20, 10, 40, 30 });
    root->addSublayer(square);
    return { root, square };
}

} // namespace test
