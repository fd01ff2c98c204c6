/*
 * Runs the friend search panel: it filters the supplied candidates by the typed text and shows the
 * first matches as rows. Each text change goes through textChanged(), which reports the query and
 * then calls rebuild(); show() clears the field and calls rebuild() too. The rows are made anew
 * from the public fields each time, so a change to candidates, pendingHandle, addedHandles or
 * headToken shows only after the next rebuild(). Taps leave through callbacks that hold the panel
 * weakly, and interactiveView() maps a point to the control that should take it.
 */
#include "panels/FriendSearchView.h"

#include "core/Unicode.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "panels/FooterButton.h"
#include "rig/CloseGlyphButton.h"

#include <string_view>

namespace vidar {

namespace {

constexpr double W = FriendSearchView::size.width;
constexpr double H = FriendSearchView::size.height;
constexpr double kFieldBoxTop = H - 34;
constexpr double kResultsBottom = 52;
constexpr double kButtonSlop = 4;
constexpr double kFieldSlop = 3;
constexpr double kPillSlop = 3;
constexpr double kFadeOut = 0.12;

// Only spaces and tabs: a line break typed into the query stays part of it.
std::string_view trimmedOfSpacesAndTabs(std::string_view text)
{
    constexpr std::string_view kBlank = " \t";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    // Some character is known to be kept here, so find_last_not_of() finds one as well: in "  abc
    // " the first is 2 and the last 4, giving a length of 3. The result is a view into the
    // caller's text and must not outlive it.
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Removes a single sign only: "@@anna" becomes "@anna".
std::string_view withoutOneAt(std::string_view text)
{
    if (text.starts_with('@'))
        text.remove_prefix(1);
    return text;
}

// The query must already be lowercased and without its "@"; the name and handle get the same
// treatment here. The match is by substring, so "an" finds both "@anna" and "@ivan", and a lone
// "@" typed in the field becomes an empty query that matches everyone.
bool matches(const FriendSearchView::Candidate& candidate, const std::string& query)
{
    if (query.empty())
        return true;
    return core::unicodeLowercased(candidate.name).find(query) != std::string::npos
        || core::unicodeLowercased(withoutOneAt(candidate.handle)).find(query) != std::string::npos;
}

// The point is in the coordinates of the view's parent, as the frame is; the negative inset widens
// the frame on all sides.
bool near(const kit::View& view, kit::Point point, double slop)
{
    return view.frame().insetBy(-slop, -slop).contains(point);
}

} // namespace

std::shared_ptr<FriendSearchView> FriendSearchView::create()
{
    auto search = std::shared_ptr<FriendSearchView>(new FriendSearchView);
    search->build();
    return search;
}

FriendSearchView::FriendSearchView()
    : kit::View({ { 0, 0 }, size })
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 25));
    layer()->setCornerRadius(17);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    setAlpha(0);
}

