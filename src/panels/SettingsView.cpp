/*
 * Draws the settings panel and reports what the user changes in it. A configure call rebuilds the
 * content from the given settings: switch rows, a pill choice for who sees the status, a fixed
 * theme line and the close button. A release on a control first changes that control's own state,
 * then runs its callback, which passes the new value to the panel's onToggle or onPrivacy; nothing
 * here writes to the settings. The controls also go into one ordered list, and the lookups by row,
 * by segment and by point all depend on that order.
 */
#include "panels/SettingsView.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "rig/CloseGlyphButton.h"

#include <string>

namespace vidar {

namespace {

constexpr double kHide = 0.12;
constexpr double kInset = 16;
constexpr double kContentWidth = 232;
constexpr double kRowHeight = 30;
// Rows are 30 high, so a step of 36 leaves 6 points between them. That is enough for
// interactiveView to grow each row by 2 points without two neighbours overlapping.
constexpr double kRowStep = 36;
constexpr double kReleaseSlop = 2;

// A local static is built on the first call, so the colour does not depend on the order in which
// globals are initialised.
const kit::Color& peach()
{
    static const kit::Color colour = kit::Color::fromRGB255(255, 179, 122);
    return colour;
}

// The switch of a row: a rounded track and a white knob that slides to the right when on.
class SettingToggle final : public kit::View {
public:
    static constexpr kit::Size kSize { 38, 22 };

    static std::shared_ptr<SettingToggle> create(bool on)
    {
        return std::shared_ptr<SettingToggle>(new SettingToggle(on));
    }

    bool isOn() const { return m_isOn; }
    // Changes only the state and the drawing and calls nobody back; telling the owner is the job
    // of the row that holds the switch.
    void setOn(bool on, bool animated)
    {
        m_isOn = on;
        redraw(animated);
    }

private:
    explicit SettingToggle(bool on)
        : kit::View({ { 0, 0 }, kSize })
        , m_isOn(on)
        , m_track(kit::Layer::create())
        , m_knob(kit::Layer::create())
    {
        m_track->setName("setting.track");
        m_track->setAnchorPoint({ 0, 0 });
        m_track->setFrame(bounds());
        m_track->setCornerRadius(11);
        layer()->addSublayer(m_track);
        m_knob->setName("setting.knob");
        m_knob->setAnchorPoint({ 0, 0 });
        m_knob->setBounds({ 0, 0, 16, 16 });
        m_knob->setCornerRadius(8);
        m_knob->setBackgroundColor(kit::Color::white());
        m_knob->setShadowColor(kit::Color::black());
        m_knob->setShadowOpacity(0.25);
        m_knob->setShadowRadius(1.5);
        m_knob->setShadowOffset({ 0, -1 });
        layer()->addSublayer(m_knob);
        // Needs both layers and m_isOn in place. Without animation, a new switch appears at once
        // in its state instead of sliding there.
        redraw(false);
    }

    void redraw(bool animated)
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(!animated);
        m_track->setBackgroundColor(m_isOn ? peach().withAlpha(0.95) : kit::Color::white(0.14));
        // The knob is 16 wide in a track of 38 and keeps 3 points from either end: x is 3 when off
        // and 38 - 16 - 3 = 19 when on. A change of the track or knob size has to change these
        // numbers too.
        m_knob->setPosition({ m_isOn ? 19.0 : 3.0, 3 });
    }

    bool m_isOn;
    std::shared_ptr<kit::Layer> m_track;
    std::shared_ptr<kit::Layer> m_knob;
};

// One switch row: its title on the left, the switch on the right; a click anywhere on the row flips it.
class SettingRow final : public kit::View {
public:
    static std::shared_ptr<SettingRow> create(std::string_view title, bool on, double width)
    {
        return std::shared_ptr<SettingRow>(new SettingRow(title, on, width));
    }

