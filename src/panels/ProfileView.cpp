/*
 * Builds a friend's or the owner's profile as separate plates around a card and runs their
 * showing, hiding and pointer handling. A configure call clears the old content, describes the
 * rows as plain records, turns them into views and files each finished plate in m_built. Those
 * plates join the view tree only in place(), which asks ProfileBento for their frames, so a
 * configure call has to be followed by place() or show(). Taps come back through tap() to the
 * callbacks. The builders call shared_from_this(), so the view must already be held by a
 * shared_ptr.
 */
#include "panels/ProfileView.h"

#include "cards/CardView.h"
#include "cards/PopupMotion.h"
#include "cards/PopupText.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextLayout.h"
#include "kit/ViewAnimationGroup.h"
#include "model/Tokens.h"
#include "panels/ActionButton.h"
#include "panels/CloseButton.h"
#include "panels/PlateButton.h"
#include "panels/PopoverChrome.h"
#include "panels/ProfileStatusChip.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

using Plate = ProfileBento::Plate;

constexpr double kPad = ProfileBento::platePad;
constexpr double kBetween = 8;
constexpr double kCenterWidth = ProfileBento::centerMaxWidth;
constexpr double kSideWidth = ProfileBento::sideWidth;
// The content width of a centre plate, and of a side plate.
constexpr double kLineWidth = kCenterWidth - 2 * kPad;
// A side plate's 156 points less 12 of padding on each side. The number is written out, so it has
// to change together with sideWidth and platePad.
constexpr double kSideLineWidth = 132;
constexpr double kCloseSize = 26;
constexpr size_t kShownFacets = 3;
constexpr size_t kShownTags = 6;
constexpr size_t kShownMutuals = 4;
constexpr double kMutualSize = 22;
constexpr double kMutualStep = 15;
// Seconds between the starts of neighbouring plates: the fifth begins 4 * 0.032 = 0.128 after the
// first.
constexpr double kStagger = 0.032;
constexpr double kFade = 0.14;
constexpr double kHide = 0.12;
// How far outside its bounds a control still answers in interactiveView(); hits() grows whole
// plates by the smaller kHitSlop.
constexpr double kInteractiveSlop = 3;
constexpr double kHitSlop = 2;
// The card copy's head keeps its eyes open this long when the profile opens.
constexpr double kEyesOpen = 1.6;

const kit::Color& peach()
{
    static const kit::Color colour = kit::Color::fromRGB255(255, 179, 122);
    return colour;
}

kit::Font rounded(double size, kit::FontWeight weight)
{
    return kit::Font::rounded(size, weight);
}

double textWidth(const std::string& text, const kit::Font& font)
{
    kit::TextStyle style;
    style.font = font;
    return kit::measureText(text, style).width;
}

// A one-line label cut at the end with an ellipsis when it is wider than `limit`.
std::shared_ptr<kit::Label> line(const std::string& text, const kit::Font& font, const kit::Color& colour,
    std::optional<double> limit = std::nullopt)
{
    auto label = roundedLabel(text, font.size, font.weight, colour);
    // Without a limit, or when the text fits, the label keeps its natural width, which callers
    // read back to size the chip or plate around it. A negative limit gives a width of zero.
    if (limit && label->frame().width() > *limit) {
        label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
        label->setFrameSize({ std::max(0.0, *limit), label->frame().height() });
    }
    return label;
}

