// The first-run view's state machine, the building blocks its steps share, and the result.
#include "panels/OnboardingView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "model/PingGesture.h"
#include "panels/OnboardingRules.h"
#include "rig/AppearanceEditorView.h"
#include "rig/KawaiiRig.h"
#include "rig/PresetGridView.h"
#include "rig/TickLoop.h"

namespace vidar {

namespace {

// Moves the owner through the steps and hands over one result at the end. goNext, goBack and the
// show methods change m_step and call rebuild(), which clears the view, resizes it and calls the
// build method of the current step; those methods use the shared helpers here for titles, fields
// and buttons. What must last between steps is kept in members, while pointers to a step's own
// subviews are dropped at each rebuild. advance() drives the two animated steps, and finish()
// turns the gathered state into a Result for onFinish.
constexpr double kFieldBoxHeight = 48;
// The inset of 13 above and below the 22 high field adds up to the box height of 48.
constexpr kit::Point kFieldInBox { 16, 13 };
constexpr double kFieldHeight = 22;
constexpr double kNextWidth = 160;
constexpr double kBackWidth = 132;
// The next and back buttons' top edges stand this far above the bottom, the step dots' this far.
constexpr double kButtonsTopFromBottom = 118;
constexpr double kDotsTopFromBottom = 38;
constexpr double kDot = 8;
constexpr double kDotPitch = 14;

// The frame is provisional: addFieldBox sets the real one whenever a step shows the field.
std::shared_ptr<kit::TextField> makeField(const char* placeholder, bool secure)
{
    const kit::Rect frame { 0, 0, 300, kFieldHeight };
    auto field = secure ? kit::TextField::createSecure(frame) : kit::TextField::create(frame);
    field->setFont(kit::Font::rounded(15, kit::FontWeight::medium));
    field->setTextColor(kit::Color::white());
    field->setPlaceholder(placeholder);
    field->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    return field;
}

// Depth first, each view tested before its children, so the first match in subview order wins;
// null when nothing matches.
template <typename T>
std::shared_ptr<T> findSubview(const kit::View& root, const std::function<bool(const T&)>& matches)
{
    for (const auto& subview : root.subviews()) {
        if (auto typed = std::dynamic_pointer_cast<T>(subview); typed && matches(*typed))
            return typed;
        if (auto found = findSubview<T>(*subview, matches))
            return found;
    }
    return nullptr;
}

} // namespace

// Wiring and the first build need weak_from_this and shared_from_this, which work only once a
// shared pointer owns the view, so they cannot move into the constructor.
std::shared_ptr<OnboardingView> OnboardingView::create()
{
    auto view = std::shared_ptr<OnboardingView>(new OnboardingView);
    view->wireFields();
    view->rebuild();
    return view;
}

OnboardingView::OnboardingView()
    : kit::View({ { 0, 0 }, size })
    , m_copyTitle("Скопировать ссылку")
    , m_customStatusField(makeField("например, пилю питч", false))
    , m_joinCodeField(makeField("код приглашения", false))
    , m_nameField(makeField("имя", false))
    , m_handleField(makeField("ник", false))
    , m_emailField(makeField("email", false))
    , m_passwordField(makeField("пароль", true))
    , m_appearanceEditor(AppearanceEditorView::create())
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(18, 18, 24));
    layer()->setCornerRadius(26);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.08));
}

// The field is held by a shared pointer and could outlast the view if something else holds it, so
// its text is emptied explicitly.
OnboardingView::~OnboardingView()
{
    clearPassword();
}

// Done once, as the fields live as long as the view. A change in one of these four hides the hint
// and, for name and handle, restores the box's border.
void OnboardingView::wireFields()
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    for (auto* field :
        { m_nameField.get(), m_handleField.get(), m_emailField.get(), m_passwordField.get() }) {
        field->onTextChange = [weak, field] {
            // The view owns the field, so a living view means a living field.
            if (auto self = std::static_pointer_cast<OnboardingView>(weak.lock()))
                self->fieldChanged(*field);
        };
    }
}

