/*
 * Shows an editable draft of a status as three columns of tabs and chips, a caption and, when the
 * edited axis has an element, a text field. A tap follows one path: commit the field's text into
 * the draft, change the draft, then call layout(), which rebuilds the tabs, chips and caption from
 * the draft. layout() also refills the field, so text not committed before it is lost. show()
 * starts a new opening on a fresh draft, and hide() hands the draft out through onCommit once per
 * opening. The count of openings lets a late hide completion see that it is out of date.
 */
#include "panels/NowComposerView.h"

#include "cards/PopupText.h"
#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Snapshot.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "panels/FlippedStackView.h"
#include "panels/NowPresetChip.h"
#include "panels/NowTabButton.h"
#include "panels/PopoverChrome.h"
#include "rig/CloseGlyphButton.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kInset = 14;
// A column of 256 and a gap of 16. The columns start at x 14, 286 and 558, and the last one ends
// at 814.
constexpr double kColumnStep = 272;
constexpr double kColumnWidth = 256;
constexpr double kTabGap = 6;
constexpr double kChipGap = 5;
constexpr double kChipRowStep = 31;
constexpr double kMinimumChipArea = 62;
constexpr kit::Size kFieldBox { 528, 26 };
constexpr double kHide = 0.14;
constexpr double kContentFade = 0.16;

double columnX(size_t column)
{
    return kInset + kColumnStep * static_cast<double>(column);
}

} // namespace

std::shared_ptr<NowComposerView> NowComposerView::create()
{
    auto composer = std::shared_ptr<NowComposerView>(new NowComposerView);
    composer->build();
    return composer;
}

NowComposerView::NowComposerView()
    : kit::View({ 0, 0, kWidth, 420 })
{
    popover::styleSurface(*this, kit::Color::fromRGB255(20, 20, 25), kit::Color::white(0.1));
    layer()->setMasksToBounds(true);
    setAlpha(0);
    setHidden(true);
}

void NowComposerView::build()
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto composer = [weak] { return std::static_pointer_cast<NowComposerView>(weak.lock()); };

    m_scroll = kit::ScrollView::create({ 0, 0, kWidth, kMinimumChipArea });
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_doc = FlippedStackView::create();
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);

    // The box is made here but not added to the composer. layout() attaches it when the edited
    // axis has an element and detaches it otherwise, and showsField() reads that attachment as the
    // state.
    m_fieldBox = kit::View::create({ { kInset, 0 }, kFieldBox });
    m_fieldBox->layer()->setBackgroundColor(kit::Color::white(0.08));
    m_fieldBox->layer()->setCornerRadius(8);
    m_fieldBox->layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_field = kit::TextField::create({ 8, 4.5, 512, 17 });
    m_field->setPlaceholder("свой текст…");
    m_field->setTextColor(kit::Color::white(0.92));
    m_field->setFont(kit::Font::system(12));
    m_field->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    m_field->onAction = [composer] {
        if (auto self = composer())
            self->fieldReturned();
    };
    // Cancelling closes through hide(), so the typed text is committed and not dropped.
    m_field->onCancel = [composer] {
        if (auto self = composer())
            self->hide();
    };
    m_fieldBox->addSubview(m_field);

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->onTap = [composer] {
        if (auto self = composer())
            self->hide();
    };
    addSubview(m_closeButton);
}

std::string NowComposerView::caption() const
{
    return m_caption ? m_caption->text() : std::string();
}

bool NowComposerView::showsField() const
{
    return m_fieldBox->superview() == this;
}

void NowComposerView::show(kit::Point origin, const std::optional<OwnerNowStatus>& status, double heightCap)
{
    m_heightCap = heightCap;
    // The draft must be reset before layout(), which draws from it. Raising m_openings makes the
    // completion of an earlier hide() stale, so it cannot hide the composer again.
    m_draft.reset(status);
    m_didCommit = false;
    ++m_openings;
    // The layout comes before the new origin is set, so an onHeightChanged raised from here still
    // sees the old origin and isShown state.
    layout(Animate::no);
    setFrameOrigin(origin);
    setHidden(false);
    m_isShown = true;
    // The entrance starts 12 points lower and at 96 % of the size, and springs to the identity
    // transform. The frame itself is already final.
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -12, 0).scaled(0.96, 0.96);
    layer()->addAnimation(
        kit::SpringAnimation(std::string(kit::LayerKey::transform), from, kit::Transform3D(), 16, 200, 0.7),
        "in");
    layer()->addAnimation(kit::BasicAnimation(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.16), "fade");
    setAlpha(1);
}

