// Steps 1 to 4 of the first run: a preset look, the quick look editor, name and @handle, a first
// status.
#include "core/Unicode.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "panels/OnboardingRules.h"
#include "panels/OnboardingView.h"
#include "rig/AppearanceEditorView.h"
#include "rig/PresetGridView.h"

namespace vidar {

namespace {

// Builds the four steps that gather who the owner is and checks the one that can hold them back.
// Each build method lays out its controls from member state, and the controls write back into that
// state: the preset grid and the editor into m_look, the status buttons into m_startIndex. Typed
// text stays in the fields themselves, which outlive a rebuild. The name and handle step alone
// goes through validateIdentity before goNext; finish() later reads everything gathered here.
constexpr double kFieldWidth = 320;
constexpr double kStartWidth = 210;
// Two columns of 210 with a gap of 14 give the pitch of 224, and 224 + 210 is the 434 of
// kStatusWidth, so the buttons line up with the field below.
constexpr double kStartPitchX = 224;
constexpr double kStartPitchY = 78;
constexpr double kStatusWidth = 434;

// The resting border, white at 0.12 and 1 wide, matches the one addFieldBox draws and fieldChanged
// restores; change the three together.
void frameBox(const std::shared_ptr<kit::View>& box, bool faulty)
{
    if (!box)
        return;
    box->layer()->setBorderColor(faulty ? OnboardingView::errorColour() : kit::Color::white(0.12));
    box->layer()->setBorderWidth(faulty ? 1.5 : 1.0);
}

} // namespace

void OnboardingView::buildPresetPick()
{
    addTitle("Кто ты сегодня?", 24, 34);
    addSubtitle("Выбери наиболее близкий образ", 74);
    m_presetGrid = PresetGridView::create(HeadPresets::all(), 5);
    // Selected before the pick is listened to, so building reports no pick.
    m_presetGrid->select(m_presetIndex);
    // The view owns the grid and the grid owns this callback, so a strong pointer here would form
    // a cycle and neither would be freed.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_presetGrid->onPick = [weak](int index) {
        auto self = std::static_pointer_cast<OnboardingView>(weak.lock());
        const auto& looks = HeadPresets::all();
        if (!self || index < 0 || static_cast<size_t>(index) >= looks.size())
            return;
        self->m_presetIndex = index;
        // The whole look, also what the editor changed since.
        self->m_look = looks[static_cast<size_t>(index)];
    };
    const kit::Size grid = m_presetGrid->frame().size;
    m_presetGrid->setFrameOrigin({ (bounds().width() - grid.width) / 2, top(122, grid.height) });
    addSubview(m_presetGrid);
    addNextButton("Далее", action(&OnboardingView::goNext));
}

void OnboardingView::buildLookEditor()
{
    const double W = bounds().width();
    const double H = bounds().height();
    addTitle("Настрой под себя", 24, 22);
    addSubtitle("Сможешь кастомизировать в профиле", 56);
    // Leaves 92 above for the title and subtitle and 120 below for the next and back buttons,
    // whose top edge stands 118 from the bottom. desiredSize() allows for these margins when it
    // adds 260 to the rows' height.
    m_appearanceEditor->setFrame({ (W - 600) / 2, 120, 600, H - 92 - 120 });
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_appearanceEditor->onChange = [weak](const OwnerAppearance& look) {
        if (auto self = std::static_pointer_cast<OnboardingView>(weak.lock()))
            self->m_look = look;
    };
    // The editor is one object kept across rebuilds, so it is given the current look each time; a
    // preset picked on the step before would otherwise not show.
    m_appearanceEditor->setLook(m_look);
    m_appearanceEditor->setMode(AppearanceEditorView::Mode::quick);
    m_appearanceEditor->relayout(false);
    addSubview(m_appearanceEditor);
    addNextButton("Далее", action(&OnboardingView::goNext));
}

void OnboardingView::buildIdentity()
{
    const double x = (bounds().width() - kFieldWidth) / 2;
    addTitle("Как тебя звать?", 26, 120);
    addSubtitle("Имя и ник видят друзья.", 162);
    m_nameBox = addFieldBox(m_nameField, x, kFieldWidth, 224);
    m_handleBox = addFieldBox(m_handleField, x, kFieldWidth, 282);

    m_hintLabel = kit::Label::create();
    m_hintLabel->setFrame({ x + 4, top(336, 16), kFieldWidth - 8, 16 });
    m_hintLabel->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_hintLabel->setTextColor(errorColour());
    m_hintLabel->setHidden(true);
    addSubview(m_hintLabel);
    addNextButton("Далее", action(&OnboardingView::identityNext));
}

void OnboardingView::identityNext()
{
    if (validateIdentity())
        goNext();
}

// Checks the same forms that finish() sends: the name trimmed, the handle trimmed and without one
// leading at sign, so "@anna" is judged as "anna".
bool OnboardingView::validateIdentity()
{
    const bool nameValid = OnboardingRules::isValidName(core::trimWhitespaceAndNewlines(m_nameField->text()));
    const bool handleValid
        = OnboardingRules::isValidHandle(OnboardingRules::handleBody(m_handleField->text()));
    // Both boxes are marked before the first return, so two faults show two red frames, while the
    // single hint speaks of the name first.
    frameBox(m_nameBox, !nameValid);
    frameBox(m_handleBox, !handleValid);
    if (!nameValid) {
        showHint("Имя: буквы, 1–24 символа", Hint::error);
        return false;
    }
    if (!handleValid) {
        showHint("Ник: 3–20 символов — латиница, цифры, _", Hint::error);
        return false;
    }
    if (m_hintLabel)
        m_hintLabel->setHidden(true);
    return true;
}

void OnboardingView::buildFirstStatus()
{
    const double W = bounds().width();
    const double left = (W - kStatusWidth) / 2;
    addTitle("Чем занят прямо сейчас?", 24, 96);
    addSubtitle("Это первый статус — сменить можно в любой момент.", 138);
    const auto& states = HeadPresets::startStates();
    const double height = OnboardingButton::height(OnboardingButton::Kind::filled);
    std::weak_ptr<kit::View> weak = weak_from_this();
    for (size_t i = 0; i < states.size(); ++i) {
        const int index = static_cast<int>(i);
        const auto kind
            = m_startIndex == index ? OnboardingButton::Kind::filled : OnboardingButton::Kind::outlined;
        // Fills row by row: index 3 lands in column 1, row 1, at left + 224 and 278 from the top.
        // A third row would start at 356 and meet the subtitle at 362.
        addButton(states[i].emoji + "  " + states[i].title, kind, kStartWidth,
            { left + static_cast<double>(i % 2) * kStartPitchX,
                top(200 + static_cast<double>(i / 2) * kStartPitchY, height) },
            [weak, index] {
                if (auto self = std::static_pointer_cast<OnboardingView>(weak.lock()))
                    self->pickStart(index);
            });
    }
    addSubtitle("или своими словами", 362);
    addFieldBox(m_customStatusField, left, kStatusWidth, 386);
    // Read once, as the step is built; typing does not retitle the button.
    const bool chosen = m_startIndex || !core::trimWhitespaceAndNewlines(m_customStatusField->text()).empty();
    addNextButton(chosen ? "Далее" : "Пропустить", action(&OnboardingView::goNext));
}

// The rebuild redraws the buttons with the new one filled and turns the next button's title from
// skip to continue. Text already typed stays, as its field is a member.
void OnboardingView::pickStart(int index)
{
    m_startIndex = index;
    rebuild();
}

} // namespace vidar
