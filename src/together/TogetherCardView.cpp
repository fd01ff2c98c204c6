/*
 * Lays out the members of a shared session as a row of heads on one card and keeps the card's
 * width, seat counter, chips and chat in step with them. The heads are made in create and stored
 * by member index. Showing, joining and leaving update the member list first, then swap in waiting
 * heads, and finish in placeRigs, which positions heads, counter and overlays. These hang in one
 * container layer, so the hover scale and slide that advance writes move them together. An epoch
 * number stops the delayed clean-up of hide from touching a session shown in the meantime.
 */
#include "together/TogetherCardView.h"

#include "cards/CardChrome.h"
#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"
#include "rig/KawaiiRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vidar {

namespace {

constexpr double kCornerRadius = 24;
// Indexed by member count, like kScales: three members give a width of 186 and a head scale of
// 0.8. Both tables need kMaxMembers + 1 entries, because the count 0 has one too.
constexpr std::array<double, 6> kWidths { 150, 150, 150, 186, 214, 238 };
constexpr std::array<double, 6> kScales { 0.86, 0.86, 0.86, 0.8, 0.74, 0.68 };
constexpr size_t kMaxMembers = 5;
// A head's drawing box and the margin it keeps from the card's top and bottom edges.
constexpr double kHeadWidth = 80;
// Leaves a head box of 112 - 2 * 6 = 100 points in height.
constexpr double kHeadInset = 6;
// At full hover the card grows by this many points, whatever its width.
constexpr double kLift = 61.088;
constexpr double kEyesOpen = 1.8;
// The gap between the card's top edge and the chips or the chat above it, and between chat and chips.
constexpr double kOverlayGap = 8;
// Added on top of kOverlayGap when a chat is shown: a chat 40 points high ends at 112 + 8 + 40 =
// 160, so the chips start at 166.
constexpr double kChipAboveChat = 6;
constexpr double kTapSlop = 2;

// Stacking inside the container: the pulse flash covers the counter but stays under the chat, and
// chips lie over the chat. kLiftedZ is different, as it goes to the card's own layer and ranks the
// card among its siblings.
constexpr double kOccupancyZ = 55;
constexpr double kPulseZ = 60;
constexpr double kChatZ = 68;
constexpr double kChipZ = 70;
constexpr double kLiftedZ = 100;

// show accepts a list of any length, so the clamp keeps a larger room inside the tables: seven
// members read entry 5.
size_t tableIndex(size_t members)
{
    return std::min(members, kMaxMembers);
}

// A layer change that shows at once instead of animating implicitly.
struct Immediate {
    // The transaction member is constructed before this body runs, so the flag is set with that
    // transaction already open. The effect lasts for the scope of the object, which is why some
    // callers put it in a block of its own.
    Immediate() { kit::Transaction::setDisableActions(true); }
    kit::Transaction transaction;
};

} // namespace

double TogetherCardView::fullWidth(size_t members)
{
    return kWidths[tableIndex(members)];
}

double TogetherCardView::headScale(size_t members)
{
    return kScales[tableIndex(members)];
}

// One head stands in the middle and two stand at 30% and 70%, so a pair on a 150 point card is
// centred at 45 and 105. More heads are spread evenly between two insets: three on 186 points at
// scale 0.8 have an inset of 0.8 * 40 + 6 = 38 and stand at 38, 93 and 148. The early returns also
// keep count - 1 from being zero in the division.
double TogetherCardView::headCenterX(size_t position, size_t count, double width, double scale)
{
    if (count <= 1)
        return width * 0.5;
    if (count == 2)
        return position == 0 ? width * 0.3 : width * 0.7;
    // Half the scaled head plus 6 points, so the outer head boxes stop 6 points short of the
    // card's sides.
    const double inset = scale * kHeadWidth * 0.5 + 6;
    return inset + (width - 2 * inset) * static_cast<double>(position) / static_cast<double>(count - 1);
}