void NowComposerView::hide()
{
    if (!m_isShown)
        return;
    // The commit below may reach far into the shelf.
    auto self = shared_from_this();
    // The text must be in the draft before onCommit passes the draft on below.
    commitField();
    if (window())
        window()->makeFirstResponder(nullptr);
    // Cleared before onCommit, so a hide() called from inside that callback returns at its first
    // check.
    m_isShown = false;
    if (!m_didCommit) {
        m_didCommit = true;
        if (onCommit)
            onCommit(m_draft.status());
    }
    // The shown flag alone would not do. If opening 3 is hidden, opening 4 shown and hidden again
    // at once, the first completion finds m_isShown false, but 3 is not 4, so it leaves the second
    // fade to finish.
    const uint64_t opening = m_openings;
    std::weak_ptr<kit::View> weak = weak_from_this();
    kit::ViewAnimationGroup::run(
        kHide, [this] { setAlpha(0); },
        [weak, opening] {
            auto composer = std::static_pointer_cast<NowComposerView>(weak.lock());
            // Shown again meanwhile: the new opening keeps the composer.
            if (!composer || composer->m_isShown || composer->m_openings != opening)
                return;
            composer->setHidden(true);
            if (composer->onHidden)
                composer->onHidden();
        });
}

void NowComposerView::commitField()
{
    // The text goes to the axis the draft is editing at this moment. Call this before anything
    // that changes that axis, or the text would land on the wrong one.
    m_draft.commitText(m_field->text());
}

void NowComposerView::fieldReturned()
{
    commitField();
    if (window())
        window()->makeFirstResponder(nullptr);
    // Without a main queue the text is still committed; just the redraw is left out.
    if (!core::MainQueue::hasMain())
        return;
    // After the key is handled, so that the field is done with it before the tabs and caption follow.
    std::weak_ptr<kit::View> weak = weak_from_this();
    core::MainQueue::main().async([weak] {
        if (auto composer = std::static_pointer_cast<NowComposerView>(weak.lock()))
            composer->layout(Animate::yes);
    });
}

// Fills one column with chips, left to right in rows, and returns the height they take. Rows are
// placed by their distance from the top of the scrolled document. With x0 = 14, width 256 and
// chips 100 wide, the first two stand at 14 and 119; the third would run from 224 to 324, past
// 270, so it goes to x 14 at top 31.
double NowComposerView::layoutChips(NowElementKind axis, double x0, double width)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    const auto current = m_draft.element(axis);
    double x = x0;
    double top = 0;
    auto place = [&](std::shared_ptr<NowPresetChip> chip) {
        const double chipWidth = chip->frame().width();
        // A chip wider than the column still starts a row of its own.
        if (x > x0 && x + chipWidth > x0 + width) {
            top += kChipRowStep;
            x = x0;
        }
        chip->setFrameOrigin({ x, top });
        m_doc->addSubview(chip);
        x += chipWidth + kChipGap;
        m_interactive.push_back(std::move(chip));
    };

    // The "—" chip is the chosen one while the axis has no element.
    auto none = NowPresetChip::create("—", "", !current);
    none->onTap = [weak, axis] {
        auto self = std::static_pointer_cast<NowComposerView>(weak.lock());
        if (!self)
            return;
        // The commit comes first because clear() may give the field back to the activity, and
        // layout() then overwrites its text.
        self->commitField();
        self->m_draft.clear(axis);
        self->layout(Animate::yes);
    };
    place(std::move(none));
    for (const auto& preset : NowCatalog::presets(axis)) {
        auto chip = NowPresetChip::create(preset.label, preset.emoji, current && current->key == preset.key);
        // The closure keeps its own copy of the key. Picking the lit chip again keeps the custom
        // text, including what was just committed.
        chip->onTap = [weak, axis, key = preset.key] {
            auto self = std::static_pointer_cast<NowComposerView>(weak.lock());
            if (!self)
                return;
            self->commitField();
            self->m_draft.pick(axis, key);
            self->layout(Animate::yes);
        };
        place(std::move(chip));
    }
    // The top of the last row plus one chip, so a single row gives exactly the chip height.
    return top + NowPresetChip::kHeight;
}