// Up to three lines broken between words, `width` wide and as tall as its text needs.
std::shared_ptr<kit::Label> wrapping(
    const std::string& text, double width, const kit::Font& font, const kit::Color& colour)
{
    auto label = kit::Label::create(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setLineBreakMode(kit::LineBreakMode::wordWrapping);
    label->setMaximumNumberOfLines(3);
    // Measured against a height of 1000 so that the three-line cap, not the box, decides the
    // result. If no height comes back, the label still takes 14 points and its row does not
    // collapse.
    const double height = label->sizeThatFits({ width, 1000 }).height;
    label->setFrameSize({ width, height > 0 ? height : 14 });
    return label;
}

// A plate's surface; it presses and springs in about its middle.
std::shared_ptr<kit::View> plate(double width, double height)
{
    auto view = kit::View::create({ 0, 0, width, height });
    auto& layer = *view->layer();
    layer.setName("profile.plate");
    layer.setBackgroundColor(ProfileView::plateFill());
    layer.setCornerRadius(14);
    layer.setCornerCurve(kit::CornerCurve::continuous);
    layer.setBorderWidth(1);
    layer.setBorderColor(ProfileView::plateBorder());
    anchorInPlace(*view, { 0.5, 0.5 });
    return view;
}

std::string facetText(const ProfileView::Facet& facet)
{
    return facet.emoji.empty() ? facet.text : facet.emoji + " " + facet.text;
}

const kit::Font& facetFont()
{
    static const kit::Font font = rounded(11, kit::FontWeight::medium);
    return font;
}

double pillWidth(const std::string& text, bool dot)
{
    // Ten points of padding on each side, and 13 more for a dot 7 wide with 6 after it. Text 50.3
    // wide with a dot gives 13 + 51 + 20 = 84; nowPill() then starts the label at 23 and leaves it
    // 84 - 23 - 10 = 51, so rounding up keeps the text from being cut.
    return (dot ? 13 : 0) + std::ceil(textWidth(text, facetFont())) + 20;
}

// One facet as a peach pill, its dot before the text.
std::shared_ptr<kit::View> nowPill(const std::string& text, const std::optional<kit::Color>& dot)
{
    const double width = std::min(kLineWidth, pillWidth(text, dot.has_value()));
    auto pill = kit::View::create({ 0, 0, width, 24 });
    auto& layer = *pill->layer();
    layer.setBackgroundColor(peach().withAlpha(0.12));
    layer.setCornerRadius(12);
    layer.setCornerCurve(kit::CornerCurve::continuous);
    if (dot) {
        auto disc = kit::Layer::create();
        disc->setName("profile.dot");
        disc->setAnchorPoint({ 0, 0 });
        // Centred in the pill's height of 24: (24 - 7) / 2 = 8.5.
        disc->setFrame({ 10, 8.5, 7, 7 });
        disc->setCornerRadius(3.5);
        disc->setBackgroundColor(*dot);
        layer.addSublayer(disc);
    }
    const double start = dot ? 23 : 10;
    auto label = roundedLabel(text, facetFont().size, facetFont().weight, kit::Color::white(0.9));
    label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const double height = label->frame().height();
    label->setFrame({ start, (24 - height) / 2, std::max(0.0, width - start - 10), height });
    pill->addSubview(label);
    return pill;
}

// A tag in a faint chip, cut with an ellipsis when it would be wider than a side plate's content.
std::shared_ptr<kit::View> tagChip(const std::string& tag)
{
    // With 8 points of padding on each side the text is cut at 132 - 16 = 116, so a chip never
    // outgrows the 132 points of a row.
    auto label = line(tag, rounded(10, kit::FontWeight::medium), kit::Color::white(0.8), kSideLineWidth - 16);
    const double width = label->frame().width() + 16;
    auto chip = kit::View::create({ 0, 0, width, 20 });
    auto& layer = *chip->layer();
    layer.setBackgroundColor(kit::Color::white(0.08));
    layer.setCornerRadius(10);
    layer.setCornerCurve(kit::CornerCurve::continuous);
    label->setFrameOrigin({ 8, (20 - label->frame().height()) / 2 });
    chip->addSubview(label);
    return chip;
}

// "общие" and the first four heads in common, overlapping, the first on top; "и ещё" after them when
// there are more.
std::shared_ptr<kit::View> mutualHeads(
    const std::vector<int64_t>& indexes, const std::function<std::optional<kit::Image>(int64_t)>& headImage)
{
    const kit::Font font = rounded(10, kit::FontWeight::medium);
    auto common = roundedLabel("общие", font.size, font.weight, kit::Color::white(0.45));
    const double labelWidth = common->frame().width();
    // `indexes` must not be empty, since shown - 1 is unsigned and would wrap around; rowViews()
    // leaves an empty list out before coming here. Four heads span 3 * 15 + 22 = 67 points.
    const size_t shown = std::min(indexes.size(), kShownMutuals);
    const double heads = static_cast<double>(shown - 1) * kMutualStep + kMutualSize;
    double width = heads + labelWidth + 8;
    std::shared_ptr<kit::Label> more;
    if (shown < indexes.size()) {
        more = roundedLabel("и ещё", font.size, font.weight, kit::Color::white(0.45));
        width += more->frame().width() + 6;
    }
    auto row = kit::View::create({ 0, 0, width, kMutualSize });
    common->setFrameOrigin({ 0, (kMutualSize - common->frame().height()) / 2 });
    row->addSubview(common);
    // Runs from the last head to the first, because a sublayer added later is drawn over the
    // earlier ones and the first head has to end up on top.
    for (size_t i = shown; i-- > 0;) {
        auto head = popover::head(
            headImage ? headImage(indexes[i]) : std::nullopt, kMutualSize, ProfileView::plateFill());
        head->setBorderWidth(1.5);
        head->setPosition({ labelWidth + 8 + kMutualStep * static_cast<double>(i), 0 });
        row->layer()->addSublayer(head);
    }
    if (more) {
        more->setFrameOrigin({ heads + labelWidth + 8 + 6, (kMutualSize - more->frame().height()) / 2 });
        row->addSubview(more);
    }
    return row;
}

std::string trimmed(const std::string& text)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    // Text of nothing but whitespace becomes empty, which aboutPlate() treats as no tagline. Past
    // this check the search from the end is sure to find a character.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

std::shared_ptr<ProfileView> ProfileView::create()
{
    return std::shared_ptr<ProfileView>(new ProfileView);
}

ProfileView::ProfileView()
    : kit::View({})
{
    // Starts transparent and hidden; show() undoes both.
    setAlpha(0);
    setHidden(true);
}

const kit::Color& ProfileView::presenceDot()
{
    return Tokens::Availability::open();
}

const kit::Color& ProfileView::dndDot()
{
    return Tokens::Availability::silent();
}

const kit::Color& ProfileView::plateFill()
{
    static const kit::Color colour = kit::Color::fromRGB255(20, 20, 25);
    return colour;
}

const kit::Color& ProfileView::plateBorder()
{
    static const kit::Color colour = kit::Color::white(0.08);
    return colour;
}

// ---- Filling ----

void ProfileView::configure(int64_t friendIndex, const std::string& name, const std::string& handle,
    const std::optional<std::string>& tagline, const std::vector<Facet>& facets,
    const std::vector<std::string>& tags, const std::vector<int64_t>& mutuals,
    std::shared_ptr<HeadPuppet> rig, bool isBot, std::optional<bool> onShelf,
    std::function<std::optional<kit::Image>(int64_t)> headToken)
{
    m_friend = friendIndex;
    m_isOwner = false;
    // Has to come before the bot flag and setCenter(), because it clears the flag and drops the
    // card copy and the rig.
    reset();
    m_centerIsBot = isBot;
    if (rig)
        setCenter(std::move(rig), isBot);

    setPlate(Plate::header, headerPlate(name.empty() ? "друг" : name, handle));
    setPlate(Plate::now, nowPlate(facets));

    std::vector<Row> rows;
    rows.push_back(share(
        { { "реакции", Action::ping }, { "сообщение", Action::bubble }, { "вместе", Action::together } },
        kLineWidth, kBetween, false));
    std::vector<ActionButton> quiet;
    // No value means the shelf button is left out; false offers to put the friend on the shelf,
    // true to take them off.
    if (onShelf)
        quiet.push_back({ *onShelf ? "с полки" : "на полку", Action::setOnShelf });
    // Whether this button and the next one exist is decided here, so onUnfriend and onBlock have
    // to be set before configure() runs. Setting them later does not add a button until the next
    // configure().
    if (onUnfriend)
        quiet.push_back({ "удалить", Action::unfriend });
    if (onBlock)
        quiet.push_back({ "заблокировать", Action::block });
    if (!quiet.empty())
        rows.push_back(share(std::move(quiet), kLineWidth, kBetween, true));
    setPlate(Plate::actions, stackPlate(std::move(rows), kCenterWidth, ProfileBento::plateRowGap));

    setPlate(Plate::about, aboutPlate(tagline, tags));
    std::optional<Built> common;
    if (!mutuals.empty())
        common
            = stackPlate({ mutualRow(mutuals, std::move(headToken)) }, kSideWidth, ProfileBento::plateRowGap);
    setPlate(Plate::mutuals, std::move(common));
}

void ProfileView::configureOwner(const std::string& name, const std::string& handle,
    const std::optional<std::string>& tagline, const std::vector<std::string>& tags,
    const std::vector<Facet>&, const std::optional<std::string>& currentNowLine, bool dnd,
    std::shared_ptr<HeadPuppet>)
{
    m_friend.reset();
    m_isOwner = true;
    reset();

    setPlate(Plate::header, headerPlate(name.empty() ? "ты" : name, handle));
    setPlate(Plate::now, ownerNowPlate(currentNowLine));

    // The chip's width is measured first so that the settings button can take the rest of the
    // line: a chip 110 wide leaves 232 - 110 - 8 = 114.
    const StatusChip chip = statusChip("не беспокоить", dnd);
    // Two equal buttons and the space between them fill the line: (232 - 8) / 2 = 112 each.
    const double half = (kLineWidth - kBetween) / 2;
    std::vector<Row> rows;
    rows.push_back(controls(
        { chip, ActionButton { "настройки", Action::openSettings, kLineWidth - chip.width - kBetween } },
        kBetween, false));
    rows.push_back(controls({ ActionButton { "облик", Action::editLook, half },
                                ActionButton { "о себе", Action::editProfile, half } },
        kBetween, false));
    setPlate(Plate::actions, stackPlate(std::move(rows), kCenterWidth, ProfileBento::plateRowGap));

    setPlate(Plate::about, aboutPlate(tagline, tags));
    // The owner has no friends in common with themselves.
    setPlate(Plate::mutuals, std::nullopt);
}

// Drops the plates, their controls, the card copy and the rig, so that a configure call starts
// from nothing. The rig may live on with another holder, so its root layer is taken out of the
// card copy here. Whether the profile is shown, and the last plan, are left as they are.
void ProfileView::reset()
{
    removeAllSubviews();
    m_built.clear();
    m_interactives.clear();
    m_ghost.reset();
    if (m_rig)
        m_rig->rootLayer()->removeFromSuperlayer();
    m_rig.reset();
    m_centerIsBot = false;
}

// Replaces the card copy and the head inside it. The old rig's layer is detached before the new
// one is hosted, and a null rig just leaves the profile without a card copy. The rig is kept in
// m_rig as well, because advance() drives it directly.
void ProfileView::setCenter(std::shared_ptr<HeadPuppet> rig, bool isBot)
{
    if (m_ghost)
        m_ghost->removeFromSuperview();
    m_ghost.reset();
    if (m_rig)
        m_rig->rootLayer()->removeFromSuperlayer();
    m_rig.reset();
    m_centerIsBot = isBot;
    if (!rig)
        return;
    auto card = CardView::create(0);
    card->setBot(isBot);
    card->host(*rig);
    rig->openEyes(kEyesOpen);
    // Under the plates, which are added as they are placed.
    addSubview(card, Ordering::below, nullptr);
    m_ghost = std::move(card);
    m_rig = std::move(rig);
}

// ---- Plates ----

std::optional<std::pair<std::shared_ptr<kit::View>, kit::Size>> ProfileView::stack(
    ViewRows rows, double width, double rowGap)
{
    // Empty rows go first: they would add a gap with nothing in it, and row.size() - 1 below would
    // wrap around. When no row is left there is no plate at all.
    std::erase_if(rows, [](const auto& row) { return row.empty(); });
    if (rows.empty())
        return std::nullopt;
    std::vector<double> heights;
    double widest = 0;
    double height = 2 * kPad;
    for (const auto& row : rows) {
        double rowHeight = 0;
        double rowWidth = static_cast<double>(row.size() - 1) * kBetween;
        for (const auto& view : row) {
            rowHeight = std::max(rowHeight, view->frame().height());
            rowWidth += view->frame().width();
        }
        heights.push_back(rowHeight);
        widest = std::max(widest, rowWidth);
        height += rowHeight;
    }
    height += static_cast<double>(rows.size() - 1) * rowGap;
    // The plate shrinks to its widest row and never exceeds `width`. Two rows 24 tall with a gap
    // of 8 make a height of 2 * 12 + 48 + 8 = 80.
    const double plateWidth = std::min(widest + 2 * kPad, width);

    auto surface = plate(plateWidth, height);
    // With y pointing up, the rows are laid from the top edge down. In a plate 80 tall the cursor
    // starts at 68, the first row of 24 stands at 44, the cursor drops by 24 + 8 to 36 and the
    // second row stands at 12, exactly the padding.
    double cursor = height - kPad;
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = kPad;
        for (const auto& view : rows[r]) {
            const kit::Size size = view->frame().size;
            view->setFrameOrigin({ x, cursor - heights[r] + (heights[r] - size.height) / 2 });
            surface->addSubview(view);
            // Only buttons and chips are registered for interactiveView(); labels, pills and heads
            // are not. The qualified name means the button view, since a plain ActionButton in
            // this class is the record that describes one.
            if (dynamic_cast<vidar::ActionButton*>(view.get())
                || dynamic_cast<ProfileStatusChip*>(view.get()))
                m_interactives.push_back(view);
            x += size.width + kBetween;
        }
        cursor -= heights[r] + rowGap;
    }
    return std::pair { surface, kit::Size { plateWidth, height } };
}