// Wraps a method for a button's onTap. The button belongs to the view, so the closure holds it
// weakly to avoid a cycle; the locked pointer then keeps the view alive while the method runs.
std::function<void()> OnboardingView::action(void (OnboardingView::*method)())
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    return [weak, method] {
        if (auto self = std::static_pointer_cast<OnboardingView>(weak.lock()))
            (self.get()->*method)();
    };
}

void OnboardingView::registerIn(const std::shared_ptr<TickLoop>& clock)
{
    if (clock)
        clock->add(std::static_pointer_cast<OnboardingView>(shared_from_this()));
}

void OnboardingView::advance(double seconds)
{
    if (m_step == 2) {
        m_appearanceEditor->advance(seconds);
        return;
    }
    if (m_step != 5 || !m_heroRig)
        return;
    m_heroRig->advance(seconds);
    // Comparing the phase before and after the step plays the wave once, however uneven the ticks.
    // Were heroWaveAt 1.0, a tick from 0.99 to 1.006 would play it, and the next, starting at
    // 1.006, would not.
    const double before = m_heroPhase;
    m_heroPhase += seconds;
    if (before < heroWaveAt && m_heroPhase >= heroWaveAt)
        m_heroRig->play(PingGesture::wave);
}

// Does no checking of its own; a step with conditions must test them first, as identityNext does.
void OnboardingView::goNext()
{
    if (m_step >= lastStep) {
        finish();
        return;
    }
    ++m_step;
    rebuild();
}

// m_entryStep is the floor: with an entry at 1, step 1 cannot lead back to the sign-in.
// addNextButton uses the same comparison to decide whether to show the back button.
void OnboardingView::goBack()
{
    if (m_entryStep >= m_step)
        return;
    --m_step;
    rebuild();
}

void OnboardingView::showLoginStep()
{
    m_step = 0;
    rebuild();
}

// Opens step 1, the preset pick, not the name form, and makes it the earliest step the back button
// can reach.
void OnboardingView::showIdentityStep()
{
    m_step = 1;
    m_entryStep = 1;
    rebuild();
}

void OnboardingView::clearPassword()
{
    m_passwordField->setText({});
}

// Not a plain query on step 2: it sets the editor's frame, look and mode to measure its rows.
// buildLookEditor sets the frame again afterwards, so the 600 by 400 here serves the measuring
// alone.
kit::Size OnboardingView::desiredSize()
{
    if (m_step != 2)
        return size;
    m_appearanceEditor->setFrame({ 0, 0, 600, 400 });
    m_appearanceEditor->setLook(m_look);
    m_appearanceEditor->setMode(AppearanceEditorView::Mode::quick);
    m_appearanceEditor->relayout(false);
    const std::optional<double> screen = mainScreenVisibleHeight ? mainScreenVisibleHeight() : std::nullopt;
    // The window stays 40 short of the visible screen height, or at 860 when that is unknown. Rows
    // of 500 ask for 760; on a visible height of 700 the result is 660.
    const double cap = screen ? *screen - 40 : 860;
    return { 640, std::min(cap, m_appearanceEditor->rowsHeight() + 260) };
}

void OnboardingView::rebuild()
{
    // A rebuild may run inside a callback of a subview it removes, or resize the window around it.
    auto keep = shared_from_this();
    removeAllSubviews();
    // These point at the subviews just removed. Left set, they would let showHint write to a label
    // no longer shown, or advance() drive an old head.
    m_nameBox.reset();
    m_handleBox.reset();
    m_hintLabel.reset();
    m_presetGrid.reset();
    m_inviteNote.reset();
    m_nextButton.reset();
    m_backButton.reset();
    m_stepDots.reset();
    m_heroRig.reset();
    m_heroPhase = 0;

    // The size must be settled before a step is built, because the build methods place everything
    // from bounds(). onResize is told only of a real change.
    const kit::Size wanted = desiredSize();
    if (frame().size != wanted) {
        setFrameSize(wanted);
        if (auto resized = onResize)
            resized(wanted);
    }

    switch (m_step) {
    // authenticate is read at each build, so setting or clearing it changes the screen only at the
    // next rebuild.
    case 0:
        if (authenticate)
            buildSignIn();
        else
            buildWelcome();
        break;
    case 1:
        buildPresetPick();
        break;
    case 2:
        buildLookEditor();
        break;
    case 3:
        buildIdentity();
        break;
    case 4:
        buildFirstStatus();
        break;
    case 5:
        buildHero();
        break;
    default:
        buildFriends();
        break;
    }
    addStepDots();
}