// The loop includes cardCount itself, which is the owner's index. Heads are attached hidden and
// stay so until placeRigs finds their index among the members. Holding the card in a shared_ptr
// from the start is also what lets hide take a weak pointer to it.
std::shared_ptr<TogetherCardView> TogetherCardView::create(int64_t cardCount, const RigFactory& makeRig)
{
    auto card = std::shared_ptr<TogetherCardView>(new TogetherCardView(cardCount));
    Immediate immediate;
    for (int64_t index = 0; index <= std::max<int64_t>(cardCount, 0); ++index) {
        auto rig = makeRig ? makeRig(index) : nullptr;
        if (rig) {
            rig->rootLayer()->setHidden(true);
            card->m_containerLayer->addSublayer(rig->rootLayer());
        }
        // An absent head is stored as well, so that the position in the vector stays equal to the
        // member index.
        card->m_rigs.push_back(std::move(rig));
    }
    return card;
}

TogetherCardView::TogetherCardView(int64_t)
    : kit::View({ 0, 0, kWidths[0], height })
    , m_containerLayer(kit::Layer::create())
{
    Immediate immediate;
    m_containerLayer->setName("together.container");
    layer()->addSublayer(m_containerLayer);
    buildChrome();
    setHidden(true);
}

// Guards the lookups in m_rigs: a member index may be out of range or belong to a slot without a
// head, and such a member still counts for width and spacing.
bool TogetherCardView::hasHead(int64_t index) const
{
    return index >= 0 && index < static_cast<int64_t>(m_rigs.size()) && m_rigs[static_cast<size_t>(index)];
}

double TogetherCardView::targetWidth() const
{
    return m_isCompact ? compactWidth : fullWidth(m_members.size());
}

// The chrome is cut to the bounds, so a new width means building it again. The heads are not moved
// here; callers follow up with placeRigs.
void TogetherCardView::resizeTo(double width)
{
    setFrameSize({ width, height });
    buildChrome();
}

void TogetherCardView::buildChrome()
{
    Immediate immediate;
    for (const auto& layer : m_chromeLayers)
        layer->removeFromSuperlayer();
    m_chromeLayers.clear();

    const kit::Rect b = bounds();
    // Anchored at the middle of the bottom edge, so the hover scale grows the card upwards and
    // equally to both sides while its base stays put. Bounds and position are set instead of the
    // frame, because the container may carry a hover transform at this moment.
    m_containerLayer->setAnchorPoint({ 0.5, 0 });
    m_containerLayer->setBounds(b);
    m_containerLayer->setPosition({ b.midX(), 0 });

    auto surface = makeCardSurface(b, kCornerRadius);
    auto glow = kit::GradientLayer::create();
    glow->setType(kit::GradientType::radial);
    glow->setAnchorPoint({ 0, 0 });
    glow->setFrame({ b.midX() - 30, 10, 60, 60 });
    const kit::Color hearth = Tokens::Together::hearth();
    glow->setColors({ hearth.withAlpha(0.16), hearth.withAlpha(0) });
    glow->setStartPoint({ 0.5, 0.5 });
    glow->setEndPoint({ 1, 1 });
    surface->addSublayer(glow);

    m_chromeLayers = { makeSoftShadow(b, kCornerRadius), makeContactShadow(b, kCornerRadius), surface,
        makeCardHairline(b, kCornerRadius) };
    // Inserted at the bottom positions 0 to 3, since the heads are already in the container when
    // the chrome is rebuilt and must stay in front of it.
    for (size_t i = 0; i < m_chromeLayers.size(); ++i)
        m_containerLayer->insertSublayer(m_chromeLayers[i], i);
}

void TogetherCardView::dress(int64_t index, const Configure& configure)
{
    if (!hasHead(index))
        return;
    auto& rig = *m_rigs[static_cast<size_t>(index)];
    if (configure)
        configure(rig, index);
    rig.openEyes(kEyesOpen);
}