std::shared_ptr<kit::View> ProfileView::actionButton(
    const std::string& title, Action action, double width, bool subdued)
{
    auto button = vidar::ActionButton::create(title, width, subdued);
    // The button belongs to this view, so a strong reference in its callback would keep both alive
    // for good. Locking it for the call also holds the view while the action runs.
    std::weak_ptr<ProfileView> weak = std::static_pointer_cast<ProfileView>(shared_from_this());
    button->onTap = [weak, action] {
        if (auto self = weak.lock())
            self->tap(action);
    };
    return button;
}

// Turns one row record into views, left to right. The result may be empty, as for a list of
// mutuals without entries, and stack() then skips the row.
std::vector<std::shared_ptr<kit::View>> ProfileView::rowViews(const Row& row)
{
    std::vector<std::shared_ptr<kit::View>> views;
    if (const auto* actions = std::get_if<ActionRow>(&row)) {
        std::vector<std::string> titles;
        for (const auto& button : actions->buttons)
            titles.push_back(button.title);
        // The widths are worked out for the whole row at once, from its titles, and a button that
        // carries its own width overrides its share.
        const auto widths
            = vidar::ActionButton::share(titles, actions->total, actions->gap, actions->subdued);
        for (size_t i = 0; i < actions->buttons.size(); ++i) {
            const auto& button = actions->buttons[i];
            views.push_back(actionButton(
                button.title, button.action, button.width.value_or(widths[i]), actions->subdued));
        }
    } else if (const auto* mutual = std::get_if<MutualRow>(&row)) {
        if (!mutual->indexes.empty())
            views.push_back(mutualHeads(mutual->indexes, mutual->headImage));
    } else if (const auto* controls = std::get_if<ControlRow>(&row)) {
        std::weak_ptr<ProfileView> weak = std::static_pointer_cast<ProfileView>(shared_from_this());
        for (const auto& control : controls->controls) {
            if (const auto* chip = std::get_if<StatusChip>(&control)) {
                auto view = ProfileStatusChip::create(chip->text, chip->active);
                // The callback keeps a copy of the record the chip was built from, so a tap
                // reports against the state that is on display.
                view->onTap = [weak, record = *chip] {
                    if (auto self = weak.lock())
                        self->tap(record);
                };
                views.push_back(view);
            } else {
                const auto& button = std::get<ActionButton>(control);
                // A button without a width takes what ActionButton::share() gives its title alone
                // with a total of 0.
                const double width = button.width.value_or(
                    vidar::ActionButton::share({ button.title }, 0, 0, controls->subdued).front());
                views.push_back(actionButton(button.title, button.action, width, controls->subdued));
            }
        }
    }
    return views;
}

