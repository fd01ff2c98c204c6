#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "rig/EmojiImage.h"
#include "rig/KawaiiRig.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <array>

// Emoji chips over cards and heads (one per key, popped in, faded out after their lifetime), and the
// small head portraits that rows, strips and banners show.

namespace vidar {

namespace {

constexpr double kChipSize = 34;
constexpr double kChipEmojiSize = 18;
constexpr double kChipFade = 0.4;
// The pop: a stiff, lightly damped spring from a fifth of the size.
constexpr double kPopFrom = 0.2;
constexpr double kPopDamping = 13;
constexpr double kPopStiffness = 420;

// A head is drawn in an 80 x 100 point space; its face fills the 64-point square at (8, 34), which the
// 44-point token shows whole.
constexpr kit::Size kHeadSize { 80, 100 };
constexpr kit::Rect kFaceSquare { 8, 34, 64, 64 };
constexpr double kTokenSide = 44;
constexpr double kTokenStep = 0.05;
// A token must never catch the eyes half shut: the portrait's head waits at least this long to blink.
constexpr double kTokenBlinkDelay = 10;

// The portrait of a head: one step from a calm pose, its face square scaled into the token.
std::optional<kit::Image> portrait(HeadPuppet& rig, double scale)
{
    if (auto* kawaii = dynamic_cast<KawaiiRig*>(&rig))
        kawaii->settleForPortrait(kTokenBlinkDelay);
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        rig.rootLayer()->setAnchorPoint({ 0, 0 });
        rig.rootLayer()->setFrame({ { 0, 0 }, kHeadSize });
    }
    rig.advance(kTokenStep);

    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto frame = kit::Layer::create();
    frame->setAnchorPoint({ 0, 0 });
    frame->setBounds(kFaceSquare);
    frame->addSublayer(rig.rootLayer());
    auto image = kit::renderToImage(*frame, kFaceSquare.size, scale * kTokenSide / kFaceSquare.width());
    rig.rootLayer()->removeFromSuperlayer();
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

} // namespace

kit::Image ShelfSceneView::emojiImage(std::string_view emoji, double fontSize, kit::Size box, double scale)
{
    return vidar::emojiImage(emoji, box, fontSize, scale);
}

std::shared_ptr<kit::Layer> ShelfSceneView::makeChipVisual(const std::string& emoji, bool mine) const
{
    const double scale = window() ? window()->backingScaleFactor() : 2;
    const kit::Rect box { 0, 0, kChipSize, kChipSize };
    const kit::Color fill
        = mine ? kit::Color::fromRGB255(255, 179, 122, 0.95) : kit::Color::fromRGB255(244, 244, 247, 0.97);

    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto root = kit::Layer::create();
    root->setName("chip");
    root->setBounds(box);
    root->setAnchorPoint({ 0.5, 0.5 });

    auto disc = kit::ShapeLayer::create();
    disc->setName("chip.disc");
    disc->setAnchorPoint({ 0, 0 });
    disc->setFrame(box);
    disc->setPath(kit::Path::ellipse(box));
    disc->setFillColor(fill);
    disc->setShadowColor(kit::Color::black());
    disc->setShadowOpacity(0.28);
    disc->setShadowRadius(4);
    disc->setShadowOffset({ 0, -2 });
    root->addSublayer(disc);

    // The tail hangs from the disc's lower edge and points down at the head.
    auto tail = kit::ShapeLayer::create();
    tail->setName("chip.tail");
    tail->setAnchorPoint({ 0, 0 });
    tail->setFrame(box);
    const std::array<kit::Point, 3> corners { kit::Point { 13, 4 }, kit::Point { 21, 4 },
        kit::Point { 17, -3 } };
    tail->setPath(kit::Path::polygon(corners));
    tail->setFillColor(fill);
    root->addSublayer(tail);

    // A point above the disc's centre: the glyph's visual centre sits high in its line box.
    auto glyph = kit::Layer::create();
    glyph->setName("chip.emoji");
    glyph->setBounds(box);
    glyph->setPosition({ kChipSize / 2, kChipSize / 2 + 1 });
    glyph->setContents(
        std::make_shared<const kit::Image>(emojiImage(emoji, kChipEmojiSize, box.size, scale)));
    glyph->setContentsScale(scale);
    root->addSublayer(glyph);
    return root;
}

void ShelfSceneView::presentVisual(int64_t key, const std::shared_ptr<ChipHosting>& host,
    const std::shared_ptr<kit::Layer>& visual, double ttl, std::function<void()> onExpire)
{
    if (!host || !visual)
        return;
    dismissIncoming(key);
    host->hostChip(visual, static_cast<int>(key));
    m_incoming[key] = visual;
    m_chipHost[key] = host;
    const bool onTogether = host.get() == static_cast<ChipHosting*>(together().get());
    if (onTogether)
        syncOverlayPanel();

    visual->addAnimation(kit::SpringAnimation(std::string(kit::LayerKeyPath::transformScale), kPopFrom, 1.0,
                             kPopDamping, kPopStiffness),
        "pop");

    // dismissIncoming() above has cancelled the expiry of the chip this one replaces.
    auto weak = weakSelf();
    std::weak_ptr<kit::Layer> weakChip = visual;
    m_incomingWork[key]
        = core::MainQueue::main().asyncAfter(ttl, [weak, weakChip, key, onExpire = std::move(onExpire)] {
              auto scene = weak.lock();
              auto chip = weakChip.lock();
              if (!scene || !chip)
                  return;
              auto shown = scene->m_incoming.find(key);
              if (shown == scene->m_incoming.end() || shown->second != chip)
                  return;
              scene->m_incomingWork.erase(key);
              if (onExpire)
                  onExpire();
              kit::Transaction transaction;
              // Only the chip that faded may leave: a newer one under the key stays.
              kit::Transaction::setCompletion([weak, weakChip, key] {
                  auto scene = weak.lock();
                  auto chip = weakChip.lock();
                  if (!scene || !chip)
                      return;
                  auto shown = scene->m_incoming.find(key);
                  if (shown != scene->m_incoming.end() && shown->second == chip)
                      scene->dismissIncoming(key);
              });
              kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), std::nullopt, 0.0, kChipFade);
              fade.fillMode = kit::FillMode::forwards;
              fade.removedOnCompletion = false;
              chip->addAnimation(fade, "out");
          });
}