// Works in two passes: first everything is built and measured with distances from the top, then
// the total height is known and each piece is placed from the bottom, as the composer's y axis
// points up.
void NowComposerView::layout(Animate animate)
{
    const bool fades = animate == Animate::yes && m_isShown && window();
    // The picture of the old content has to be taken before the views below are removed. If
    // rendering fails, the change simply happens without a fade.
    std::optional<kit::Image> before;
    if (fades) {
        if (auto image = kit::renderToImage(*layer(), bounds().size, window()->backingScaleFactor()))
            before = std::move(*image);
    }
    const kit::Size oldSize = frame().size;

    const auto children = subviews();
    // The scroll view, field box and close button last for the composer's life; the header, tabs
    // and caption are made anew each time. The loop runs over a local list, so removing children
    // does not disturb it.
    for (const auto& child : children) {
        if (child != m_scroll && child != m_fieldBox && child != m_closeButton)
            child->removeFromSuperview();
    }
    m_doc->removeAllSubviews();
    m_interactive.clear();

    auto header = roundedLabel("статус", 12, kit::FontWeight::semibold, kit::Color::white(0.92));
    const double headerHeight = header->frame().height();
    const double tabRowTop = kInset + headerHeight + 12;

    // Tabs, placed by their tops once the height is known.
    std::vector<std::shared_ptr<NowTabButton>> tabs;
    std::weak_ptr<kit::View> weak = weak_from_this();
    const auto& status = m_draft.status();
    for (size_t column = 0; column < NowComposerDraft::columns().size(); ++column) {
        const auto& axes = NowComposerDraft::columns()[column];
        double x = columnX(column);
        for (const auto& slot : { std::optional<NowElementKind>(axes.first), axes.second }) {
            if (!slot)
                continue;
            const NowElementKind axis = *slot;
            // A status always has an activity, so that tab is marked as soon as there is a status;
            // the others need an element of their own.
            const bool marked = status && (axis == NowElementKind::activity || m_draft.element(axis));
            auto tab = NowTabButton::create(std::string(axis.title()), m_draft.editing() == axis, marked);
            tab->setFrameOrigin({ x, tabRowTop });
            x += tab->frame().width() + kTabGap;
            // The tab of the axis already listed gets no action and is left out of m_interactive,
            // so a click on it finds no control.
            if (axis != m_draft.shownAxes()[column]) {
                tab->onTap = [weak, axis] {
                    auto self = std::static_pointer_cast<NowComposerView>(weak.lock());
                    if (!self)
                        return;
                    // Opening a tab changes the listed axis, not the edited one, so the field
                    // stays on its axis and gets the committed text back from layout().
                    self->commitField();
                    if (self->m_draft.open(axis))
                        self->layout(Animate::yes);
                };
                m_interactive.push_back(tab);
            }
            tabs.push_back(std::move(tab));
        }
    }

    double chipContent = 0;
    for (size_t column = 0; column < m_draft.shownAxes().size(); ++column)
        chipContent
            = std::max(chipContent, layoutChips(m_draft.shownAxes()[column], columnX(column), kColumnWidth));

    const NowElementKind editing = m_draft.editing();
    const auto edited = m_draft.element(editing);
    std::string captionText = "выбери занятие — остальное по желанию";
    if (edited) {
        // A key the catalog does not know is shown as it is.
        const auto preset = NowCatalog::preset(editing, edited->key);
        captionText = "свой текст вместо «" + (preset ? preset->label : edited->key) + "»";
    }
    m_caption = roundedLabel(captionText, 10, kit::FontWeight::semibold, kit::Color::white(0.4));
    // With the field, the block holds 16 points down to the field, its height of 26 and 4 to
    // spare; without it, the caption alone.
    const double bottomBlock = edited ? 46 : 18;

    const double headerBlock = tabRowTop + NowTabButton::kHeight + 4;
    const double fixed = headerBlock + kInset + bottomBlock + kInset;
    // The chips get what the height cap leaves, but no more than they need and, when they need it,
    // at least 62. Content of 300 with 200 left gives 200 and scrolls; with 40 left it gives 62,
    // and the total then exceeds the cap.
    const double chipArea = std::min(chipContent, std::max(kMinimumChipArea, m_heightCap - fixed));
    const double total = fixed + chipArea;
    setFrameSize({ kWidth, total });

    header->setFrameOrigin({ kInset, total - kInset - headerHeight });
    addSubview(header);
    for (auto& tab : tabs) {
        // Until here the tab's y held its distance from the top; now it becomes a distance from
        // the bottom.
        const kit::Point top = tab->frame().origin;
        tab->setFrameOrigin({ top.x, total - top.y - tab->frame().height() });
        addSubview(tab);
    }
    m_scroll->setFrame({ 0, total - headerBlock - chipArea, kWidth, chipArea });
    m_doc->setFrameSize({ kWidth, chipContent });
    m_scroll->scrollToTop();

    const double captionTop = headerBlock + chipArea + kInset;
    m_caption->setFrameOrigin({ kInset, total - captionTop - m_caption->frame().height() });
    addSubview(m_caption);
    if (edited) {
        m_fieldBox->setFrameOrigin({ kInset, total - (captionTop + 16) - kFieldBox.height });
        if (m_fieldBox->superview() != this)
            addSubview(m_fieldBox);
        // Replaces whatever the field held, which is why the tap handlers commit first. An element
        // without custom text leaves the field empty to show its placeholder.
        m_field->setText(edited->text.value_or(""));
    } else if (m_fieldBox->superview()) {
        m_fieldBox->removeFromSuperview();
    }
    m_closeButton->setFrameOrigin({ 792, total - 34 });

    // Runs after the new frame is set, since fadeContent() aligns the old picture with the current
    // height.
    if (before)
        fadeContent(*before, oldSize);
    // Raised last, when all views are in place, so the owner may read the final frame.
    if (total != oldSize.height && onHeightChanged)
        onHeightChanged();
}