std::optional<ProfileView::Built> ProfileView::headerPlate(const std::string& name, const std::string& handle)
{
    // Everything in the plate's width that is not text: 12 + 8 + 26 + 12 = 58, which leaves the
    // labels at most 256 - 58 = 198.
    const double chrome = kPad + kBetween + kCloseSize + kPad;
    const double room = kCenterWidth - chrome;
    auto nameLabel = line(name, rounded(15, kit::FontWeight::semibold), kit::Color::white(), room);
    std::shared_ptr<kit::Label> handleLabel;
    if (!handle.empty())
        handleLabel = line(handle, rounded(11, kit::FontWeight::medium), kit::Color::white(0.42), room);

    const double labels
        = std::max(nameLabel->frame().width(), handleLabel ? handleLabel->frame().width() : 0);
    // A short name still gets a plate of 140 points: a label 70 wide would need only 70 + 58 =
    // 128. The upper bound agrees with the limit already put on both labels.
    const double width = std::clamp(labels + chrome, 140.0, kCenterWidth);
    const double nameHeight = nameLabel->frame().height();
    // A name 18 tall gives 12 + 18 + 12 = 42, and a handle adds 16 to make 58. An empty handle has
    // no label and takes no room.
    const double height = kPad + nameHeight + kPad + (handleLabel ? 16 : 0);

    auto surface = plate(width, height);
    nameLabel->setFrameOrigin({ kPad, height - kPad - nameHeight });
    surface->addSubview(nameLabel);
    if (handleLabel) {
        handleLabel->setFrameOrigin(
            { kPad, nameLabel->frame().minY() - (handleLabel->frame().height() + 2) });
        surface->addSubview(handleLabel);
    }
    auto close = CloseButton::create();
    close->setFrameOrigin({ width - kPad - kCloseSize, (height - kCloseSize) / 2 });
    std::weak_ptr<ProfileView> weak = std::static_pointer_cast<ProfileView>(shared_from_this());
    close->onTap = [weak] {
        auto self = weak.lock();
        if (self && self->onClose)
            self->onClose();
    };
    surface->addSubview(close);
    // Registered by hand, because this plate does not go through stack().
    m_interactives.push_back(close);
    return Built { .content = HeaderContent { .name = name, .handle = handle },
        .size = { width, height },
        .view = surface };
}

