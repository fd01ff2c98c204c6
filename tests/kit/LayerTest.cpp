/*
 * Checks the layer tree of the kit through its public calls: geometry, tree editing, version
 * counters, presented values, access by name and masks. Each test builds a small tree of its own,
 * so the tests share no state, only the helpers for near comparison and for listing names. The
 * version and observer tests change a layer deep in the tree and then read counters at several
 * levels, which makes the order of their steps part of the check. The presentation tests set a
 * model value first and an override second, to show that the two are kept apart. The refusal of
 * cycles and of calls from other threads is tested by death tests in builds without NDEBUG.
 */
#include "kit/Layer.h"

#include "kit/GradientLayer.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/View.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <thread>

namespace layer_test {

using kit::Layer;
using kit::Point;
using kit::Rect;
using kit::Transform3D;

constexpr double pi = std::numbers::pi;

void expectNear(std::optional<Point> actual, Point expected, double tolerance = 1e-9)
{
    // ASSERT ends only this helper when the optional is empty, which keeps the lines below from
    // dereferencing nothing. The calling test goes on with its next line.
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, tolerance);
    EXPECT_NEAR(actual->y, expected.y, tolerance);
}

// Turns a list of layers into names in the same order, so a failed comparison prints readable
// names rather than addresses.
std::vector<std::string> names(const std::vector<std::shared_ptr<Layer>>& layers)
{
    std::vector<std::string> result;
    for (const auto& layer : layers)
        result.push_back(layer->name());
    return result;
}

// The same for borrowed pointers. The layers must be owned elsewhere, by a tree or a local, while
// the list is read.
std::vector<std::string> names(const std::vector<Layer*>& layers)
{
    std::vector<std::string> result;
    for (const auto* layer : layers)
        result.push_back(layer->name());
    return result;
}

std::shared_ptr<Layer> named(const char* name)
{
    auto layer = Layer::create();
    layer->setName(name);
    return layer;
}

TEST(Layer, DefaultsAreTheUsualLayerDefaults)
{
    auto layer = Layer::create();
    // A centred anchor means that the position names the middle of the bounds, which the frame
    // arithmetic in the later tests relies on.
    EXPECT_EQ(layer->anchorPoint(), (Point { 0.5, 0.5 }));
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_EQ(layer->bounds(), Rect());
    // No background is an empty optional, which is a different state from having a colour.
    EXPECT_FALSE(layer->backgroundColor());
    EXPECT_EQ(layer->shadowOpacity(), 0);
    EXPECT_EQ(layer->shadowOffset(), (kit::Size { 0, -3 }));
    EXPECT_EQ(layer->shadowRadius(), 3);
    EXPECT_EQ(layer->borderColor(), kit::Color::black());
    auto shape = kit::ShapeLayer::create();
    EXPECT_EQ(shape->fillColor(), kit::Color::black());
    EXPECT_FALSE(shape->strokeColor());
    EXPECT_EQ(shape->lineWidth(), 1);
    EXPECT_EQ(kit::TextLayer::create()->fontSize(), 36);
    EXPECT_EQ(kit::GradientLayer::create()->startPoint(), (Point { 0.5, 0 }));
}

TEST(Layer, FrameFollowsPositionAnchorAndBounds)
{
    // The head group of a rig: bounds 80 × 100, anchor at the neck point (0.5, 0.3), position (40, 30).
    auto head = Layer::create();
    head->setBounds({ 0, 0, 80, 100 });
    head->setAnchorPoint({ 0.5, 0.3 });
    head->setPosition({ 40, 30 });
    // The frame origin is position minus anchor times size: x is 40 - 0.5 × 80 = 0 and y is 30 -
    // 0.3 × 100 = 0.
    EXPECT_EQ(head->frame(), (Rect { 0, 0, 80, 100 }));

    // The card container: anchored at its bottom centre.
    auto container = Layer::create();
    // The anchor comes before the frame because setFrame works out the position from the anchor in
    // force at that moment.
    container->setAnchorPoint({ 0.5, 0 });
    container->setFrame({ 0, 0, 92, 112 });
    // Here the formula runs backwards, position being frame origin plus anchor times size: 0 + 0.5
    // × 92 = 46 and 0 + 0 × 112 = 0.
    EXPECT_EQ(container->position(), (Point { 46, 0 }));
    EXPECT_EQ(container->bounds(), (Rect { 0, 0, 92, 112 }));

    // Setting the frame keeps the bounds origin.
    auto scrolled = Layer::create();
    scrolled->setBounds({ 10, 20, 5, 5 });
    scrolled->setFrame({ 100, 200, 30, 40 });
    EXPECT_EQ(scrolled->bounds(), (Rect { 10, 20, 30, 40 }));
    // The centre of the new frame: 100 + 0.5 × 30 = 115 and 200 + 0.5 × 40 = 220. The bounds
    // origin (10, 20) has no part in it.
    EXPECT_EQ(scrolled->position(), (Point { 115, 220 }));
    EXPECT_EQ(scrolled->frame(), (Rect { 100, 200, 30, 40 }));
}

