/*
 * Compares what a LayerCompositor draws from the pictures it keeps between updates with reference
 * pictures of the same layer tree. The factories from slotCells() or sceneCells() go into
 * makeSheet(), which calls each one once per drawing style and puts the heads into one tree. The
 * tests then repaint the still sheet, animate its heads or change a single layer, and compare the
 * compositor's image after update(). A compositor has to live across several updates for its kept
 * pictures to matter, so each comparison comes after repeated calls on the same object.
 */
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "rig/SceneFamily.h"
#include "support/CompositorSupport.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rig_compositor_test {

using kit::Color;
using kit::LayerCompositor;
using kit::Rect;
using vidar::KawaiiRig;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;

const Style kStyles[] = { Style::kawaii, Style::sticker, Style::hybrid };

// Depth-first search that tests the layer itself before its sublayers, so with duplicate names the
// first in tree order wins. The result is a plain pointer into the tree and does not keep the
// layer alive; it is null if no layer has the name.
kit::Layer* findNamed(kit::Layer& layer, const std::string& name)
{
    if (layer.name() == name)
        return &layer;
    for (const auto& sublayer : layer.sublayers()) {
        if (auto* found = findNamed(*sublayer, name))
            return found;
    }
    return nullptr;
}

// A contact sheet of heads as the rig sheets lay them out: one row per drawing style, each head on a
// rounded card with a caption.
struct Sheet {
    std::shared_ptr<kit::Layer> root;
    kit::Size size;
    // Filled row by row, so the head in a given row and column is at row * columns + column. The
    // tests need the rigs to advance them after the sheet is built.
    std::vector<std::shared_ptr<KawaiiRig>> rigs;
};

Sheet makeSheet(const std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>>& cells)
{
    // Actions are turned off before the first layer property is set, so that building the sheet
    // starts no implicit animations that would disturb the comparisons.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    Sheet sheet;
    // Each cell takes 96 by 126 inside a margin of 12 on every side. Nine columns and three styles
    // give 24 + 864 = 888 by 24 + 378 = 402.
    sheet.size = { 24 + cells.size() * 96.0, 24 + std::size(kStyles) * 126.0 };
    sheet.root = kit::Layer::create();
    sheet.root->setAnchorPoint({ 0, 0 });
    sheet.root->setBounds({ {}, sheet.size });
    sheet.root->setBackgroundColor(Color::fromHex(0x1B1B24));
    for (size_t row = 0; row < std::size(kStyles); ++row) {
        for (size_t column = 0; column < cells.size(); ++column) {
            double x = 12 + column * 96.0;
            double y = 12 + row * 126.0;
            auto card = kit::Layer::create();
            card->setFrame({ x + 4, y + 18, 88, 104 });
            card->setBackgroundColor(Color::fromHex(0x2E2E3C));
            card->setCornerRadius(20);
            card->setShadowOpacity(0.4);
            card->setShadowRadius(6);
            sheet.root->addSublayer(card);
            auto rig = cells[column](kStyles[row]);
            rig->rootLayer()->setFrame({ x + 8, y + 20, 80, 100 });
            // The head becomes a sibling of its card, added after it, so it is drawn over the card
            // and is not a part of its sublayers.
            sheet.root->addSublayer(rig->rootLayer());
            sheet.rigs.push_back(rig);
            auto caption = kit::TextLayer::create();
            caption->setFrame({ x, y + 2, 96, 14 });
            caption->setFontSize(9);
            caption->setAlignment(kit::TextAlignment::center);
            caption->setString("голова " + std::to_string(column));
            sheet.root->addSublayer(caption);
        }
    }
    return sheet;
}

std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>> slotCells()
{
    std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>> cells;
    // The index is captured by value because the factories run later, in makeSheet(), when this
    // loop has ended. Each call creates a new rig, so the rows of the sheet share no layers.
    for (int i = 0; i < 5; ++i)
        cells.push_back([i](Style style) {
            auto rig = KawaiiRig::create(Preset::slot(i), style);
            rig->advance(0);
            return rig;
        });
    for (int i = 5; i < 9; ++i)
        cells.push_back([i](Style style) {
            auto rig = KawaiiRig::create(Preset::variation(i), style);
            rig->advance(0);
            return rig;
        });
    return cells;
}

std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>> sceneCells()
{
    std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>> cells;
    for (vidar::SceneFamily family : vidar::SceneFamily::allCases())
        cells.push_back([family](Style style) {
            // The slot looks repeat every five, so the remainder spreads them over the scene
            // families: family 6 gets slot 1.
            auto rig = KawaiiRig::create(Preset::slot(static_cast<int>(family) % 5), style);
            rig->setScene(family, vidar::Animate::no);
            rig->advance(0);
            return rig;
        });
    return cells;
}