std::optional<ProfileView::Built> ProfileView::nowPlate(const std::vector<Facet>& facets)
{
    if (facets.empty())
        return std::nullopt;
    ViewRows rows;
    for (size_t i = 0; i < facets.size() && i < kShownFacets; ++i) {
        const std::string text = facetText(facets[i]);
        // A facet too wide for a pill becomes plain wrapped text without its dot. After the fixed
        // parts, text up to 232 - 20 = 212 points fits a pill, or up to 199 when there is a dot.
        if (pillWidth(text, facets[i].dot.has_value()) <= kLineWidth)
            rows.push_back({ nowPill(text, facets[i].dot) });
        else
            rows.push_back({ wrapping(text, kLineWidth, facetFont(), kit::Color::white(0.9)) });
    }
    auto stacked = stack(std::move(rows), kCenterWidth, 4);
    if (!stacked)
        return std::nullopt;
    // The content keeps the whole list of facets, though at most three of them are drawn.
    return Built {
        .content = NowContent { .facets = facets }, .size = stacked->second, .view = stacked->first
    };
}

std::optional<ProfileView::Built> ProfileView::ownerNowPlate(const std::optional<std::string>& line)
{
    auto status = wrapping(line.value_or("статуса нет"), kLineWidth, rounded(12, kit::FontWeight::medium),
        kit::Color::white(0.92));
    auto hint = roundedLabel("сменить статус", 10, kit::FontWeight::medium, kit::Color::white(0.42));
    // Both rows hold a label, so stack() always returns a plate here and the result can be
    // unpacked without a check.
    auto stacked = stack({ { status }, { hint } }, kCenterWidth, 4);
    auto& [surface, size] = *stacked;
    auto button = PlateButton::create(surface->bounds());
    std::weak_ptr<ProfileView> weak = std::static_pointer_cast<ProfileView>(shared_from_this());
    button->onTap = [weak] {
        auto self = weak.lock();
        if (self && self->onOpenNowComposer)
            self->onOpenNowComposer();
    };
    // Added after the labels so that it lies over them and the whole plate acts as one button.
    // stack() has already run and does not know this kind of control, so it is registered here.
    surface->addSubview(button);
    m_interactives.push_back(button);
    return Built { .content = OwnerNowContent { .line = line }, .size = size, .view = surface };
}