void TogetherCardView::show(std::vector<int64_t> members, bool compact, std::optional<Occupancy> occupancy,
    const Configure& configure)
{
    // Disowns the completion of an earlier hide. This happens before the fade is removed below, so
    // a completion set off by that removal already sees a different epoch and leaves the card
    // visible.
    ++m_epoch;
    m_members = std::move(members);
    m_occupancy = occupancy;
    setHidden(false);

    const double width = compact ? compactWidth : fullWidth(m_members.size());
    if (compact != m_isCompact || std::abs(frame().width() - width) > 0.5) {
        m_isCompact = compact;
        resizeTo(width);
    }

    // A hide still fading out is called off.
    layer()->removeAnimation("fade");
    {
        Immediate immediate;
        layer()->setOpacity(1);
    }

    // Needs the new member list, because keepsHead reads it, and must come before dressing so that
    // configure reaches the replacement head and not the one being thrown away.
    applyPendingRefreshes();
    for (int64_t index : m_members)
        dress(index, configure);
    placeRigs();

    // Starts 22 points lower and at 94% size. It runs on the container, so heads, chrome and
    // overlays rise as one.
    kit::BasicAnimation rise(std::string(kit::LayerKey::transform),
        kit::Transform3D::makeTranslation(0, -22).scaled(0.94, 0.94), kit::Transform3D(), 0.34);
    rise.timingFunction = kit::TimingFunction::easeOut();
    m_containerLayer->addAnimation(rise, "rise");
}

void TogetherCardView::join(int64_t index, std::optional<Occupancy> occupancy, const Configure& configure)
{
    // A session is started by show alone, so joining an empty card does nothing. A member already
    // present, or a sixth one, is refused before any state changes.
    if (m_members.empty() || std::ranges::find(m_members, index) != m_members.end()
        || m_members.size() >= kMaxMembers)
        return;
    m_members.push_back(index);
    if (occupancy)
        m_occupancy = occupancy;
    // A third member ends the pair, so looks held back for the first two are swapped in here,
    // before resize places the heads.
    applyPendingRefreshes();
    dress(index, configure);
    resize();
    // Added after resize, which has just unhidden and placed the head; the fade then covers its
    // first appearance.
    if (hasHead(index)) {
        kit::BasicAnimation appear(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.35);
        appear.timingFunction = kit::TimingFunction::easeOut();
        m_rigs[static_cast<size_t>(index)]->rootLayer()->addAnimation(appear, "join");
    }
    pulse();
}

void TogetherCardView::leave(int64_t index, std::optional<Occupancy> occupancy)
{
    const auto found = std::ranges::find(m_members, index);
    if (found == m_members.end())
        return;
    m_members.erase(found);
    if (occupancy)
        m_occupancy = occupancy;
    if (hasHead(index)) {
        Immediate immediate;
        m_rigs[static_cast<size_t>(index)]->rootLayer()->setHidden(true);
    }
    // When one of a pair leaves, keepsHead turns false for both, so a look waiting for either is
    // applied now and resize places the one who stays.
    applyPendingRefreshes();
    resize();
    pulse();
}

// The member list empties at once, which stops advance, taps and reactions, while the heads remain
// drawn until the fade ends. A second call finds no members and returns, so it cannot restart the
// fade.
void TogetherCardView::hide()
{
    if (m_members.empty())
        return;
    m_members.clear();
    m_occupancy.reset();
    if (m_occupancyLayer) {
        m_occupancyLayer->removeFromSuperlayer();
        m_occupancyLayer.reset();
    }
    const int64_t epoch = ++m_epoch;
    for (const auto& [key, wrapper] : m_chipWrappers)
        wrapper->removeFromSuperlayer();
    m_chipWrappers.clear();
    if (m_chatWrapper) {
        m_chatWrapper->removeFromSuperlayer();
        m_chatWrapper.reset();
    }
    // The completion takes over the placed heads, since it must hide them later and the card no
    // longer lists them. The clear gives the moved-from vector a definite empty state.
    auto leaving = std::move(m_activeRigs);
    m_activeRigs.clear();

    std::weak_ptr<kit::View> weak = weak_from_this();
    kit::Transaction transaction;
    // Set before the animation is added, so that the completion waits for it. The weak pointer
    // lets the card be destroyed during the fade, and the epoch check drops the clean-up if show
    // ran in the meantime.
    kit::Transaction::setCompletion([weak, epoch, leaving = std::move(leaving)] {
        auto card = std::static_pointer_cast<TogetherCardView>(weak.lock());
        if (!card || card->m_epoch != epoch)
            return;
        Immediate immediate;
        for (const auto& rig : leaving)
            rig->rootLayer()->setHidden(true);
        card->setHidden(true);
        card->layer()->removeAnimation("fade");
        card->layer()->setOpacity(1);
        // Nobody sits on the card any more: looks that waited for the pair to end take over now.
        card->applyPendingRefreshes();
    });
    // The layer's own opacity stays 1, so the finished animation has to hold the card at 0 until
    // the completion hides it; otherwise the card would flash back for a moment.
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 1.0, 0.0, 0.2);
    fade.fillMode = kit::FillMode::forwards;
    fade.removedOnCompletion = false;
    layer()->addAnimation(fade, "fade");
}