// Lays the old picture over the finished new content and fades it out. When the height grows from
// 300 to 360, the picture sits at y 60, so both tops are at 360.
void NowComposerView::fadeContent(const kit::Image& before, kit::Size size)
{
    // A layout during a running fade drops the earlier picture, so two never overlap.
    if (m_fade)
        m_fade->removeFromSuperlayer();
    auto fade = kit::Layer::create();
    fade->setName("composer.content");
    {
        kit::Transaction transaction;
        // Without this the layer's setup could itself be animated. Its lasting opacity is 0, so
        // when the animation ends the picture stays invisible until it is removed.
        kit::Transaction::setDisableActions(true);
        fade->setAnchorPoint({ 0, 0 });
        // The old picture keeps its top edge where the composer's top is now.
        fade->setFrame({ 0, frame().height() - size.height, size.width, size.height });
        fade->setContents(std::make_shared<const kit::Image>(before));
        fade->setContentsScale(window() ? window()->backingScaleFactor() : 2);
        fade->setZPosition(1000);
        fade->setOpacity(0);
        layer()->addSublayer(fade);
    }
    std::weak_ptr<kit::Layer> weakFade = fade;
    std::weak_ptr<kit::View> weak = weak_from_this();
    kit::Transaction transaction;
    kit::Transaction::setCompletion([weak, weakFade] {
        auto composer = std::static_pointer_cast<NowComposerView>(weak.lock());
        auto layer = weakFade.lock();
        if (!composer || !layer)
            return;
        layer->removeFromSuperlayer();
        // A newer fade may have taken m_fade meanwhile; it is cleared only if it still names this
        // layer.
        if (composer->m_fade == layer)
            composer->m_fade.reset();
    });
    fade->addAnimation(
        kit::BasicAnimation(std::string(kit::LayerKey::opacity), 1.0, 0.0, kContentFade), "content");
    m_fade = std::move(fade);
}

// Asks the close button first, then the field, then the tabs and chips, and last the scroll view.
kit::View* NowComposerView::interactiveView(kit::Point point) const
{
    if (m_closeButton->frame().contains(point))
        return m_closeButton.get();
    if (showsField() && m_fieldBox->frame().contains(point))
        return m_field.get();
    const bool inChips = m_scroll->frame().contains(point);
    for (const auto& control : m_interactive) {
        if (!control->isDescendant(this))
            continue;
        // A chip scrolled out of sight lies under the tabs or the caption: it takes nothing there.
        if (control->isDescendant(m_doc.get()) && !inChips)
            continue;
        // Chips live in the scrolled document, so the point is converted into each control's own
        // coordinates, which takes the scroll offset into account.
        if (control->bounds().contains(control->convertPointFromView(point, this)))
            return control.get();
    }
    // Gaps between chips belong to the scroll view.
    if (inChips)
        return m_scroll.get();
    return nullptr;
}

} // namespace vidar