TEST(Layer, TransformActsAboutTheAnchorPoint)
{
    // A lid scaled to a sliver about its top centre keeps its top edge in place.
    auto lid = Layer::create();
    lid->setBounds({ 0, 0, 20, 20 });
    lid->setAnchorPoint({ 0.5, 1 });
    lid->setPosition({ 28, 70 });
    lid->setTransform(Transform3D::makeScale(1, 0.001, 1));
    auto frame = lid->frame();
    // An anchor of y = 1 puts the upper edge at the position, y = 70, and scaling about that point
    // cannot move it. The height becomes 20 × 0.001 = 0.02, while x is not scaled and starts at 28
    // - 10 = 18.
    EXPECT_NEAR(frame.maxY(), 70, 1e-9);
    EXPECT_NEAR(frame.height(), 0.02, 1e-9);
    EXPECT_NEAR(frame.minX(), 18, 1e-9);

    // A container scaled by 1.6 about its bottom centre grows upwards and to both sides.
    auto container = Layer::create();
    container->setBounds({ 0, 0, 92, 112 });
    container->setAnchorPoint({ 0.5, 0 });
    container->setPosition({ 46, 0 });
    container->setTransform(Transform3D::makeScale(1.6, 1.6, 1));
    auto grown = container->frame();
    // The height grows to 112 × 1.6 = 179.2, all of it above the anchored edge at y = 0. The width
    // of 147.2 spreads evenly about x = 46, from -27.6 to 119.6.
    EXPECT_NEAR(grown.minY(), 0, 1e-9);
    EXPECT_NEAR(grown.maxY(), 179.2, 1e-9);
    EXPECT_NEAR(grown.midX(), 46, 1e-9);

    // A brow rotated about its centre: the corner points move, the centre stays at the position.
    auto brow = Layer::create();
    brow->setBounds({ 0, 0, 14, 4 });
    brow->setPosition({ 28, 74 });
    brow->setTransform(Transform3D::makeRotation(pi / 2, 0, 0, 1));
    // The point (7, 2) is the middle of the 14 × 4 bounds and so lands on the position. A null
    // target gives the result in the space the topmost layer's position is measured in.
    expectNear(brow->convertPoint({ 7, 2 }, nullptr), { 28, 74 });
    // This point lies 7 to the right of the centre. A quarter turn takes the offset (7, 0) to (0,
    // 7), hence (28, 74 + 7). The cosine of pi / 2 is not exactly zero in floating point, so the
    // comparison needs a tolerance.
    expectNear(brow->convertPoint({ 14, 2 }, nullptr), { 28, 81 });
}