TEST(RigCompositor, KeptPicturesOfTheContactSheetsMatchFreshOnes)
{
    test::VirtualTime time;
    const std::pair<const char*, std::vector<std::function<std::shared_ptr<KawaiiRig>(Style)>>> sheets[]
        = { { "slots", slotCells() }, { "scenes", sceneCells() } };
    for (const auto& [name, cells] : sheets) {
        Sheet sheet = makeSheet(cells);
        for (double scale : { 1.0, 2.0 }) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            LayerCompositor compositor;
            for (int i = 0; i < 3; ++i) {
                // Nothing changes between the three passes, so the full repaint has to be
                // requested each time to make the compositor draw the sheet again.
                compositor.setNeedsFullRepaint();
                compositor.update(*sheet.root, { {}, sheet.size }, scale);
            }
            // There are cells.size() * 3 heads, 27 on the slots sheet, so this demands more kept
            // pictures than heads. Without it the comparison could pass with nothing kept.
            EXPECT_GT(compositor.keptPictureCount(), cells.size() * 3);
            test::expectSamePicture(
                test::reference(*sheet.root, sheet.size, scale), compositor.image(), "still sheet");
        }
    }
}

TEST(RigCompositor, LivingHeadsDrawnFromKeptPicturesMatchFreshOnes)
{
    test::VirtualTime time;
    Sheet sheet = makeSheet(slotCells());
    LayerCompositor compositor;
    // A second of heads breathing, blinking and glancing at 24 frames a second.
    for (int frame = 0; frame < 24; ++frame) {
        for (const auto& rig : sheet.rigs)
            rig->advance(1.0 / 24);
        // The virtual clock moves by the same step as the rigs, before the update, so both stand
        // at the same moment when the frame is drawn.
        time.advance(1.0 / 24);
        compositor.update(*sheet.root, { {}, sheet.size }, 2);
        // Compares frames 5, 11, 17 and 23, so five updates without a comparison lie between the
        // checks and errors have time to build up.
        if (frame % 6 == 5) {
            // Every head moves, so many of the sheet's pixels are edges that resampling shifts.
            test::expectSamePicture(test::reference(*sheet.root, sheet.size, 2), compositor.image(),
                "frame " + std::to_string(frame), 0.1);
        }
    }
    EXPECT_GT(compositor.keptPictureCount(), 0u);
}

TEST(RigCompositor, AnEyelidChangeDamagesOnlyTheEyelid)
{
    test::VirtualTime time;
    Sheet sheet = makeSheet(slotCells());
    LayerCompositor compositor;
    const Rect viewport { {}, sheet.size };
    compositor.update(*sheet.root, viewport, 2);
    // The first update painted everything. With no change since, the second must report no damage;
    // otherwise the damage measured below would not be the lid's alone.
    EXPECT_TRUE(compositor.update(*sheet.root, viewport, 2).empty());

    // Rig 4 is the fifth head of the first row: slot 4 in the kawaii style. The cast is unchecked
    // and relies on this layer being a shape layer; a null result stays null and is caught by the
    // assertion.
    auto* lid = static_cast<kit::ShapeLayer*>(findNamed(*sheet.rigs[4]->rootLayer(), "lidL"));
    ASSERT_NE(lid, nullptr);
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        lid->setTransform(kit::Transform3D::makeScale(1, 0.7, 1));
    }
    const auto& damage = compositor.update(*sheet.root, viewport, 2);
    ASSERT_FALSE(damage.empty());
    // The lid's whole bounds on the device, in pixels with rows from the top.
    Rect bounds = lid->bounds();
    // The limits start at the opposite infinities, so the first corner sets all four.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (kit::Point corner :
        { kit::Point { bounds.minX(), bounds.minY() }, kit::Point { bounds.maxX(), bounds.maxY() } }) {
        auto point = lid->convertPoint(corner, nullptr);
        ASSERT_TRUE(point);
        x0 = std::min(x0, point->x * 2);
        x1 = std::max(x1, point->x * 2);
        // Layer y points up while pixel rows count from the top. On a sheet 402 high at scale 2, y
        // = 302 becomes row (402 - 302) * 2 = 200.
        y0 = std::min(y0, (sheet.size.height - point->y) * 2);
        y1 = std::max(y1, (sheet.size.height - point->y) * 2);
    }
    for (const auto& rect : damage) {
        // The damage may exceed the rounded bounds by 4 pixels, which is 2 points at this scale.
        EXPECT_GE(rect.x, std::floor(x0) - 4);
        EXPECT_LE(rect.x + rect.width, std::ceil(x1) + 4);
        EXPECT_GE(rect.y, std::floor(y0) - 4);
        EXPECT_LE(rect.y + rect.height, std::ceil(y1) + 4);
    }
    // Small damage is only right if the picture is too: a damaged area that missed some changed
    // pixels would show up here.
    test::expectSamePicture(test::reference(*sheet.root, sheet.size, 2), compositor.image(), "lid");
}

} // namespace rig_compositor_test