void TogetherCardView::setForm(bool compact)
{
    if (m_members.empty() || compact == m_isCompact)
        return;
    m_isCompact = compact;
    resizeTo(targetWidth());
    // Head scale and centres depend on the form and the width, and the counter is dropped in the
    // compact form, so the whole placement runs again.
    placeRigs();
}

void TogetherCardView::resize()
{
    const double width = targetWidth();
    // One and two members share the width 150, so going from one to two keeps the chrome. The
    // heads are placed anyway, as their centres still change.
    if (std::abs(frame().width() - width) > 0.5)
        resizeTo(width);
    placeRigs();
}

// Brings the layers in line with m_members: rebuilds m_activeRigs, the list that advance ticks,
// shows and positions the members' heads, hides the others, and then redoes counter and overlays,
// which depend on the same width and count. The frame must have its final width before this runs.
void TogetherCardView::placeRigs()
{
    Immediate immediate;
    m_activeRigs.clear();
    const double w = frame().width();
    const double h = frame().height();
    const size_t n = m_members.size();
    const double s = m_isCompact ? compactHeadScale : headScale(n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t m = m_members[i];
        if (!hasHead(m))
            continue;
        const auto& rig = m_rigs[static_cast<size_t>(m)];
        const auto& root = rig->rootLayer();
        root->setHidden(false);
        // A layer's frame is derived through its transform, so the transform from the last
        // placement is reset before the frame is set; otherwise the box would come out with a
        // wrong size.
        root->setTransform(kit::Transform3D());
        root->setFrame({ 0, kHeadInset, kHeadWidth, h - 2 * kHeadInset });
        // The right half of a room looks back towards the middle.
        const bool mirrored = n > 1 && static_cast<double>(i) > (static_cast<double>(n) - 1) / 2;
        // With three heads the middle is 1, so only the head at position 2 is mirrored; with four
        // it is 1.5, so positions 2 and 3 are. The negative x scale below does the flipping.
        rig->setSceneMirrored(mirrored);
        const double x = headCenterX(i, n, w, s);
        // The box starts at x = 0 with its centre at 40, so the shift is the wanted centre minus
        // 40: a pair on 150 points is shifted by 5 and 65.
        root->setTransform(
            kit::Transform3D::makeTranslation(x - kHeadWidth / 2, 0).scaled(mirrored ? -s : s, s));
        m_activeRigs.push_back(rig);
    }
    for (size_t index = 0; index < m_rigs.size(); ++index) {
        if (m_rigs[index] && std::ranges::find(m_members, static_cast<int64_t>(index)) == m_members.end())
            m_rigs[index]->rootLayer()->setHidden(true);
    }
    placeOccupancy();
    layoutOverlays();
}

void TogetherCardView::placeOccupancy()
{
    Immediate immediate;
    if (m_occupancyLayer) {
        m_occupancyLayer->removeFromSuperlayer();
        m_occupancyLayer.reset();
    }
    // The occupancy value itself is kept while compact, so the counter comes back when the card
    // returns to the full form.
    if (!m_occupancy || m_isCompact)
        return;
    const kit::Rect b = bounds();
    auto counter = kit::TextLayer::create();
    counter->setName("together.occupancy");
    counter->setString(std::to_string(m_occupancy->count) + "/" + std::to_string(m_occupancy->cap));
    counter->setFont(kit::Font::system(9, kit::FontWeight::semibold));
    counter->setForegroundColor(kit::Color::white(0.55));
    counter->setAlignment(kit::TextAlignment::right);
    counter->setContentsScale(layer()->contentsScale());
    counter->setAnchorPoint({ 0, 0 });
    // On a card 150 points wide the text box spans 114 to 140 across and 90 to 102 up, which puts
    // it in the top right corner, 10 points from both edges.
    counter->setFrame({ b.width() - 36, b.height() - 22, 26, 12 });
    counter->setZPosition(kOccupancyZ);
    m_containerLayer->addSublayer(counter);
    m_occupancyLayer = std::move(counter);
}

