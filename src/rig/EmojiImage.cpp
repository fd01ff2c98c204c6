/*
 * Lays one text layer out in a throwaway root layer and renders that tree into an image off
 * screen.
 */
#include "rig/EmojiImage.h"

#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"

#include <string>

namespace vidar {

kit::Image emojiImage(std::string_view emoji, kit::Size box, double fontSize, double scale)
{
    // Keeps the property changes below from starting implicit animations.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto root = kit::Layer::create();
    root->setAnchorPoint({ 0, 0 });
    root->setBounds({ { 0, 0 }, box });
    auto text = kit::TextLayer::create();
    text->setString(std::string(emoji));
    text->setFont(kit::Font::system(fontSize));
    text->setForegroundColor(kit::Color::black());
    // Measured after the string and font are set; a text wider than the box gets a negative origin
    // and sticks out equally on both sides.
    const kit::Size size = text->preferredSize();
    text->setAnchorPoint({ 0, 0 });
    text->setFrame({ (box.width - size.width) / 2, (box.height - size.height) / 2, size.width, size.height });
    root->addSublayer(text);
    auto image = kit::renderToImage(*root, box, scale);
    return image ? std::move(*image) : kit::Image();
}

} // namespace vidar
