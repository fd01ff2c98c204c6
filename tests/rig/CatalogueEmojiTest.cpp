// Every emoji the program's catalogues hold, drawn as the shelf draws text: each must come out as a
// colour picture in its emoji form, not as a glyph of the text font painted in the text's colour.

#include "kit/Image.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "model/AppCategory.h"
#include "model/NowCatalog.h"
#include "model/PingGesture.h"
#include "model/ReactionCatalog.h"
#include "model/TogetherActivity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

// Every emoji of the catalogues, each once.
std::set<std::string> catalogueEmoji()
{
    std::set<std::string> all;
    for (auto kind : vidar::NowElementKind::allCases()) {
        for (const auto& preset : vidar::NowCatalog::presets(kind))
            all.insert(preset.emoji);
    }
    for (const auto& reaction : vidar::ReactionCatalog::base())
        all.insert(reaction.emoji);
    std::vector<std::optional<vidar::AppCategory>> nows { std::nullopt };
    for (auto category : vidar::AppCategory::allCases())
        nows.push_back(category);
    for (const auto& now : nows) {
        for (bool night : { false, true }) {
            for (const auto& reaction : vidar::ReactionCatalog::contextual(now, night))
                all.insert(reaction.emoji);
        }
    }
    for (auto gesture : vidar::PingGesture::allCases())
        all.insert(std::string(gesture.emoji()));
    for (auto activity : vidar::TogetherActivity::allCases())
        all.insert(std::string(activity.emoji()));
    all.erase("");
    return all;
}

// The text drawn in one colour on nothing, as a caption draws it.
kit::Image draw(const std::string& text, const kit::Color& color)
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto layer = kit::TextLayer::create();
    layer->setString(text);
    layer->setFont(kit::Font::system(24));
    layer->setForegroundColor(color);
    layer->setAnchorPoint({ 0, 0 });
    layer->setFrame({ 0, 0, 60, 40 });
    auto image = kit::renderToImage(*layer, { 60, 40 }, 2);
    EXPECT_TRUE(image.has_value());
    return image ? std::move(*image) : kit::Image();
}

int inkedPixels(const kit::Image& image)
{
    int inked = 0;
    for (int i = 0; i < image.width() * image.height(); ++i)
        inked += (image.pixels()[i] >> 24) > 0x40 ? 1 : 0;
    return inked;
}

TEST(CatalogueEmoji, EveryOneIsDrawnInColourWhateverTheTextsColour)
{
    const auto all = catalogueEmoji();
    ASSERT_GT(all.size(), 30u);
    for (const auto& emoji : all) {
        SCOPED_TRACE(emoji);
        // A glyph of the text font takes the text's colour; a colour emoji is the same picture in any.
        const kit::Image red = draw(emoji, kit::Color::fromRGB255(255, 0, 0));
        const kit::Image blue = draw(emoji, kit::Color::fromRGB255(0, 0, 255));
        EXPECT_GT(inkedPixels(red), 40);
        EXPECT_TRUE(std::equal(red.pixels(), red.pixels() + red.width() * red.height(), blue.pixels()))
            << "drawn in the text's colour";
    }

    // A sheet of them all in white caption text, as the shelf writes "🍽 Eating", to look at.
    std::string line;
    for (const auto& emoji : all)
        line += emoji + "Aa ";
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto root = kit::Layer::create();
    root->setAnchorPoint({ 0, 0 });
    root->setFrame({ 0, 0, 900, 260 });
    root->setBackgroundColor(kit::Color::fromRGB255(30, 30, 36));
    auto text = kit::TextLayer::create();
    text->setString(line);
    text->setFont(kit::Font::system(15));
    text->setForegroundColor(kit::Color::white(0.9));
    text->setWrapped(true);
    text->setAnchorPoint({ 0, 0 });
    text->setFrame({ 10, 10, 880, 240 });
    root->addSublayer(text);
    EXPECT_TRUE(
        kit::renderToPNG(*root, { 900, 260 }, 2, std::string(VIDAR_TEST_OUTPUT) + "/catalogue-emoji.png"));
}

} // namespace