// Without a chat, a chip 20 points high over the first of a pair on 150 points is centred at x =
// 45 and y = 112 + 8 + 10 = 130. An index that is not a member takes the first position. The
// spacing uses the full form's head scale in both forms.
kit::Point TogetherCardView::chipCenter(int64_t index, double chipHeight) const
{
    const auto found = std::ranges::find(m_members, index);
    const size_t position = found == m_members.end() ? 0 : static_cast<size_t>(found - m_members.begin());
    const size_t n = m_members.size();
    const double w = frame().width();
    const double h = frame().height();
    double base = h + kOverlayGap;
    if (m_chatWrapper)
        base = h + std::max(kOverlayGap, m_chatWrapper->bounds().height() + kOverlayGap + kChipAboveChat);
    return { headCenterX(position, n, w, headScale(n)), base + chipHeight * 0.5 };
}

void TogetherCardView::layoutOverlays()
{
    Immediate immediate;
    const double w = frame().width();
    const double h = frame().height();
    if (m_chatWrapper)
        m_chatWrapper->setPosition({ w * 0.5, h + kOverlayGap + m_chatWrapper->bounds().height() * 0.5 });
    for (const auto& [key, wrapper] : m_chipWrappers)
        wrapper->setPosition(chipCenter(key, wrapper->bounds().height()));
}

// Each call adds a flash layer of its own, so quick joins and leaves may overlap. The fade holds
// at 0 until the completion removes the layer, and the weak pointer covers a flash that is already
// gone.
void TogetherCardView::pulse()
{
    auto flash = kit::Layer::create();
    {
        Immediate immediate;
        flash->setName("together.pulse");
        flash->setAnchorPoint({ 0, 0 });
        flash->setFrame(bounds());
        flash->setCornerRadius(kCornerRadius);
        flash->setCornerCurve(kit::CornerCurve::continuous);
        flash->setBackgroundColor(Tokens::Together::hearth().withAlpha(0.2));
        flash->setZPosition(kPulseZ);
        m_containerLayer->addSublayer(flash);
    }
    std::weak_ptr<kit::Layer> weakFlash = flash;
    kit::Transaction transaction;
    kit::Transaction::setCompletion([weakFlash] {
        if (auto layer = weakFlash.lock())
            layer->removeFromSuperlayer();
    });
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 1.0, 0.0, 0.55);
    fade.fillMode = kit::FillMode::forwards;
    fade.removedOnCompletion = false;
    flash->addAnimation(fade, "pulse");
}

void TogetherCardView::react(int64_t index)
{
    if (std::ranges::find(m_members, index) != m_members.end() && hasHead(index))
        m_rigs[static_cast<size_t>(index)]->react();
}

void TogetherCardView::play(PingGesture gesture, int64_t index)
{
    if (std::ranges::find(m_members, index) != m_members.end() && hasHead(index))
        m_rigs[static_cast<size_t>(index)]->play(gesture);
}

// The key is the member index that chipCenter looks up. A chip already under the key is taken off
// first, so passing no chip simply clears it.
void TogetherCardView::hostChip(std::shared_ptr<kit::Layer> chip, int key)
{
    removeChip(key);
    if (!chip)
        return;
    Immediate immediate;
    auto wrapper = kit::Layer::create();
    wrapper->setName("together.chip");
    const kit::Rect chipBounds = chip->bounds();
    wrapper->setBounds({ 0, 0, chipBounds.width(), chipBounds.height() });
    wrapper->setPosition(chipCenter(key, chipBounds.height()));
    wrapper->setZPosition(kChipZ);
    // Comes to anchor times size, so the chip fills the wrapper whatever its anchor point: at a
    // width of 40, an anchor x of 0 gives 20 - 20 = 0 and one of 0.5 gives 20.
    chip->setPosition({ chipBounds.width() * 0.5 + (chip->anchorPoint().x - 0.5) * chipBounds.width(),
        chipBounds.height() * 0.5 + (chip->anchorPoint().y - 0.5) * chipBounds.height() });
    wrapper->addSublayer(std::move(chip));
    // Starts from the counter scale that advance last worked out; the next advance with members
    // writes it afresh.
    wrapper->setTransform(m_overlayCounterScale);
    m_containerLayer->addSublayer(wrapper);
    m_chipWrappers[key] = std::move(wrapper);
}