TEST(Layer, ConvertPointGoesThroughEveryAncestor)
{
    auto root = Layer::create();
    root->setBounds({ 0, 0, 400, 200 });
    root->setAnchorPoint({ 0, 0 });
    auto card = Layer::create();
    card->setBounds({ 0, 0, 92, 112 });
    card->setAnchorPoint({ 0, 0 });
    card->setPosition({ 78, 142 });
    root->addSublayer(card);
    auto rig = Layer::create();
    rig->setFrame({ 6, 6, 80, 100 });
    card->addSublayer(rig);
    // A shape layer without bounds draws in its parent's coordinates once placed at the origin.
    auto shape = kit::ShapeLayer::create();
    rig->addSublayer(shape);

    // Each step up adds the origin of a frame: the shape adds nothing, the rig (6, 6) and the card
    // (78, 142), giving (124, 209).
    expectNear(shape->convertPoint({ 40, 61 }, root.get()), { 78 + 6 + 40, 142 + 6 + 61 });
    // The way down has to undo the way up, so the result of the line above is fed back in and must
    // give the starting point.
    expectNear(root->convertPoint({ 124, 209 }, shape.get()), { 40, 61 });
    expectNear(rig->convertPoint({ 0, 0 }, card.get()), { 6, 6 });

    card->setTransform(Transform3D::makeScale(2, 2, 1));
    // The point (1, 1) is (7, 7) in the card, after the rig's offset. The card scales about its
    // anchor at (0, 0), which doubles that to (14, 14) before the card's position is added: (92,
    // 156).
    expectNear(shape->convertPoint({ 1, 1 }, root.get()), { 78 + 2 * 7, 142 + 2 * 7 });
}

TEST(Layer, TreeOperationsKeepOwnershipAndOrder)
{
    auto root = named("root");
    auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayer(c, 0);
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "c", "a", "b" }));
    // Above means directly after the reference layer in the list, and below means directly before
    // it, since later sublayers lie on top.
    root->insertSublayerAbove(d, c.get());
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "c", "d", "a", "b" }));
    // b is already a child here, so inserting it moves it: it leaves the end of the list and is
    // placed before c, without appearing twice.
    root->insertSublayerBelow(b, c.get());
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "b", "c", "d", "a" }));
    // An index past the end counts as the end. d is taken out first, leaving b, c, a, and is then
    // appended.
    root->insertSublayer(d, 99);
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "b", "c", "a", "d" }));
    // Adding again moves the layer to the top.
    root->addSublayer(b);
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "c", "a", "d", "b" }));
    EXPECT_EQ(b->superlayer(), root.get());

    // Moving to another parent removes it from the first.
    auto other = named("other");
    other->addSublayer(a);
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "c", "d", "b" }));
    EXPECT_EQ(a->superlayer(), other.get());

    d->removeFromSuperlayer();
    EXPECT_EQ(d->superlayer(), nullptr);
    EXPECT_EQ(names(root->sublayers()), (std::vector<std::string> { "c", "b" }));
    root->removeAllSublayers();
    EXPECT_TRUE(root->sublayers().empty());
    // Removing all sublayers must clear their links to the parent too. c is still alive because
    // this test holds a reference of its own.
    EXPECT_EQ(c->superlayer(), nullptr);
}

TEST(Layer, RemovingALayerHeldOnlyByItsParentIsSafe)
{
    auto root = Layer::create();
    Layer* child;
    {
        auto created = Layer::create();
        child = created.get();
        root->addSublayer(created);
    }
    // The parent's list now holds the only owning reference, so this call drops the last one while
    // it is still running on the child. The raw pointer must not be used afterwards.
    child->removeFromSuperlayer();
    EXPECT_TRUE(root->sublayers().empty());
}

TEST(Layer, SublayersOutliveTheirParentWithoutADanglingLink)
{
    auto child = Layer::create();
    {
        auto parent = Layer::create();
        parent->addSublayer(child);
    }
    // The link to the parent does not own it, so the parent has to clear it in each remaining
    // child when it is destroyed. Otherwise this would read a pointer to freed memory.
    EXPECT_EQ(child->superlayer(), nullptr);
}

TEST(Layer, CyclesAreRefused)
{
#ifdef NDEBUG
    // With NDEBUG defined, a refused call returns and leaves the tree as it was, so the state
    // after each call can be checked directly.
    auto root = Layer::create();
    auto child = Layer::create();
    root->addSublayer(child);
    child->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);
    root->addSublayer(root);
    // The count of one is the child added at the start. The attempt to add the root to itself left
    // no entry.
    EXPECT_EQ(root->sublayers().size(), 1u);
    child->setMask(root);
    EXPECT_EQ(child->mask(), nullptr);
#else
    auto root = Layer::create();
    auto child = Layer::create();
    root->addSublayer(child);
    // The statement of a death test runs in a child process, so the tree in this process is
    // untouched and can serve the next line as well.
    EXPECT_DEATH(child->addSublayer(root), "cycle");
    EXPECT_DEATH(child->setMask(root), "masked by itself");