// The y origin is at the bottom, while the steps give distances from the top edge. In a view 600
// high, a box 48 high placed 224 from the top gets y = 328.
double OnboardingView::top(double t, double height) const
{
    return bounds().height() - t - height;
}

void OnboardingView::addTitle(const std::string& text, double fontSize, double t)
{
    auto title = kit::Label::create(text);
    title->setFont(kit::Font::rounded(fontSize, kit::FontWeight::bold));
    title->setTextColor(kit::Color::white());
    // Sized to its text first, since both the centring and the vertical position need the fitted
    // size.
    title->sizeToFit();
    const kit::Size fitted = title->frame().size;
    title->setFrameOrigin({ (bounds().width() - fitted.width) / 2, top(t, fitted.height) });
    addSubview(title);
}

std::shared_ptr<kit::Label> OnboardingView::addSubtitle(const std::string& text, double t)
{
    auto subtitle = kit::Label::create(text);
    subtitle->setFont(kit::Font::rounded(13));
    subtitle->setTextColor(kit::Color::white(0.55));
    subtitle->sizeToFit();
    const kit::Size fitted = subtitle->frame().size;
    subtitle->setFrameOrigin({ (bounds().width() - fitted.width) / 2, top(t, fitted.height) });
    addSubview(subtitle);
    return subtitle;
}

// Returns the box so that callers can recolour it. The field is reused between builds, so it is
// framed and put into a new box each time; a box 320 wide leaves it 288.
std::shared_ptr<kit::View> OnboardingView::addFieldBox(
    const std::shared_ptr<kit::TextField>& field, double x, double width, double t)
{
    auto box = kit::View::create({ x, top(t, kFieldBoxHeight), width, kFieldBoxHeight });
    box->layer()->setBackgroundColor(kit::Color::white(0.06));
    box->layer()->setCornerRadius(14);
    box->layer()->setCornerCurve(kit::CornerCurve::continuous);
    box->layer()->setBorderWidth(1);
    box->layer()->setBorderColor(kit::Color::white(0.12));
    field->setFrame({ kFieldInBox, { width - 2 * kFieldInBox.x, kFieldHeight } });
    box->addSubview(field);
    addSubview(box);
    return box;
}

std::shared_ptr<OnboardingButton> OnboardingView::addButton(const std::string& title,
    OnboardingButton::Kind kind, double width, kit::Point origin, std::function<void()> onTap)
{
    auto button = OnboardingButton::create(title, kind, width);
    button->setFrameOrigin(origin);
    button->onTap = std::move(onTap);
    addSubview(button);
    return button;
}

void OnboardingView::addNextButton(const std::string& title, std::function<void()> onTap)
{
    const double W = bounds().width();
    const double height = OnboardingButton::height(OnboardingButton::Kind::filled);
    // With a width of 160, starting at W - 200 leaves a margin of 40 on the right, the same as the
    // back button has on the left.
    m_nextButton = addButton(title, OnboardingButton::Kind::filled, kNextWidth,
        { W - 200, kButtonsTopFromBottom - height }, std::move(onTap));
    if (m_entryStep < m_step) {
        const double backHeight = OnboardingButton::height(OnboardingButton::Kind::outlined);
        m_backButton = addButton("‹ назад", OnboardingButton::Kind::outlined, kBackWidth,
            { 40, kButtonsTopFromBottom - backHeight }, action(&OnboardingView::goBack));
    }
}