    const std::shared_ptr<SettingToggle>& toggle() const { return m_toggle; }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    // The title and the switch are drawing, not targets: the row takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void(bool on)> onToggle;

protected:
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent& event) override
    {
        // Keeps the row alive to the end of the call: onToggle may lead to a new configure, which
        // drops the panel's references to this row while its callback is still running.
        auto self = shared_from_this();
        const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
        // The negative inset grows the bounds by 2 points on each side. The switch flips on
        // release, so a press dragged further out than that changes nothing.
        if (!bounds().insetBy(-kReleaseSlop, -kReleaseSlop).contains(point))
            return;
        // The switch flips before the callback runs, so a callback that asks the panel for isOn
        // already gets the new value.
        m_toggle->setOn(!m_toggle->isOn(), true);
        if (onToggle)
            onToggle(m_toggle->isOn());
    }

private:
    SettingRow(std::string_view title, bool on, double width)
        : kit::View({ 0, 0, width, kRowHeight })
        , m_toggle(SettingToggle::create(on))
    {
        auto label = roundedLabel(std::string(title), 12, kit::FontWeight::medium, kit::Color::white(0.88));
        label->setFrameOrigin({ 0, (kRowHeight - label->frame().height()) / 2 });
        addSubview(label);
        // The row is 30 high and the switch 22, so 4 points below it centre it; the x puts its
        // right edge on the row's right edge.
        m_toggle->setFrameOrigin({ width - SettingToggle::kSize.width, 4 });
        addSubview(m_toggle);
    }

    std::shared_ptr<SettingToggle> m_toggle;
};

// A choice between a few values: pills side by side on a faint track, the chosen one lit peach.
class SettingSegment final : public kit::View {
public:
    struct Option {
        std::string title;
        AppSettings::NowPrivacy value;
    };

    static std::shared_ptr<SettingSegment> create(
        const std::vector<Option>& options, AppSettings::NowPrivacy selected, double width)
    {
        return std::shared_ptr<SettingSegment>(new SettingSegment(options, selected, width));
    }

    AppSettings::NowPrivacy selected() const { return m_selected; }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void(AppSettings::NowPrivacy)> onPick;

protected:
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent& event) override
    {
        auto self = shared_from_this();
        const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
        // Each pill is grown by 1 point. With 3 points between pills, a strip of 1 point still
        // belongs to neither, so a release matches one pill at most; on that strip nothing is
        // picked.
        for (const auto& pill : m_pills) {
            if (!pill.frame.insetBy(-1, -1).contains(point))
                continue;
            // A release on the pill that is already chosen ends here, so onPick hears only of real
            // changes.
            if (pill.value == m_selected)
                return;
            m_selected = pill.value;
            recolour();
            if (onPick)
                onPick(m_selected);
            return;
        }
    }

private:
    // The frame is in the segment's own space. It is kept because mouseUp finds the pill by it,
    // while recolour needs the layer, the label and the value.
    struct Pill {
        std::shared_ptr<kit::Layer> layer;
        std::shared_ptr<kit::Label> label;
        AppSettings::NowPrivacy value;
        kit::Rect frame;
    };

    SettingSegment(const std::vector<Option>& options, AppSettings::NowPrivacy selected, double width)
        : kit::View({ 0, 0, width, 26 })
        , m_selected(selected)
    {
        layer()->setBackgroundColor(kit::Color::white(0.05));
        layer()->setCornerRadius(13);
        layer()->setCornerCurve(kit::CornerCurve::continuous);
        const auto count = static_cast<double>(options.size());
        // Takes a margin of 3 before, between and after the pills and shares out the rest. Two
        // pills in 232 points get (232 - 9) / 2 = 111.5 each, at x 3 and 117.5, and the second
        // ends at 229, 3 short of the edge.
        const double pillWidth = (width - (count + 1) * 3) / count;
        double x = 3;
        for (const auto& option : options) {
            const kit::Rect frame { x, 3, pillWidth, 20 };
            auto pill = kit::Layer::create();
            pill->setName("segment.pill");
            pill->setAnchorPoint({ 0, 0 });
            pill->setFrame(frame);
            pill->setCornerRadius(10);
            pill->setCornerCurve(kit::CornerCurve::continuous);
            layer()->addSublayer(pill);
            auto label = roundedLabel(option.title, 11, kit::FontWeight::semibold, kit::Color::white(0.5));
            const kit::Size size = label->frame().size;
            label->setFrameOrigin({ frame.midX() - size.width / 2, frame.midY() - size.height / 2 });
            addSubview(label);
            // Moving leaves the local pill and label empty, so this has to come after both have
            // been added to the view.
            m_pills.push_back({ std::move(pill), std::move(label), option.value, frame });
            x += pillWidth + 3;
        }
        recolour();
    }

    // Walks all the pills, so the one chosen before goes dark in the same pass that lights the new
    // one. If no pill has the selected value, none is lit.
    void recolour()
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        for (const auto& pill : m_pills) {
            const bool chosen = pill.value == m_selected;
            pill.layer->setBackgroundColor(chosen ? peach().withAlpha(0.16) : kit::Color::clear());
            pill.label->setTextColor(chosen ? kit::Color::fromRGB255(255, 196, 154) : kit::Color::white(0.5));
        }
    }

    AppSettings::NowPrivacy m_selected;
    std::vector<Pill> m_pills;
};