#endif
}

TEST(Layer, DrawingOrderIsByZPositionThenInsertion)
{
    auto root = named("root");
    for (const char* name : { "a", "b", "c", "d" })
        root->addSublayer(named(name));
    const auto& subs = root->sublayers();
    subs[0]->setZPosition(100); // a, lifted
    subs[2]->setZPosition(-1); // c
    subs[3]->setZPosition(100); // d, lifted after a
    // The z positions are a = 100, b = 0, c = -1 and d = 100. Sorted, c and b come first, and the
    // tie between a and d is settled by their order in the list.
    EXPECT_EQ(names(root->sublayersInDrawingOrder()), (std::vector<std::string> { "c", "b", "a", "d" }));
    // A presented z position orders as well.
    subs[1]->setPresentedValue(kit::LayerKey::zPosition, 228.0);
    // The presented 228 takes the place of b's model value of 0, which puts b above the two layers
    // at 100.
    EXPECT_EQ(names(root->sublayersInDrawingOrder()), (std::vector<std::string> { "c", "a", "d", "b" }));
}

TEST(Layer, ChangesMoveTheVersionsUpTheTree)
{
    auto root = Layer::create();
    auto child = Layer::create();
    auto grandchild = kit::ShapeLayer::create();
    root->addSublayer(child);
    child->addSublayer(grandchild);
    auto mask = Layer::create();
    root->setMask(mask);

    auto rootBefore = root->treeVersion();
    // version covers the layer alone, and treeVersion also covers what lies below it. A change in
    // the grandchild must move the second of these in the child but not the first.
    auto childOwn = child->version();
    grandchild->setFillColor(kit::Color::white());
    EXPECT_GT(root->treeVersion(), rootBefore);
    EXPECT_EQ(child->version(), childOwn);
    EXPECT_GT(child->treeVersion(), childOwn);

    // Setting a value it already has is not a change.
    rootBefore = root->treeVersion();
    grandchild->setFillColor(kit::Color::white());
    // An opacity of 1 is the default, so this sets what is already there, just as the white fill
    // above does.
    child->setOpacity(1);
    EXPECT_EQ(root->treeVersion(), rootBefore);

    // A mask is not in the sublayer list, yet its changes must still climb to the root through the
    // layer that wears it.
    mask->setOpacity(0.5);
    EXPECT_GT(root->treeVersion(), rootBefore);
    // The baseline is taken afresh before each step. With the old one, the rise from an earlier
    // step would satisfy the next check by itself.
    rootBefore = root->treeVersion();
    grandchild->removeFromSuperlayer();
    EXPECT_GT(root->treeVersion(), rootBefore);
    rootBefore = root->treeVersion();
    child->setPresentedValue(kit::LayerKey::opacity, 0.3);
    EXPECT_GT(root->treeVersion(), rootBefore);
    rootBefore = root->treeVersion();
    grandchild->setOpacity(0.2); // detached: no longer reaches the root
    EXPECT_EQ(root->treeVersion(), rootBefore);
}

// Counts what a window would hear from its root.
struct CountingObserver final : kit::LayerTreeObserver {
    void layerTreeDidChange() override { ++changes; }
    int changes { 0 };
};