void TogetherCardView::removeChip(int key)
{
    const auto found = m_chipWrappers.find(key);
    if (found == m_chipWrappers.end())
        return;
    found->second->removeFromSuperlayer();
    m_chipWrappers.erase(found);
}

void TogetherCardView::hostChatColumn(std::shared_ptr<kit::Layer> column)
{
    if (m_chatWrapper) {
        m_chatWrapper->removeFromSuperlayer();
        m_chatWrapper.reset();
    }
    if (column && !m_members.empty()) {
        Immediate immediate;
        auto wrapper = kit::Layer::create();
        wrapper->setName("together.chat");
        const kit::Rect columnBounds = column->bounds();
        wrapper->setBounds({ 0, 0, columnBounds.width(), columnBounds.height() });
        wrapper->setZPosition(kChatZ);
        column->setPosition(
            { columnBounds.width() * 0.5 + (column->anchorPoint().x - 0.5) * columnBounds.width(),
                columnBounds.height() * 0.5 + (column->anchorPoint().y - 0.5) * columnBounds.height() });
        wrapper->addSublayer(std::move(column));
        wrapper->setTransform(m_overlayCounterScale);
        m_containerLayer->addSublayer(wrapper);
        m_chatWrapper = std::move(wrapper);
    }
    // Runs when the chat was cleared too, because chips standing above it have to drop back to the
    // card's top edge.
    layoutOverlays();
}

std::optional<kit::Rect> TogetherCardView::overlayRectInView() const
{
    std::optional<kit::Rect> united;
    auto add = [&](const kit::Layer& wrapper) {
        // From the container's space (which the hover scales) into the card's own.
        const kit::Rect inContainer = wrapper.frame();
        // Two opposite corners are converted and sorted, so the size comes out positive even if an
        // axis is flipped. A wrapper whose corners cannot be converted is left out of the union.
        const auto a = m_containerLayer->convertPoint(inContainer.origin, layer().get());
        const auto b
            = m_containerLayer->convertPoint({ inContainer.maxX(), inContainer.maxY() }, layer().get());
        if (!a || !b)
            return;
        const kit::Rect rect { std::min(a->x, b->x), std::min(a->y, b->y), std::abs(b->x - a->x),
            std::abs(b->y - a->y) };
        // The first rectangle is taken as it is; uniting it with an empty one could pull the
        // origin into the result.
        united = united ? united->united(rect) : rect;
    };
    for (const auto& [key, wrapper] : m_chipWrappers)
        add(*wrapper);
    if (m_chatWrapper)
        add(*m_chatWrapper);
    return united;
}