void OnboardingView::addStepDots()
{
    // One pitch per gap plus the last dot: seven dots would take 6 * 14 + 8 = 92, which centres
    // the row exactly.
    const double width = (stepCount - 1) * kDotPitch + kDot;
    m_stepDots
        = kit::View::create({ (bounds().width() - width) / 2, kDotsTopFromBottom - kDot, width, kDot });
    for (int i = 0; i < stepCount; ++i) {
        auto dot = kit::Layer::create();
        dot->setName("onboarding.dot");
        dot->setAnchorPoint({ 0, 0 });
        dot->setFrame({ i * kDotPitch, 0, kDot, kDot });
        dot->setCornerRadius(kDot / 2);
        dot->setBackgroundColor(
            i == m_step ? kit::Color::fromRGB255(255, 179, 122) : kit::Color::white(0.18));
        m_stepDots->layer()->addSublayer(dot);
    }
    addSubview(m_stepDots);
}

// Does nothing on steps without a hint label, so callers need not know which step is showing.
void OnboardingView::showHint(const std::string& text, Hint hint)
{
    if (!m_hintLabel)
        return;
    m_hintLabel->setText(text);
    m_hintLabel->setTextColor(hint == Hint::error ? errorColour() : neutralColour());
    m_hintLabel->setHidden(false);
}

// Reaches whichever line the current step has: the hint on the sign-in and name steps, the note on
// the invitation step. On other steps the text is dropped.
void OnboardingView::showInviteNotice(const std::string& text)
{
    showHint(text, Hint::neutral);
    if (m_inviteNote) {
        m_inviteNote->setText(text);
        m_inviteNote->setHidden(false);
    }
}

// No start state means no status at all. Otherwise the activity carries the owner's words, and
// availability is added only if the state has one.
std::optional<OwnerNowStatus> OnboardingView::Result::startNowStatus() const
{
    if (!startState)
        return std::nullopt;
    std::optional<OwnerNowElement> availability;
    if (startState->availability)
        availability = OwnerNowElement(*startState->availability);
    return OwnerNowStatus(OwnerNowElement(startState->activity, ownWords), availability);
}

void OnboardingView::finish()
{
    // One result for the life of the flow: a second press of "Готово" would make the owner's
    // choices land twice (and the friend requests go out twice).
    if (m_finished || !onFinish)
        return;
    Result result;
    // Goes through the rules again, so a field left empty or unfit gives none instead of raw text.
    result.name = OnboardingRules::resultName(m_nameField->text());
    result.handle = OnboardingRules::resultHandle(m_handleField->text());
    result.appearance = m_look;
    const auto& states = HeadPresets::startStates();
    if (m_startIndex && *m_startIndex >= 0 && static_cast<size_t>(*m_startIndex) < states.size())
        result.startState = states[static_cast<size_t>(*m_startIndex)];
    // Typed words win over a picked state's title but keep its emoji, activity and availability.
    // With nothing picked they make a state of their own, so "пилю питч" becomes "Пилю питч" with
    // the activity "around". The words are moved only after the title has its copy.
    if (std::string words = OnboardingRules::ownWords(m_customStatusField->text()); !words.empty()) {
        if (result.startState)
            result.startState->title = words;
        else
            result.startState = HeadPresets::StartState {
                .title = words, .emoji = "💬", .activity = "around", .availability = std::nullopt
            };
        result.ownWords = std::move(words);
    }
    result.addFriendBot = m_addBot;
    // Set before the call, so a press arriving while onFinish runs is already refused.
    m_finished = true;
    // The shell closes the window that holds this view.
    auto keep = shared_from_this();
    // Called through a copy, so the function stays intact even if the callee replaces or clears
    // onFinish.
    auto finished = onFinish;
    finished(result);
}

// Searches what is on screen now by exact title; a button from an earlier step is not found, and
// null means no match.
std::shared_ptr<OnboardingButton> OnboardingView::button(const std::string& title) const
{
    return findSubview<OnboardingButton>(
        *this, [&title](const OnboardingButton& button) { return button.title() == title; });
}

std::shared_ptr<kit::Label> OnboardingView::label(const std::string& text) const
{
    return findSubview<kit::Label>(*this, [&text](const kit::Label& label) {
        // A button's title is no label of the step.
        return label.text() == text && !dynamic_cast<const OnboardingButton*>(label.superview());
    });
}

} // namespace vidar
