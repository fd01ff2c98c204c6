/*
 * Edits an owner's look: a live preview head and a button for a ready-made look in one column, a
 * scrolling list of choices in the other. One table describes the rows, and the same code reads
 * and writes each axis through a member pointer. A pick or a tap on the button updates the look,
 * reports it through onChange, then has relayout rebuild the preview rig and the list's controls,
 * so selection marks are not patched in place. The constructor only creates the views; their
 * frames come from relayout.
 */
#include "rig/AppearanceEditorView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "model/OwnerPalette.h"
#include "rig/EditorControls.h"
#include "rig/KawaiiRig.h"

#include <algorithm>
#include <array>
#include <span>

namespace vidar {

// One row of the list: a label, the axis it writes, and either swatches from a palette or chips.
struct AppearanceEditorView::Row {
    const char* label;
    int64_t OwnerAppearance::*field;
    // Swatch rows: the colour of value i, for `count` values.
    kit::Color (*color)(int64_t) = nullptr;
    int count = 0;
    // Chip rows: the label of value i.
    std::span<const char* const> chips = {};
    // Shown in quick mode too.
    bool quick = false;
};

namespace {

// In these lists the position is the value: chip i writes i into the look. Moving a label or
// inserting one in the middle changes what existing values mean, so a new one belongs at the end.
constexpr std::array kHairStyles { "ирокез", "пучки", "шапка", "дреды", "длинные", "лысина" };
constexpr std::array kEyes { "плюс", "точка", "звезда", "сердце", "искра", "сонные", "кот" };
constexpr std::array kChest { "сердце", "нет", "звезда", "молния", "нота", "лапка", "смайл" };
constexpr std::array kGlasses { "нет", "круглые", "квадратные" };
constexpr std::array kEarrings { "нет", "кольца", "гвоздик" };
constexpr std::array kBeards { "нет", "щетина", "усы", "козлиная", "полная" };
constexpr std::array kBlush { "нет", "мягкие", "тёплые", "веснушки" };
constexpr std::array kTattoos { "нет", "крестик", "под глазом", "капля", "точки" };
constexpr std::array kBrows { "тонкие", "обычные", "густые" };
constexpr std::array kJaws { "круглое", "обычное", "угловатое" };
constexpr std::array kEyeSizes { "большие", "обычные", "узкие" };
constexpr std::array kNoses { "маленький", "обычный", "крупный" };

const kit::Color kPreviewFill = kit::Color::fromHex(0x1E1E25);

// Vertical steps of the list, in points: from the top to the first label, from a label to its
// controls, from a swatch row or the last line of chips to the next label, from one line of chips
// to the next, and below the last row.
constexpr double kListTop = 8;
constexpr double kLabelStep = 16;
constexpr double kSwatchRowStep = 39;
constexpr double kChipRowStep = 37;
constexpr double kChipLineStep = 26;
constexpr double kListBottom = 6;
// Controls start 8 points in; chips keep 6 points apart and off the right edge.
constexpr double kListInset = 8;
constexpr double kChipGap = 6;

} // namespace

const std::vector<AppearanceEditorView::Row>& AppearanceEditorView::table()
{
    using A = OwnerAppearance;
    // The quick rows have to stay first, because buildRows stops at the first row without the
    // flag. The table is static since tap handlers keep references to its rows.
    static const std::vector<Row> rows {
        { .label = "кожа", .field = &A::skinIndex, .color = OwnerPalette::skin, .count = 5, .quick = true },
        { .label = "причёска", .field = &A::hairStyle, .chips = kHairStyles, .quick = true },
        { .label = "цвет волос",
            .field = &A::hairIndex,
            .color = OwnerPalette::hair,
            .count = 6,
            .quick = true },
        { .label = "худи", .field = &A::hoodieIndex, .color = OwnerPalette::hoodie, .count = 4 },
        { .label = "глаза", .field = &A::eyeSymbol, .chips = kEyes },
        { .label = "значок", .field = &A::chestIcon, .chips = kChest },
        { .label = "очки", .field = &A::glasses, .chips = kGlasses },
        { .label = "серьги", .field = &A::earring, .chips = kEarrings },
        { .label = "борода", .field = &A::beard, .chips = kBeards },
        { .label = "румяна", .field = &A::blush, .chips = kBlush },
        { .label = "метка", .field = &A::tattoo, .chips = kTattoos },
        { .label = "брови", .field = &A::browWeight, .chips = kBrows },
        { .label = "лицо", .field = &A::jaw, .chips = kJaws },
        { .label = "размер глаз", .field = &A::eyeScale, .chips = kEyeSizes },
        { .label = "нос", .field = &A::noseSize, .chips = kNoses },
    };
    return rows;
}

std::shared_ptr<AppearanceEditorView> AppearanceEditorView::create()
{
    std::shared_ptr<AppearanceEditorView> editor(new AppearanceEditorView);
    std::weak_ptr<AppearanceEditorView> weak = editor;
    // Set here rather than in the constructor, where no shared_ptr owns the editor yet and a weak
    // pointer to it would be empty.
    editor->m_randomButton->onTap = [weak] {
        if (auto editor = weak.lock())
            editor->randomize();
    };
    return editor;
}

AppearanceEditorView::AppearanceEditorView()
    : kit::View({ 0, 0, 300, 320 })
    , m_look(OwnerAppearance::default_())
    , m_previewBox(kit::Layer::create())
    , m_scroll(kit::ScrollView::create())
    , m_doc(EditorDoc::create())
    , m_randomButton(EditorButton::create("случайный облик"))
{
    m_previewBox->setName("editor.preview");
    m_previewBox->setCornerRadius(20);
    m_previewBox->setCornerCurve(kit::CornerCurve::continuous);
    m_previewBox->setMasksToBounds(true);
    m_previewBox->setBackgroundColor(kPreviewFill);
    layer()->addSublayer(m_previewBox);
    addSubview(m_randomButton);
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);
}