// Ties each toggle to its field in the settings. A new toggle needs a case here as well as a line
// in rows(); without the case its switch would start as off.
bool valueOf(const AppSettings& settings, SettingsView::Toggle toggle)
{
    using Toggle = SettingsView::Toggle;
    switch (toggle) {
    case Toggle::presence:
        return settings.showPresence;
    case Toggle::events:
        return settings.showEvents;
    case Toggle::quietHours:
        return settings.quietHours;
    case Toggle::alwaysOnTop:
        return settings.alwaysOnTop;
    case Toggle::compact:
        return settings.compact;
    case Toggle::showTogether:
        return settings.showTogether;
    case Toggle::notifications:
        return settings.systemNotifications;
    }
    return false;
}

} // namespace

// The order of this table is the order on the panel and also the index of each row in
// m_interactives, which row() and segment() rely on.
const std::vector<SettingsView::Row>& SettingsView::rows()
{
    static const std::vector<Row> table {
        { "Я на месте", Toggle::presence },
        { "Показывать события", Toggle::events },
        { "Кругу видно, с кем я вместе", Toggle::showTogether },
        { "Системные уведомления", Toggle::notifications },
        { "Тихие часы ночью", Toggle::quietHours },
        { "Поверх других окон", Toggle::alwaysOnTop },
        { "Компактный режим", Toggle::compact },
    };
    return table;
}

std::shared_ptr<SettingsView> SettingsView::create()
{
    return std::shared_ptr<SettingsView>(new SettingsView);
}

// The height of 320 is provisional: configure replaces it with the height of the real content. The
// view starts hidden and fully transparent. The close button is made once here and keeps its
// callback through every configure.
SettingsView::SettingsView()
    : kit::View({ 0, 0, kWidth, 320 })
    , m_closeButton(CloseGlyphButton::create())
{
    popover::styleSurface(*this, kit::Color::fromRGB255(18, 18, 24), kit::Color::white(0.1));
    setAlpha(0);
    setHidden(true);
    m_closeButton->onTap = [this] {
        // The button lives in this view: while it can be tapped, the view is there.
        if (onClose)
            onClose();
    };
}