std::optional<int64_t> TogetherCardView::participant(double localX) const
{
    const size_t n = m_members.size();
    if (n == 0)
        return std::nullopt;
    if (n == 1)
        return m_members.front();
    // The full form's spacing, also while the card is compact.
    const double w = frame().width();
    const double s = headScale(n);
    size_t nearest = 0;
    double best = std::abs(localX - headCenterX(0, n, w, s));
    for (size_t i = 1; i < n; ++i) {
        const double distance = std::abs(localX - headCenterX(i, n, w, s));
        // The strict comparison gives a tie to the head further left: on a pair's 150 point card,
        // x = 75 picks the first member. Members without a head take part, so a click on their gap
        // reports them.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return m_members[nearest];
}

void TogetherCardView::mouseUp(const kit::MouseEvent& event)
{
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    // A release up to 2 points outside the card still counts as a tap.
    if (!bounds().insetBy(-kTapSlop, -kTapSlop).contains(point))
        return;
    const auto member = participant(point.x);
    if (member && onTap)
        onTap(*member);
}

bool TogetherCardView::keepsHead(int64_t index) const
{
    return m_members.size() == 2 && std::ranges::find(m_members, index) != m_members.end();
}

// Expects an index that has a head, which refreshRig checks before calling or queueing. If nothing
// is built, the old head stays in use.
void TogetherCardView::replaceRig(int64_t index, const std::function<std::shared_ptr<HeadPuppet>()>& makeRig)
{
    auto rig = makeRig ? makeRig() : nullptr;
    if (!rig)
        return;
    Immediate immediate;
    auto& entry = m_rigs[static_cast<size_t>(index)];
    entry->rootLayer()->removeFromSuperlayer();
    // Has to run while entry still holds the old head, which is what it searches for. It makes
    // advance tick the replacement instead of the detached head.
    std::ranges::replace(m_activeRigs, entry, rig);
    entry = std::move(rig);
    entry->rootLayer()->setHidden(true);
    m_containerLayer->addSublayer(entry->rootLayer());
}

void TogetherCardView::refreshRig(int64_t index, const std::optional<OwnerAppearance>& appearance,
    const std::function<std::shared_ptr<HeadPuppet>()>& makeRig)
{
    if (index < 0 || index >= static_cast<int64_t>(m_rigs.size()))
        return;
    // A newer look overrides a waiting one. Without the erase, emplace below would keep the older
    // maker, and a restyle in place could later be undone by it.
    m_pendingRefresh.erase(index);
    // A card made without heads (vector-animation heads) keeps showing only its chrome.
    if (!hasHead(index))
        return;
    auto* kawaii = dynamic_cast<KawaiiRig*>(m_rigs[static_cast<size_t>(index)].get());
    // Changing the preset in place keeps the rig object and its position, so it is allowed even
    // for a shown pair.
    if (appearance && kawaii && kawaii->style() == appearance->style()) {
        kawaii->apply(appearance->preset(), Animate::yes);
        return;
    }
    if (keepsHead(index)) {
        m_pendingRefresh.emplace(index, makeRig);
        return;
    }
    replaceRig(index, makeRig);
}

std::vector<int64_t> TogetherCardView::pendingRefreshes() const
{
    std::vector<int64_t> indices;
    for (const auto& [index, make] : m_pendingRefresh)
        indices.push_back(index);
    return indices;
}

void TogetherCardView::applyPendingRefreshes()
{
    for (auto it = m_pendingRefresh.begin(); it != m_pendingRefresh.end();) {
        if (keepsHead(it->first)) {
            ++it;
            continue;
        }
        // The maker and the index are taken out before the erase, which destroys the map entry
        // they live in.
        auto make = std::move(it->second);
        const int64_t index = it->first;
        it = m_pendingRefresh.erase(it);
        replaceRig(index, make);
    }
}

void TogetherCardView::advance(double dt)
{
    if (m_members.empty())
        return;
    for (const auto& rig : m_activeRigs)
        rig->advance(dt);
    // Covers a share of the remaining distance per tick: 16% for a step of 0.016 s. The cap at 1
    // makes a step of 0.1 s or longer land on the target instead of overshooting.
    const double k = std::min(10 * dt, 1.0);
    m_hover += k * (hoverTarget - m_hover);
    m_slide += k * (slideTarget - m_slide);
    const double w = frame().width();
    // Dividing by the width makes the growth the same for all widths: at 150 the full hover scale
    // is about 1.407, which adds 61.088 points. The fixed factor avoids dividing by a width near
    // zero.
    const double factor = w > 1 ? kLift / w : 0.6;
    const double scale = 1 + factor * m_hover;

    Immediate immediate;
    m_containerLayer->setTransform(kit::Transform3D::makeTranslation(m_slide, 0).scaled(scale, scale));
    if (!m_chipWrappers.empty() || m_chatWrapper) {
        // Cancels the hover scale for chips and chat: 1.407 * 0.711 is about 1, so their size
        // stays constant while their positions still move with the card.
        m_overlayCounterScale = kit::Transform3D::makeScale(1 / scale, 1 / scale);
        for (const auto& [key, wrapper] : m_chipWrappers)
            wrapper->setTransform(m_overlayCounterScale);
        if (m_chatWrapper)
            m_chatWrapper->setTransform(m_overlayCounterScale);
    }
    // The easing only creeps towards 0, so a threshold decides when the card counts as lowered.
    // The z position is written only when this state flips.
    const bool lifted = m_hover > 0.02;
    if (lifted != m_lastZLifted) {
        m_lastZLifted = lifted;
        layer()->setZPosition(lifted ? kLiftedZ : 0);
    }
}

} // namespace vidar