AppearanceEditorView::~AppearanceEditorView() = default;

// Without a mode the current one stays. The list goes back to its top, and onChange is not called,
// so a caller can load stored values without hearing them back.
void AppearanceEditorView::configure(const OwnerAppearance& look, std::optional<Mode> mode)
{
    m_look = look;
    if (mode)
        m_mode = *mode;
    relayout(false);
}

void AppearanceEditorView::relayout(bool preserveScroll)
{
    const double width = bounds().width();
    const double height = bounds().height();
    // Read before buildRows empties the document, which may move the scroll position.
    const double remembered = m_scroll->visibleOrigin().y;

    // The preview column: as wide as 42 % of the editor within 150...200, a little taller than wide,
    // and centred vertically with the button under it.
    const double pw = std::max(std::min(width * 0.42, 200.0), 150.0);
    // The height leaves room for the button, the margins and the gap, but does not go below 180.
    // In an editor of 300 by 320, pw is 126 raised to 150, ph is 201 and by is (320 - 243) / 2 =
    // 38.5.
    const double ph = std::max(std::min(pw * 1.34, height - 24 - 30 - 16), 180.0);
    const double by = std::max((height - (ph + 12 + 30)) * 0.5, 12.0);
    m_randomButton->setFrame({ 12, by, pw, 30 });
    {
        // The box jumps to its place; a layout never slides.
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        m_previewBox->setFrame({ 12, by + 30 + 12, pw, ph });
    }
    rebuildPreview();

    const double rx = pw + 12 + 16;
    // The list takes what remains after a 16-point gap and a 12-point margin: 110 points in that
    // same editor.
    const double rw = width - rx - 12;
    buildRows(rw);

    const double viewport = height - 24;
    m_scroll->setFrame({ rx, 12, rw, viewport });
    // Rows shorter than the viewport get a document of its height and so nothing to scroll. For
    // taller ones the remembered offset is cut to the last position the new rows allow.
    m_doc->setFrameSize({ rw, std::max(m_rowsHeight, viewport) });
    const double offset = preserveScroll ? std::min(remembered, std::max(m_rowsHeight - viewport, 0.0)) : 0;
    m_scroll->scrollToPoint({ 0, offset });
}

void AppearanceEditorView::rebuildPreview()
{
    // The rig is replaced, not updated, so the old head has to leave the box first or two would be
    // drawn there.
    if (m_previewRig)
        m_previewRig->rootLayer()->removeFromSuperlayer();
    auto rig = KawaiiRig::create(m_look.preset(), m_look.style());
    rig->set(VitalMode::awake(1.0));
    // A fresh head should not greet the owner with a blink.
    rig->openEyes(1.8);

    const kit::Rect box = m_previewBox->bounds();
    // Fits the 80 by 100 head by the tighter side and leaves 8 % free: a box of 150 by 201 gives
    // min(2.01, 1.875) × 0.92 = 1.725.
    const double scale = std::min(box.height() / 100, box.width() / 80) * 0.92;
    const auto& head = rig->rootLayer();
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        head->setAnchorPoint({ 0.5, 0.5 });
        head->setBounds({ 0, 0, 80, 100 });
        head->setPosition(box.center());
        head->setTransform(kit::Transform3D::makeScale(scale, scale));
    }
    // Runs 0.15 seconds before the head enters the box, so the rig's very first state is not what
    // appears.
    for (int step = 0; step < 3; ++step)
        rig->advance(0.05);
    m_previewBox->addSublayer(head);
    m_previewRig = std::move(rig);
}

void AppearanceEditorView::buildRows(double width)
{
    m_doc->removeAllSubviews();
    // Started afresh with the rows: entries from the last layout would keep removed controls
    // alive.
    m_interactives = { m_randomButton };
    double y = kListTop;
    for (const Row& row : table()) {
        if (m_mode == Mode::quick && !row.quick)
            break;
        y = addLabel(row.label, y);
        // A row with a palette function gets swatches, the others chips; either way y comes back
        // as the place of the next label.
        y = row.color ? swatchRow(row, y) : chipRow(row, y, width);
    }
    if (m_mode == Mode::quick)
        y = addLabel(kQuickNote, y);
    m_rowsHeight = y + kListBottom;
}