// Can be called again at any time: the old rows and segment are dropped and new ones made, so
// pointers got earlier from row(), segment() or interactiveView() must not be kept across a call.
void SettingsView::configure(const AppSettings& settings)
{
    removeAllSubviews();
    m_interactives.clear();

    struct Item {
        std::shared_ptr<kit::View> view;
        double top;
    };
    std::vector<Item> items;

    auto title = roundedLabel("Настройки", 15, kit::FontWeight::semibold, kit::Color::white());
    items.push_back({ title, 16 });

    // The callbacks hold the panel weakly because the panel owns the controls that own the
    // callbacks; a strong reference would form a cycle and keep them all alive.
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Tops are measured downwards from the panel's upper edge until the total height is known.
    double top = 16 + title->frame().height() + 12;
    double lastRowTop = top;
    for (const auto& row : rows()) {
        auto view = SettingRow::create(row.label, valueOf(settings, row.toggle), kContentWidth);
        view->onToggle = [weak, toggle = row.toggle](bool on) {
            auto self = std::static_pointer_cast<SettingsView>(weak.lock());
            if (self && self->onToggle)
                self->onToggle(toggle, on);
        };
        items.push_back({ view, top });
        m_interactives.push_back(view);
        lastRowTop = top;
        top += kRowStep;
    }

    auto caption = roundedLabel("КОМУ ВИДЕН СТАТУС", 9.5, kit::FontWeight::semibold, kit::Color::white(0.4));
    // One step below the last row plus 6 more points. With a title 20 high, the first row is at
    // 48, the seventh at 48 + 6 * 36 = 264 and the caption at 306.
    const double captionTop = lastRowTop + kRowStep + 6;
    items.push_back({ caption, captionTop });

    auto segment = SettingSegment::create(
        { { "Друзья", AppSettings::NowPrivacy::friends }, { "Никто", AppSettings::NowPrivacy::nobody } },
        settings.nowPrivacy, kContentWidth);
    segment->onPick = [weak](AppSettings::NowPrivacy privacy) {
        auto self = std::static_pointer_cast<SettingsView>(weak.lock());
        if (self && self->onPrivacy)
            self->onPrivacy(privacy);
    };
    const double segmentTop = captionTop + caption->frame().height() + 8;
    items.push_back({ segment, segmentTop });
    m_interactives.push_back(segment);

    auto theme = kit::View::create({ 0, 0, kContentWidth, 22 });
    auto themeTitle = roundedLabel("Тема", 12, kit::FontWeight::medium, kit::Color::white(0.85));
    themeTitle->setFrameOrigin({ 0, (22 - themeTitle->frame().height()) / 2 });
    theme->addSubview(themeTitle);
    auto themeValue = roundedLabel("Тёмная", 11, kit::FontWeight::regular, kit::Color::white(0.35));
    themeValue->setFrameOrigin(
        { kContentWidth - themeValue->frame().width(), (22 - themeValue->frame().height()) / 2 });
    theme->addSubview(themeValue);
    // The segment is 26 high, so 38 leaves 12 points under it. The same 38 below, with a theme
    // line of 22, leaves 16 points at the bottom.
    const double themeTop = segmentTop + 38;
    items.push_back({ theme, themeTop });

    const double height = themeTop + 38;
    setFrameSize({ kWidth, height });
    for (const auto& item : items) {
        // Turns a distance from the upper edge into an origin counted from the lower one, which is
        // why the height comes first. In a panel 400 high, a row 30 high with top 48 gets y = 400
        // - 48 - 30 = 322.
        item.view->setFrameOrigin({ kInset, height - item.top - item.view->frame().height() });
        addSubview(item.view);
    }
    m_closeButton->setFrameOrigin({ 228, height - 26 - 10 });
    // removeAllSubviews took the button out along with the rows, so it is added again. It joins
    // the list last, after the segment, so that the indexes of the rows and the segment stay
    // right.
    addSubview(m_closeButton);
    m_interactives.push_back(m_closeButton);
}

kit::View* SettingsView::row(Toggle toggle) const
{
    const auto& table = rows();
    // The second bound covers the time before the first configure, when the list is still empty
    // and the answer is null.
    for (size_t i = 0; i < table.size() && i < m_interactives.size(); ++i) {
        if (table[i].toggle == toggle)
            return m_interactives[i].get();
    }
    return nullptr;
}

std::optional<bool> SettingsView::isOn(Toggle toggle) const
{
    // A null from row() passes through the cast as null, so an unfilled panel answers with no
    // value rather than with off.
    if (auto* view = dynamic_cast<SettingRow*>(row(toggle)))
        return view->toggle()->isOn();
    return std::nullopt;
}

kit::View* SettingsView::segment() const
{
    // The segment follows the rows directly in m_interactives, so the number of rows is its index.
    const size_t index = rows().size();
    return index < m_interactives.size() ? m_interactives[index].get() : nullptr;
}

std::optional<AppSettings::NowPrivacy> SettingsView::selectedPrivacy() const
{
    if (auto* view = dynamic_cast<SettingSegment*>(segment()))
        return view->selected();
    return std::nullopt;
}

void SettingsView::show(kit::Point origin)
{
    m_presence.show(*this, origin);
}

void SettingsView::hide()
{
    m_presence.hide(*this, kHide);
}

// The point is in the panel's space and is converted into each control's own. Controls are tried
// in list order, each grown by 2 points, and one that is in no view is skipped.
kit::View* SettingsView::interactiveView(kit::Point point) const
{
    for (const auto& control : m_interactives) {
        if (!control->superview())
            continue;
        const kit::Point local = control->convertPointFromView(point, this);
        if (control->bounds().insetBy(-2, -2).contains(local))
            return control.get();
    }
    return nullptr;
}

} // namespace vidar