void FriendSearchView::build()
{
    // The panel owns the controls that hold these callbacks, so they keep a weak pointer to avoid
    // a cycle. This works only once a shared_ptr owns the panel, which is why create() calls
    // build() after construction.
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto search = [weak] { return std::static_pointer_cast<FriendSearchView>(weak.lock()); };

    m_title = kit::Label::create("найти друзей");
    m_title->setFont(kit::Font::rounded(13, kit::FontWeight::semibold));
    m_title->setTextColor(kit::Color::white());
    m_title->sizeToFit();
    m_title->setFrameOrigin({ 14, H - 26 });
    addSubview(m_title);

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->setFrameOrigin({ W - 26 - 8, H - 26 - 5 });
    m_closeButton->onTap = [search] {
        auto self = search();
        if (self && self->onClose)
            self->onClose();
    };
    addSubview(m_closeButton);

    m_fieldBox = kit::View::create({ 12, kFieldBoxTop - 30, W - 24, 30 });
    m_fieldBox->layer()->setBackgroundColor(kit::Color::white(0.08));
    m_fieldBox->layer()->setCornerRadius(9);
    m_fieldBox->layer()->setCornerCurve(kit::CornerCurve::continuous);
    addSubview(m_fieldBox);

    m_field = kit::TextField::create({ 10, 6, m_fieldBox->frame().width() - 20, 18 });
    m_field->setPlaceholder("имя или @ник");
    m_field->setFont(kit::Font::system(13));
    m_field->setTextColor(kit::Color::white(0.92));
    m_field->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    m_field->onTextChange = [search] {
        if (auto self = search())
            self->textChanged();
    };
    // Escape closes the search; Return is the field's own.
    m_field->onCancel = [search] {
        auto self = search();
        if (self && self->onClose)
            self->onClose();
    };
    m_fieldBox->addSubview(m_field);

    const double resultsTop = m_fieldBox->frame().minY() - 6;
    // The host is 288 by 194, from y 52 up to 246, so four rows of 42 take 168 and fit.
    m_resultsHost = kit::View::create({ 6, kResultsBottom, W - 12, resultsTop - kResultsBottom });
    addSubview(m_resultsHost);

    m_emptyLabel = kit::Label::create("никого не нашлось");
    m_emptyLabel->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_emptyLabel->setTextColor(kit::Color::white(0.4));
    m_emptyLabel->sizeToFit();
    m_emptyLabel->setHidden(true);
    addSubview(m_emptyLabel);

    m_linkButton = FooterButton::create("Позвать ссылкой", 176);
    m_linkButton->setFrameOrigin({ (W - 176) / 2, 12 });
    m_linkButton->onTap = [search] {
        auto self = search();
        if (self && self->onInviteByLink)
            self->onInviteByLink();
    };
    addSubview(m_linkButton);
}

// The first match wins: the candidate's own relation, then the pending handle, then the added set.
// A handle in both of the last two shows as pendingOut. Handles are compared exactly, with their
// "@" and their case, unlike in the search.
FriendResultRow::State FriendSearchView::state(const Candidate& candidate,
    const std::optional<std::string>& pendingHandle, const std::set<std::string>& added)
{
    using State = FriendResultRow::State;
    // A blocked person shows the same settled pill as a friend.
    if (candidate.relation == "friend" || candidate.relation == "blocked")
        return State::added;
    if (candidate.relation == "pending_out")
        return State::pendingOut;
    if (candidate.relation == "pending_in")
        return State::pendingIn;
    if (pendingHandle && *pendingHandle == candidate.handle)
        return State::pendingOut;
    if (added.contains(candidate.handle))
        return State::added;
    return State::addable;
}

void FriendSearchView::textChanged()
{
    // The handler may close the search or feed it new candidates; the search stays alive meanwhile.
    auto self = shared_from_this();
    // The reported text keeps its case and its "@"; only the local filter drops them. The handler
    // runs before rebuild(), so candidates it supplies at once are already in the new rows.
    if (onQuery)
        onQuery(std::string(trimmedOfSpacesAndTabs(m_field->text())));
    rebuild();
}