TEST(Layer, TheRootsObserverHearsOfEveryChangeBelow)
{
    auto root = Layer::create();
    auto child = Layer::create();
    auto grandchild = kit::ShapeLayer::create();
    auto mask = Layer::create();
    root->addSublayer(child);
    child->addSublayer(grandchild);
    child->setMask(mask);
    CountingObserver observer;
    // Registered once the tree stands, so that building it adds nothing to the total checked at
    // the end.
    root->setTreeObserver(&observer);

    struct Case {
        const char* what;
        std::function<void()> change;
        int heard;
    };
    // The cases run in order on one tree and lean on each other: the second repeats the colour set
    // by the first, and the last needs the removal before it.
    const Case cases[] = {
        { "a content change deep down", [&] { grandchild->setFillColor(kit::Color::white()); }, 1 },
        { "the same value again", [&] { grandchild->setFillColor(kit::Color::white()); }, 0 },
        { "a mask's change", [&] { mask->setOpacity(0.5); }, 1 },
        { "a presented value", [&] { child->setPresentedValue(kit::LayerKey::opacity, 0.3); }, 1 },
        { "the root itself", [&] { root->setHidden(true); }, 1 },
        { "a removal", [&] { grandchild->removeFromSuperlayer(); }, 1 },
        { "a change in the removed layer", [&] { grandchild->setOpacity(0.2); }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counting the difference keeps each case's result apart from what earlier cases added to
        // the counter.
        const int before = observer.changes;
        c.change();
        EXPECT_EQ(observer.changes - before, c.heard);
    }

    // The observer was declared after the layers and so is destroyed before them. Clearing the
    // pointer keeps the root from holding the address of a dead object.
    root->setTreeObserver(nullptr);
    child->setOpacity(0.7);
    // The total is the sum of the table, 1 + 0 + 1 + 1 + 1 + 1 + 0 = 5. The opacity change just
    // made must not add to it.
    EXPECT_EQ(observer.changes, 5);
}

TEST(Layer, ContentAndCompositeChangesMoveDifferentVersions)
{
    auto root = Layer::create();
    auto child = kit::ShapeLayer::create();
    root->addSublayer(child);

    struct Case {
        const char* name;
        std::function<void()> change;
        bool content;
        // Whether what the layer draws beneath its sublayers may have changed: every content change
        // but the border's.
        bool fill;
    };
    // The rows run in order on one child. A row that sets a value picks one that differs from the
    // value then in force, because an equal value is no change and would leave treeVersion where
    // it was. For example, the presented identity transform counts because an earlier row set a
    // rotation.
    const Case cases[] = {
        { "position",
            [&] {
                child->setPosition({ 5, 6 });
            },
            false, false },
        { "anchor point",
            [&] {
                child->setAnchorPoint({ 0, 0 });
            },
            false, false },
        { "z position", [&] { child->setZPosition(2); }, false, false },
        { "transform", [&] { child->setTransform(Transform3D::makeRotation(0.3, 0, 0, 1)); }, false, false },
        { "opacity", [&] { child->setOpacity(0.4); }, false, false },
        { "hidden", [&] { child->setHidden(true); }, false, false },
        { "presented position.x", [&] { child->setPresentedValue(kit::LayerKeyPath::positionX, 3.0); }, false,
            false },
        { "presented transform", [&] { child->setPresentedValue(kit::LayerKey::transform, Transform3D()); },
            false, false },
        { "path",
            [&] {
                child->setPath(kit::Path::rect({ 0, 0, 4, 4 }));
            },
            true, true },
        { "fill", [&] { child->setFillColor(kit::Color::white()); }, true, true },
        { "line width", [&] { child->setLineWidth(3); }, true, true },
        { "bounds",
            [&] {
                // The bounds count as content, unlike the position: they set the size of what is
                // drawn, while the position only moves the finished picture.
                child->setBounds({ 0, 0, 9, 9 });
            },
            true, true },
        { "corner radius", [&] { child->setCornerRadius(2); }, true, true },
        { "border width", [&] { child->setBorderWidth(1); }, true, false },
        { "border colour", [&] { child->setBorderColor(kit::Color::white()); }, true, false },
        { "presented border colour",
            [&] { child->setPresentedValue(kit::LayerKey::borderColor, kit::Color::fromHex(0xF2C879)); },
            true, false },
        { "presented border width", [&] { child->setPresentedValue(kit::LayerKey::borderWidth, 2.5); }, true,
            false },
        { "background", [&] { child->setBackgroundColor(kit::Color::black()); }, true, true },
        { "display", [&] { child->setNeedsDisplay(); }, true, true },
        { "shadow", [&] { child->setShadowOpacity(0.5); }, true, true },
        { "mask", [&] { child->setMask(Layer::create()); }, true, true },
        { "presented fill", [&] { child->setPresentedValue(kit::LayerKey::fillColor, kit::Color::black()); },
            true, true },
        { "sublayers", [&] { child->addSublayer(Layer::create()); }, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = child->contentVersion();
        auto fill = child->fillVersion();
        auto inner = child->innerVersion();
        auto tree = child->treeVersion();
        auto rootInner = root->innerVersion();
        c.change();
        EXPECT_GT(child->treeVersion(), tree);
        // Comparing the two truth values checks both directions: the version must move for a
        // content change and must stay still for a change of placement, opacity or visibility.
        EXPECT_EQ(child->contentVersion() > content, c.content);
        EXPECT_EQ(child->fillVersion() > fill, c.fill);
        // In this table the inner version follows the content flag. A composite change alters how
        // the child is put into its parent, not the picture inside the child.
        EXPECT_EQ(child->innerVersion() > inner, c.content);
        // Whatever changes below the root changes what the root draws.
        EXPECT_GT(root->innerVersion(), rootInner);
    }

    // A change inside a mask reaches its owner's inner picture, not its owner's own content.
    auto mask = child->mask();
    auto content = child->contentVersion();
    auto inner = child->innerVersion();
    mask->setOpacity(0.5);
    EXPECT_EQ(child->contentVersion(), content);
    EXPECT_GT(child->innerVersion(), inner);
}

TEST(Layer, PresentedValuesDefaultToTheModelAndOverrideIt)
{
    auto shape = kit::ShapeLayer::create();
    shape->setOpacity(0.5);
    shape->setPosition({ 3, 4 });
    shape->setPath(kit::Path::rect({ 0, 0, 1, 1 }));
    EXPECT_EQ(shape->presentedOpacity(), 0.5);
    EXPECT_EQ(shape->presentedPosition(), (Point { 3, 4 }));
    EXPECT_FALSE(shape->presentedStrokeColor());

    shape->setPresentedValue(kit::LayerKey::opacity, 0.25);
    shape->setPresentedValue(kit::LayerKey::strokeColor, kit::Color::white());
    shape->setPresentedValue(kit::LayerKey::path, kit::Path::rect({ 0, 0, 2, 2 }));
    EXPECT_EQ(shape->presentedOpacity(), 0.25);
    // The override must leave the model alone, as the model value is what shows again once the
    // override is removed.
    EXPECT_EQ(shape->opacity(), 0.5);
    EXPECT_EQ(shape->presentedStrokeColor(), kit::Color::white());
    EXPECT_EQ(shape->presentedPath(), kit::Path::rect({ 0, 0, 2, 2 }));
    // Reading by key falls back to the model as the named getters do, and position has no override
    // yet.
    EXPECT_EQ(shape->presentedValue(kit::LayerKey::position), kit::AnimatableValue(Point { 3, 4 }));

    // A presented value of the wrong type is ignored rather than misread.
    shape->setPresentedValue(kit::LayerKey::position, 7.0);
    // The key needs a point and was given a number, so the getter still answers with the model
    // position.
    EXPECT_EQ(shape->presentedPosition(), (Point { 3, 4 }));

    shape->removePresentedValue(kit::LayerKey::opacity);
    EXPECT_EQ(shape->presentedOpacity(), 0.5);
    shape->removeAllPresentedValues();
    EXPECT_FALSE(shape->hasPresentedValues());
    // The white stroke was only an override. With it gone, the model's missing stroke colour shows
    // through again.
    EXPECT_FALSE(shape->presentedStrokeColor());
}

TEST(Layer, PresentedFrameShowsWhereTheLayerIsDrawn)
{
    // The console slides: its presented position is ahead of its model position.
    auto console = Layer::create();
    console->setFrame({ 400, 142, 36, 120 });
    console->setPresentedValue(kit::LayerKey::position, Point { 448, 202 });
    // This frame puts the model position at (418, 202), and the presented one lies 30 further
    // right. frame() must go on answering from the model.
    EXPECT_EQ(console->frame(), (Rect { 400, 142, 36, 120 }));
    // Half the width is 18, so the left edge is 448 - 18 = 430. The y position is the same in
    // both, and so is the lower edge.
    EXPECT_EQ(console->presentedFrame(), (Rect { 430, 142, 36, 120 }));
    console->setPresentedValue(kit::LayerKey::transform, Transform3D::makeScale(2, 2, 1));
    // Scaling by 2 about the centre gives 72 × 240, with its origin at 448 - 36 = 412 and 202 -
    // 120 = 82.
    EXPECT_EQ(console->presentedFrame(), (Rect { 412, 82, 72, 240 }));
}

TEST(Layer, ValuesByNameReachEveryKind)
{
    auto shape = kit::ShapeLayer::create();
    EXPECT_TRUE(shape->setValue("position", Point { 1, 2 }));
    EXPECT_TRUE(shape->setValue("fillColor", kit::Color::white()));
    EXPECT_TRUE(shape->setValue("cornerRadius", 4.0));
    EXPECT_TRUE(shape->setValue("transform", Transform3D::makeScale(2, 2, 1)));
    EXPECT_FALSE(shape->setValue("position", 1.0));
    EXPECT_FALSE(shape->setValue("noSuchKey", 1.0));
    // The later attempt with a plain number returned false and must not have disturbed the point
    // set before it.
    EXPECT_EQ(shape->position(), (Point { 1, 2 }));
    EXPECT_EQ(shape->fillColor(), kit::Color::white());
    EXPECT_EQ(shape->cornerRadius(), 4);
    EXPECT_EQ(shape->value("lineWidth"), kit::AnimatableValue(1.0));
    // A known key without a value and an unknown key both read as empty, so a caller cannot tell
    // them apart from this result.
    EXPECT_FALSE(shape->value("strokeColor"));
    EXPECT_FALSE(shape->value("noSuchKey"));

    auto gradient = kit::GradientLayer::create();
    EXPECT_TRUE(gradient->setValue("startPoint", Point { 0.5, 1 }));
    EXPECT_EQ(gradient->startPoint(), (Point { 0.5, 1 }));
    auto text = kit::TextLayer::create();
    EXPECT_TRUE(text->setValue("foregroundColor", kit::Color::black()));
    EXPECT_EQ(text->foregroundColor(), kit::Color::black());
    // A key of the base layer must work on a subclass too, next to the keys the subclass adds.
    EXPECT_TRUE(text->setValue("backgroundColor", kit::Color::white()));
    EXPECT_EQ(text->backgroundColor(), kit::Color::white());
}

TEST(Layer, ActionsDisabledByName)
{
    auto pill = Layer::create();
    // position is listed twice on purpose: a single enableAction below must undo both, so
    // disabling is a matter of membership and not a count.
    for (const char* key : { "position", "bounds", "hidden", "position" })
        pill->disableAction(key);
    EXPECT_TRUE(pill->isActionDisabled("position"));
    EXPECT_TRUE(pill->isActionDisabled("hidden"));
    EXPECT_FALSE(pill->isActionDisabled("opacity"));
    pill->enableAction("position");
    EXPECT_FALSE(pill->isActionDisabled("position"));
}

TEST(Layer, AMaskBelongsToOneLayerAndIsNoSublayer)
{
    auto first = Layer::create();
    auto second = Layer::create();
    auto mask = Layer::create();
    first->addSublayer(mask);
    first->setMask(mask);
    EXPECT_TRUE(first->sublayers().empty());
    // Becoming a mask takes the layer out of the sublayer list and clears its superlayer, although
    // it is still tied to its owner.
    EXPECT_EQ(mask->superlayer(), nullptr);
    second->setMask(mask);
    // A mask has one owner at a time, so giving it to the second layer must take it from the
    // first.
    EXPECT_EQ(first->mask(), nullptr);
    EXPECT_EQ(second->mask(), mask);
}

#ifndef NDEBUG
TEST(LayerTreeDeathTest, TreesChangeOnlyOnTheMainThread)
{
    // This style starts the test program anew for each death test instead of carrying on from a
    // fork, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::VirtualTime time;
    auto root = Layer::create();
    auto child = Layer::create();
    auto view = kit::View::create();
    // Runs the call on a new thread and waits for it, so the call has finished or ended the
    // process before the statement returns.
    auto fromWorker = [](auto call) { std::thread(call).join(); };
    EXPECT_DEATH(fromWorker([&] { root->addSublayer(child); }), "main-thread-only");
    EXPECT_DEATH(fromWorker([&] { view->addSubview(kit::View::create()); }), "main-thread-only");
    root->addSublayer(child);
    EXPECT_DEATH(fromWorker([&] { child->removeFromSuperlayer(); }), "main-thread-only");
    // The removal was tried in the child process of the death test, so the tree here must still be
    // whole.
    EXPECT_EQ(child->superlayer(), root.get());
}
#endif

} // namespace layer_test