double AppearanceEditorView::addLabel(const std::string& text, double y)
{
    auto label = kit::Label::create(text);
    label->setFont(kit::Font::rounded(9, kit::FontWeight::semibold));
    label->setTextColor(kit::Color::white(0.4));
    label->sizeToFit();
    label->setFrameOrigin({ kListInset, y });
    m_doc->addSubview(label);
    return y + kLabelStep;
}

double AppearanceEditorView::swatchRow(const Row& row, double y)
{
    // A stored value outside 0 to count - 1 matches no swatch, so none is marked.
    const int64_t selected = m_look.*row.field;
    for (int i = 0; i < row.count; ++i) {
        auto swatch = EditorSwatch::create(row.color(i), selected == i);
        // Swatches never wrap: a row wider than the list is cut off at its edge.
        swatch->setFrameOrigin({ kListInset + i * (24 + 8), y });
        std::weak_ptr<AppearanceEditorView> weak
            = std::static_pointer_cast<AppearanceEditorView>(shared_from_this());
        swatch->onTap = [weak, &row, i] {
            if (auto editor = weak.lock())
                editor->pick(row, i);
        };
        m_doc->addSubview(swatch);
        m_interactives.push_back(swatch);
    }
    return y + kSwatchRowStep;
}

double AppearanceEditorView::chipRow(const Row& row, double y, double width)
{
    const int64_t selected = m_look.*row.field;
    double x = kListInset;
    for (size_t i = 0; i < row.chips.size(); ++i) {
        auto chip = EditorChip::create(row.chips[i], selected == static_cast<int64_t>(i));
        const double cw = chip->frame().width();
        // The first chip of a line stays on it, however wide.
        if (x > kListInset && x + cw > width - kChipGap) {
            y += kChipLineStep;
            x = kListInset;
        }
        chip->setFrameOrigin({ x, y });
        x += cw + kChipGap;
        std::weak_ptr<AppearanceEditorView> weak
            = std::static_pointer_cast<AppearanceEditorView>(shared_from_this());
        chip->onTap = [weak, &row, i] {
            if (auto editor = weak.lock())
                editor->pick(row, static_cast<int>(i));
        };
        m_doc->addSubview(chip);
        m_interactives.push_back(chip);
    }
    // Counted from the last line: a row that wrapped once takes 26 + 37 = 63 points.
    return y + kChipRowStep;
}

void AppearanceEditorView::pick(const Row& row, int index)
{
    m_look.*row.field = index;
    if (onChange)
        onChange(m_look);
    // Comes last because it removes the very control whose tap is being handled. The row is still
    // valid then, as it lives in the static table.
    relayout(true);
}

void AppearanceEditorView::randomize()
{
    // Nothing here is random: each look follows from a step counter, so the sequence is fixed and
    // repeats after 60 steps. Step 3 gives skin 3, hair style 0, hair colour 4, hoodie 3, no
    // glasses, tattoo 1 and beard 4.
    const int n = m_randomStep + 1;
    m_randomStep = n;
    OwnerAppearance look = m_look;
    // The divisors for skin, hair and hoodie equal the number of choices in the table; a larger
    // one could produce a value that no control shows.
    look.skinIndex = n % 5;
    look.hairStyle = (2 * n) % 6;
    look.hairIndex = (3 * n + 1) % 6;
    look.hoodieIndex = n % 4;
    look.blush = n % 2 == 0 ? 1 : 0;
    look.earring = n % 3;
    look.tattoo = n % 3 == 0 ? 1 : 0;
    look.glasses = n % 3;
    look.beard = n % 5 == 3 ? 4 : 0;
    // These axes go back to 0, whatever the owner had picked. The copy starts from the current
    // look, so an axis not set here would carry over.
    look.eyeSymbol = 0;
    look.chestIcon = 0;
    look.browWeight = 0;
    look.jaw = 0;
    look.eyeScale = 0;
    look.noseSize = 0;
    m_look = look;
    if (onChange)
        onChange(m_look);
    // Unlike a pick, this sends the list back to its top.
    relayout(false);
}

void AppearanceEditorView::advance(double seconds)
{
    // No rig exists before the first layout, and until then passing time does nothing.
    if (m_previewRig)
        m_previewRig->advance(seconds);
}

kit::View* AppearanceEditorView::interactiveView(kit::Point point) const
{
    // Controls are asked before the scroll view that holds the rows. Chips on one line stand 6
    // points apart, so their 2-point margins do not overlap and the order among them does not
    // matter.
    for (const auto& view : m_interactives) {
        if (!view->superview())
            continue;
        const kit::Point local = view->convertPointFromView(point, this);
        if (view->bounds().insetBy(-2, -2).contains(local))
            return view.get();
    }
    // A point between the controls still yields the scroll view, so the whole list area responds.
    if (m_scroll->frame().contains(point))
        return m_scroll.get();
    return nullptr;
}

} // namespace vidar
