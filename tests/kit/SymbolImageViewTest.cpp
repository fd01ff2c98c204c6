/*
 * Checks the built-in symbols as geometry and then as drawn pixels. Each name is looked up at
 * several sizes and two weights, and its stroked outline must fit the reported size. A view
 * showing one symbol is rendered through its layer, and the ink found in the picture gives
 * position, extent and colour.
 */
#include "kit/SymbolImageView.h"

#include "kit/Layer.h"
#include "kit/RenderSupport.h"
#include "kit/ShapeLayer.h"

#include <gtest/gtest.h>

namespace {

using kit::FontWeight;
using kit::Symbol;

TEST(Symbol, EveryNamedSymbolFitsItsBoxAndScalesWithTheWeight)
{
    for (auto name : Symbol::names()) {
        SCOPED_TRACE(std::string(name));
        for (double size : { 10.0, 12.0, 22.0, 24.0 }) {
            auto regular = Symbol::named(name, size, FontWeight::regular);
            auto semibold = Symbol::named(name, size, FontWeight::semibold);
            ASSERT_TRUE(regular);
            ASSERT_TRUE(semibold);
            EXPECT_GT(semibold->lineWidth, regular->lineWidth);
            // A stroke reaches half its width to either side of the path, so the negative inset
            // grows the bounds to what is really painted.
            const auto box = regular->path.bounds().insetBy(-regular->lineWidth / 2, -regular->lineWidth / 2);
            EXPECT_GE(box.minX(), -1e-9);
            EXPECT_GE(box.minY(), -1e-9);
            EXPECT_LE(box.maxX(), regular->size.width + 1e-9);
            EXPECT_LE(box.maxY(), regular->size.height + 1e-9);
            // It uses most of its box.
            EXPECT_GT(box.width(), 0.8 * regular->size.width);
            EXPECT_GT(box.height(), 0.8 * regular->size.height);
        }
    }
    // An unknown name and a size of 0 both yield no symbol.
    EXPECT_FALSE(Symbol::named("xmark.circle.fill", 12));
    EXPECT_FALSE(Symbol::named("magnifyingglass", 0));
}

TEST(SymbolImageView, DrawsTheSymbolCentredAtItsNaturalSize)
{
    auto view = kit::SymbolImageView::create("person.badge.plus", 22);
    ASSERT_TRUE(view->hasSymbol());
    view->setTintColor(kit::Color::fromRGB255(255, 179, 122));
    view->setFrame({ 0, 0, 40, 40 });
    const auto size = view->symbol()->size;
    auto root = test::makeRoot(40, 40);
    root->addSublayer(view->layer());
    // At scale 2 the 40-point view covers 80 pixels, which puts its centre at pixel 40.
    auto rendered = test::render(*root, { 40, 40 }, 2);
    // The last ink column and row are inclusive, hence the + 1 when centring: ink from 20 to 59 is
    // centred at 40.
    const auto ink = test::ink(rendered.image);
    ASSERT_GT(ink.count, 50);
    // The ink is centred and no larger than the symbol.
    EXPECT_NEAR((ink.x0 + ink.x1 + 1) / 2.0, 40.0, 2.0);
    EXPECT_NEAR((ink.y0 + ink.y1 + 1) / 2.0, 40.0, 2.0);
    // Two pixels of slack allow for softened edges.
    EXPECT_LE(ink.width(), size.width * 2 + 2);
    EXPECT_LE(ink.height(), size.height * 2 + 2);
    const auto color = rendered.image.colorAt((ink.x0 + ink.x1) / 2, ink.y1 - 1);
    EXPECT_NEAR(color.red, 1.0, 0.05);

    // An unknown name clears the symbol shown before, so nothing is drawn.
    view->setSymbol("not.a.symbol", 22);
    EXPECT_FALSE(view->hasSymbol());
    auto empty = test::render(*root, { 40, 40 }, 2);
    EXPECT_EQ(test::ink(empty.image).count, 0);

    view->setSymbol("magnifyingglass", 12, FontWeight::semibold);
    view->sizeToFit();
    EXPECT_EQ(view->frame().size, (kit::Size { 12, 12 }));
}

} // namespace