std::optional<ProfileView::Built> ProfileView::stackPlate(std::vector<Row> rows, double width, double rowGap)
{
    ViewRows views;
    // The views are made from the records before the records move into the content below; the
    // other way round there would be nothing left to build from.
    for (const auto& row : rows)
        views.push_back(rowViews(row));
    auto stacked = stack(std::move(views), width, rowGap);
    if (!stacked)
        return std::nullopt;
    return Built { .content = StackContent { .rows = std::move(rows), .width = width, .rowGap = rowGap },
        .size = stacked->second,
        .view = stacked->first };
}

std::optional<ProfileView::Built> ProfileView::aboutPlate(
    const std::optional<std::string>& tagline, const std::vector<std::string>& tags)
{
    // Trimming affects only what is drawn and whether there is anything to draw; the content keeps
    // the tagline as it was given.
    const std::string text = trimmed(tagline.value_or(""));
    if (text.empty() && tags.empty())
        return std::nullopt;
    ViewRows rows;
    if (!text.empty())
        rows.push_back({ wrapping(
            text, kSideLineWidth, rounded(11, kit::FontWeight::regular), kit::Color::white(0.7)) });
    // Chips flow into rows of at most 132 points, counting 6 between chips; a chip alone always gets
    // its row.
    std::vector<std::shared_ptr<kit::View>> row;
    double rowWidth = 0;
    for (size_t i = 0; i < tags.size() && i < kShownTags; ++i) {
        auto chip = tagChip(tags[i]);
        const double width = chip->frame().width();
        // Chips of 60, 50 and 40: the first leaves rowWidth at 66, the second fits with 66 + 50 =
        // 116 and leaves 122, the third would reach 162 and starts a new row.
        if (rowWidth + width > kSideLineWidth && !row.empty()) {
            rows.push_back(std::move(row));
            // A moved-from vector has no guaranteed content, so it is cleared before it collects
            // the next row.
            row.clear();
            rowWidth = 0;
        }
        row.push_back(std::move(chip));
        rowWidth += width + 6;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    auto stacked = stack(std::move(rows), kSideWidth, 6);
    if (!stacked)
        return std::nullopt;
    return Built { .content = AboutContent { .tagline = tagline, .tags = tags },
        .size = stacked->second,
        .view = stacked->first };
}

ProfileView::Row ProfileView::share(std::vector<ActionButton> buttons, double total, double gap, bool subdued)
{
    return ActionRow { .buttons = std::move(buttons), .total = total, .gap = gap, .subdued = subdued };
}

ProfileView::StatusChip ProfileView::statusChip(std::string text, bool active)
{
    // Measured before the text is moved into the record.
    const double width = ProfileStatusChip::width(text);
    return StatusChip { .text = std::move(text), .active = active, .width = width };
}

ProfileView::Row ProfileView::controls(
    std::vector<std::variant<StatusChip, ActionButton>> controls, double gap, bool subdued)
{
    return ControlRow { .controls = std::move(controls), .gap = gap, .subdued = subdued };
}

ProfileView::Row ProfileView::mutualRow(
    std::vector<int64_t> indexes, std::function<std::optional<kit::Image>(int64_t)> headImage)
{
    return MutualRow { .indexes = std::move(indexes), .headImage = std::move(headImage) };
}

void ProfileView::tap(Action action)
{
    // The callback is looked up at the moment of the tap, so one replaced after the plates were
    // built takes effect at once, and an unset one makes the tap do nothing.
    const auto fire = [](const std::function<void()>& callback) {
        if (callback)
            callback();
    };
    switch (action) {
    case Action::ping:
        return fire(onPing);
    case Action::bubble:
        return fire(onBubble);
    case Action::together:
        return fire(onTogether);
    case Action::setOnShelf:
        return fire(onSetOnShelf);
    case Action::unfriend:
        return fire(onUnfriend);
    case Action::block:
        return fire(onBlock);
    case Action::openSettings:
        return fire(onOpenSettings);
    case Action::editLook:
        return fire(onEditLook);
    case Action::editProfile:
        return fire(onEditProfile);
    }
}

void ProfileView::tap(const StatusChip& chip)
{
    // Asks for the opposite of the state the chip was built with: a lit chip sends false. The chip
    // stays as it is until the owner is configured again.
    if (onToggleDND)
        onToggleDND(!chip.active);
}

// Puts a plate in its slot, or just empties the slot when there is none. The new plate's controls
// are already in m_interactives by now, so only those inside the old view are removed. `view`
// refers into the map entry, which is why the entry is erased last.
void ProfileView::setPlate(Plate plate, std::optional<Built> built)
{
    if (auto old = m_built.find(plate); old != m_built.end()) {
        const auto& view = old->second.view;
        if (view) {
            std::erase_if(
                m_interactives, [&](const auto& control) { return control->isDescendant(view.get()); });
            view->removeFromSuperview();
        }
        m_built.erase(old);
    }
    if (built)
        m_built.insert_or_assign(plate, std::move(*built));
}

// ---- Showing ----

void ProfileView::place(
    const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room)
{
    setFrame({ { 0, 0 }, scene });
    std::map<Plate, kit::Size> sizes;
    // The plan is asked with exactly the plates in m_built and returns a frame for each, so the
    // lookup of a plate's frame below finds one.
    for (const auto& [which, built] : m_built)
        sizes[which] = built.size;
    m_plan = ProfileBento::plan(anchor, scene, band, room, sizes);
    for (const auto& [which, built] : m_built) {
        if (!built.view)
            continue;
        // Plates keep their own sizes; a side plate narrower than its column stands on its left edge.
        built.view->setFrameOrigin(m_plan->rects.at(which).origin);
        // A plate is added on its first placing; later calls only move it, so place() can be
        // repeated as the anchor moves.
        if (!built.view->superview())
            addSubview(built.view);
    }
    // The copy stands at the anchor itself, not at the lifted frame; whether the card lifts is
    // told by the plan.
    if (m_ghost)
        m_ghost->setFrameOrigin(anchor.origin);
}

void ProfileView::show(
    const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room)
{
    // Read before the flag is set, since only a change from hidden to shown plays the reveal. A
    // call while already shown just places the plates again.
    const bool wasShown = m_isShown;
    place(anchor, scene, band, room);
    m_isShown = true;
    if (!wasShown) {
        // Makes the completion of an earlier hide() stale, so it cannot hide the profile that is
        // opening now.
        ++m_epoch;
        // A fade-out still running would otherwise keep showing over the new alpha.
        layer()->removeAnimation(kit::LayerKey::opacity);
    }
    setHidden(false);
    setAlpha(1);
    if (!wasShown)
        reveal();
}

void ProfileView::reveal()
{
    // Without an engine nothing would ever run the springs, and the plates would wait unseen.
    const kit::AnimationEngine* engine = kit::AnimationEngine::installed();
    if (!engine)
        return;
    const double now = engine->now();
    // Each plate starts 10 points lower and at 86 % of its size, then springs to its own place.
    // The layer's own transform and opacity stay at their final values, so nothing has to be set
    // when the animations end.
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -10).scaled(0.86, 0.86);
    for (size_t i = 0; i < ProfileBento::allPlates.size(); ++i) {
        // A missing plate still uses up its turn, because the delay follows the place in
        // allPlates: the actions start at 2 * 0.032 = 0.064 with or without a `now` plate.
        const auto found = m_built.find(ProfileBento::allPlates[i]);
        if (found == m_built.end() || !found->second.view)
            continue;
        auto& layer = *found->second.view->layer();
        // Each plate waits for its turn in its start state.
        const double begin = now + static_cast<double>(i) * kStagger;
        kit::SpringAnimation spring(
            std::string(kit::LayerKey::transform), from, kit::Transform3D(), 16, 420, 0.9);
        spring.beginTime = begin;
        // Holds the start value until beginTime; without it a later plate would stand there
        // finished and then jump back when its turn came.
        spring.fillMode = kit::FillMode::backwards;
        layer.addAnimation(spring, "reveal");
        kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, kFade);
        fade.beginTime = begin;
        fade.fillMode = kit::FillMode::backwards;
        layer.addAnimation(fade, "fade");
    }
}