void ShelfSceneView::dismissIncoming(int64_t key)
{
    if (auto pending = m_incomingWork.find(key); pending != m_incomingWork.end()) {
        pending->second->cancel();
        m_incomingWork.erase(pending);
    }
    bool fromTogether = false;
    if (auto hosted = m_chipHost.find(key); hosted != m_chipHost.end()) {
        if (auto host = hosted->second.lock()) {
            fromTogether = host.get() == static_cast<ChipHosting*>(together().get());
            host->removeChip(static_cast<int>(key));
        }
        m_chipHost.erase(hosted);
    }
    m_incoming.erase(key);
    if (fromTogether)
        syncOverlayPanel();
}

std::optional<kit::Image> ShelfSceneView::headToken(int64_t index)
{
    if (auto kept = keptHeadToken(index))
        return *kept;
    return std::nullopt;
}

std::shared_ptr<const kit::Image> ShelfSceneView::keptHeadToken(int64_t index)
{
    if (index < 0)
        return nullptr;
    if (auto kept = m_headRigs.token(index))
        return kept;
    auto rig = makeFriendRig(index);
    if (!rig)
        return nullptr;
    auto token = portrait(*rig, window() ? window()->backingScaleFactor() : 2);
    if (!token)
        return nullptr;
    return m_headRigs.keepToken(index, std::move(*token));
}

void ShelfSceneView::forgetHeadToken(std::optional<int64_t> index)
{
    m_headRigs.forgetToken(index);
}

std::optional<kit::Image> ShelfSceneView::candidateToken(int64_t index)
{
    if (riveMode())
        return std::nullopt;
    if (auto cached = m_candidateTokenCache.find(index); cached != m_candidateTokenCache.end())
        return cached->second;
    auto rig = KawaiiRig::create(RigPreset::variation(index), kawaiiStyle(index));
    auto token = portrait(*rig, window() ? window()->backingScaleFactor() : 2);
    if (!token)
        return std::nullopt;
    m_candidateTokenCache[index] = *token;
    return token;
}

} // namespace vidar