void FriendSearchView::rebuild()
{
    for (const auto& row : m_rows)
        row->removeFromSuperview();
    m_rows.clear();

    const std::string query = core::unicodeLowercased(withoutOneAt(trimmedOfSpacesAndTabs(m_field->text())));
    // These pointers refer into candidates, so nothing called before the end of this method,
    // headToken included, may change that vector.
    std::vector<const Candidate*> found;
    for (const auto& candidate : candidates) {
        if (matches(candidate, query))
            found.push_back(&candidate);
    }

    // The message shows only when there are people and none of them match; with no candidates at
    // all the area stays blank.
    m_emptyLabel->setHidden(!found.empty() || candidates.empty());
    const kit::Size empty = m_emptyLabel->frame().size;
    m_emptyLabel->setFrameOrigin({ (W - empty.width) / 2, m_resultsHost->frame().midY() - empty.height / 2 });

    std::weak_ptr<kit::View> weak = weak_from_this();
    const double width = m_resultsHost->frame().width();
    // The y axis points up, so rows are placed from the top of the host downwards: at 152, 110, 68
    // and 26. Matches past maxRows are dropped in the order of candidates.
    double y = m_resultsHost->frame().height();
    for (size_t i = 0; i < found.size() && i < maxRows; ++i) {
        const Candidate& candidate = *found[i];
        const auto head = headToken ? headToken(candidate.presetStep) : std::nullopt;
        y -= FriendResultRow::height;
        auto row = FriendResultRow::create(
            candidate.name, candidate.handle, state(candidate, pendingHandle, addedHandles), head, width);
        row->setFrameOrigin({ 0, y });
        // The handle is copied because the callback may run after candidates has been replaced.
        row->onAdd = [weak, handle = candidate.handle] {
            auto self = std::static_pointer_cast<FriendSearchView>(weak.lock());
            if (self && self->onAdd)
                self->onAdd(handle);
        };
        row->onCancel = [weak, handle = candidate.handle] {
            auto self = std::static_pointer_cast<FriendSearchView>(weak.lock());
            if (self && self->onCancelRequest)
                self->onCancelRequest(handle);
        };
        m_resultsHost->addSubview(row);
        m_rows.push_back(std::move(row));
    }
}

void FriendSearchView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    m_field->setText({});
    rebuild();
    // An open panel has moved and has fresh rows by now; only the reveal is skipped.
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    reveal();
}

void FriendSearchView::reveal()
{
    // Out of a squashed, lowered copy about a point a fifth up the panel, while it fades in.
    {
        kit::Transaction transaction;
        // Moving the anchor alone would shift the panel, so the position moves to the same point,
        // 63.2 above the bottom for a height of 316. Actions are off so that this correction does
        // not animate.
        kit::Transaction::setDisableActions(true);
        const kit::Rect box = frame();
        layer()->setAnchorPoint({ 0.5, 0.2 });
        layer()->setPosition({ box.midX(), box.minY() + 0.2 * box.height() });
    }
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -12).scaled(0.82, 0.7);
    // The layer keeps its final transform and opacity throughout; the animations only play towards
    // them, so nothing has to be set when they end.
    kit::SpringAnimation spring(
        std::string(kit::LayerKey::transform), from, kit::Transform3D(), 16, 420, 0.9);
    layer()->addAnimation(spring, "reveal");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.14);
    layer()->addAnimation(fade, "fade");
}

void FriendSearchView::hide()
{
    if (!m_isShown)
        return;
    // Cleared before the keyboard is given up, so a second hide() caused by that returns at once.
    m_isShown = false;
    if (window())
        window()->makeFirstResponder(nullptr);
    kit::ViewAnimationGroup::run(kFadeOut, [this] { setAlpha(0); });
}

// The order settles overlaps: the close button's margin reaches down to y 281 and the field's up
// to 285, and the close button wins there. It does not look at isShown(), so it answers for a
// closed panel too. A returned row or pill belongs to the current rows, which the next rebuild()
// drops.
kit::View* FriendSearchView::interactiveView(kit::Point point)
{
    if (near(*m_closeButton, point, kButtonSlop))
        return m_closeButton.get();
    if (near(*m_linkButton, point, kButtonSlop))
        return m_linkButton.get();
    if (near(*m_fieldBox, point, kFieldSlop))
        return m_field.get();
    const kit::Point inHost = m_resultsHost->convertPointFromView(point, this);
    for (const auto& row : m_rows) {
        if (!row->frame().contains(inHost))
            continue;
        // The pill's frame is in its row's coordinates, so the point goes from the panel to the
        // host and then to the row.
        const kit::Point inRow = row->convertPointFromView(inHost, m_resultsHost.get());
        if (near(*row->addButton(), inRow, kPillSlop))
            return row->addButton().get();
        return row.get();
    }
    return nullptr;
}

} // namespace vidar