void ProfileView::hide()
{
    // A second call during the fade must not start another one.
    if (!m_isShown)
        return;
    m_isShown = false;
    // The friend and the plan are forgotten at once, while the plates stay in place to fade out
    // and are dropped only by the next configure call.
    m_friend.reset();
    m_plan.reset();
    // The flag alone would not do. If the profile is hidden at epoch 3, shown again (epoch 4) and
    // hidden once more, the first fade's completion finds it not shown, but 3 differs from 4, so
    // it does not cut the second fade short.
    const uint64_t epoch = m_epoch;
    std::weak_ptr<ProfileView> weak = std::static_pointer_cast<ProfileView>(shared_from_this());
    kit::ViewAnimationGroup::run(
        kHide, [this] { setAlpha(0); },
        [weak, epoch] {
            auto self = weak.lock();
            if (self && !self->m_isShown && self->m_epoch == epoch)
                self->setHidden(true);
        });
}

// ---- Pointer ----

bool ProfileView::hits(kit::Point point) const
{
    // The card copy counts by its exact frame; plates get 2 points more on each side. Whatever is
    // not in the view tree yet is ignored, because its frame has not been placed.
    if (m_ghost && m_ghost->superview() == this && m_ghost->frame().contains(point))
        return true;
    return std::ranges::any_of(m_built, [&](const auto& entry) {
        const auto& view = entry.second.view;
        return view && view->superview() == this
            && view->frame().insetBy(-kHitSlop, -kHitSlop).contains(point);
    });
}

// Returns the first registered control whose bounds, grown by 3 points, hold the point, or null.
// Buttons in a row stand 8 apart, so the margins of two neighbours do not meet. The pointer stays
// good only until the plate that owns the control is replaced.
kit::View* ProfileView::interactiveView(kit::Point point) const
{
    for (const auto& control : m_interactives) {
        if (!control->isDescendant(this))
            continue;
        const kit::Rect rect = control->convertRectToView(control->bounds(), this);
        if (rect.insetBy(-kInteractiveSlop, -kInteractiveSlop).contains(point))
            return control.get();
    }
    return nullptr;
}

kit::View* ProfileView::hitTest(kit::Point point)
{
    // hide() clears m_isShown at once, so a profile that is still fading out no longer takes the
    // pointer.
    if (!m_isShown || isHidden() || !superview())
        return nullptr;
    const kit::Point local = convertPointFromView(point, superview());
    // Takes the place of the usual test against the view's bounds: the space between plates falls
    // through to whatever lies behind the profile.
    if (!hits(local))
        return nullptr;
    // Plates may hang outside the overlay's own frame, below the scene.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        // Goes from the front view to the back, so a plate wins over the card copy beneath it.
        if (kit::View* hit = (*it)->hitTest(local))
            return hit;
    }
    // Near a plate's edge, or where no subview answers, the profile takes the point itself, so the
    // press does not reach what is behind it.
    return this;
}

void ProfileView::advance(double seconds)
{
    // The head and the card copy stand still from the moment hide() is called, through the fade as
    // well.
    if (!m_isShown)
        return;
    if (m_rig)
        m_rig->advance(seconds);
    if (m_ghost)
        m_ghost->advance(seconds);
}

} // namespace vidar
