/*
 * Drives the appearance editor from outside: sizes it, lays it out, clicks it through a headless
 * window, then compares frames, colours and the reported look. Layout is an explicit step here, so
 * a test calls relayout or configure before it reads rows. The list is flat, with labels and
 * controls as siblings in one document view, and the helpers recover a row from the order of its
 * subviews. A layout replaces the controls and the preview rig, so views have to be looked up
 * again after a pick or a random draw. Rows are found by their visible Russian text, so a changed
 * title breaks the lookup as well as the title checks.
 */
#include "rig/AppearanceEditorView.h"

#include "kit/ClipView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Transform3D.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/OwnerPalette.h"
#include "rig/EditorControls.h"
#include "rig/KawaiiRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Color;
using kit::Rect;
using vidar::AppearanceEditorView;
using vidar::EditorChip;
using vidar::EditorSwatch;
using vidar::OwnerAppearance;
using Mode = AppearanceEditorView::Mode;

// Returns an editor that is already laid out, with its list at the top. Frame and mode come first
// because the layout reads both.
std::shared_ptr<AppearanceEditorView> editorOfSize(double width, double height, Mode mode = Mode::full)
{
    auto editor = AppearanceEditorView::create();
    editor->setFrame({ 0, 0, width, height });
    editor->setMode(mode);
    editor->relayout(false);
    return editor;
}

// The labels of the list, top to bottom.
std::vector<std::string> labels(const AppearanceEditorView& editor)
{
    std::vector<std::string> result;
    for (const auto& view : editor.doc()->subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get()))
            result.push_back(label->text());
    }
    return result;
}

// The controls that follow the label `row` in the list, in order.
std::vector<kit::View*> rowControls(const AppearanceEditorView& editor, const std::string& row)
{
    std::vector<kit::View*> result;
    // Becomes true at the matching label and ends the walk at the next one. An unknown row, or a
    // label with nothing after it such as the quick mode's note, gives an empty result. The
    // pointers are borrowed from the document view and must not be used after the next layout.
    bool inside = false;
    for (const auto& view : editor.doc()->subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get())) {
            if (inside)
                break;
            inside = label->text() == row;
        } else if (inside) {
            result.push_back(view.get());
        }
    }
    return result;
}

kit::View* control(const AppearanceEditorView& editor, const std::string& row, size_t index)
{
    auto controls = rowControls(editor, row);
    // An index past the end gives null rather than a crash, so a test can assert on the result
    // before it uses it.
    return index < controls.size() ? controls[index] : nullptr;
}

// Which controls of a row show as selected.
std::vector<size_t> selectedIn(const AppearanceEditorView& editor, const std::string& row)
{
    std::vector<size_t> result;
    auto controls = rowControls(editor, row);
    for (size_t i = 0; i < controls.size(); ++i) {
        // A row holds swatches or chips, and each type has its own flag for being chosen, hence
        // the two casts. Returning all chosen indices instead of the first lets the tests catch
        // two controls lit at once as well as none.
        if (auto* swatch = dynamic_cast<EditorSwatch*>(controls[i]); swatch && swatch->isSelected())
            result.push_back(i);
        if (auto* chip = dynamic_cast<EditorChip*>(controls[i]); chip && chip->isActive())
            result.push_back(i);
    }
    return result;
}

// The order matters: the list is compared with this as a whole, so moving a row in the editor
// means moving it here too.
const std::vector<std::string> kFullRows { "кожа", "причёска", "цвет волос", "худи", "глаза", "значок",
    "очки", "серьги", "борода", "румяна", "метка", "брови", "лицо", "размер глаз", "нос" };

// Pins the state between create and the first layout. The preview box, scroll view and random
// button exist already, while the rig, the rows and the list of interactive views do not. Even the
// button is absent from that list until a layout has run.
TEST(AppearanceEditorView, NothingIsBuiltBeforeTheFirstLayout)
{
    auto editor = AppearanceEditorView::create();
    EXPECT_EQ(editor->frame(), (Rect { 0, 0, 300, 320 }));
    EXPECT_EQ(editor->rowsHeight(), 0);
    EXPECT_EQ(editor->contentHeight(), 0);
    EXPECT_EQ(editor->previewRig(), nullptr);
    EXPECT_TRUE(editor->previewBox()->sublayers().empty());
    EXPECT_TRUE(editor->doc()->subviews().empty());
    EXPECT_TRUE(editor->interactives().empty());
    EXPECT_EQ(editor->look(), OwnerAppearance::default_());
    EXPECT_EQ(editor->mode(), Mode::full);
    EXPECT_EQ(editor->randomStep(), 1);
    EXPECT_TRUE(editor->doc()->isFlipped());
    EXPECT_EQ(editor->scroll()->documentView(), editor->doc().get());
    EXPECT_EQ(editor->scroll()->knobStyle(), kit::ScrollView::KnobStyle::light);
    EXPECT_EQ(editor->previewBox()->cornerRadius(), 20);
    EXPECT_EQ(editor->previewBox()->backgroundColor(), Color::fromHex(0x1E1E25));
    EXPECT_TRUE(editor->previewBox()->masksToBounds());
    EXPECT_EQ(editor->randomButton()->label()->text(), "случайный облик");
}

TEST(AppearanceEditorView, LayoutOfThePreviewColumnAndTheList)
{
    struct Case {
        double width, height;
        Rect button, preview, scroll;
    };
    // The expected numbers follow one rule. The preview is 42 % of the editor's width, held
    // between 150 and 200, and 1.34 times as high as wide. Button (30), gap (12) and preview are
    // centred as one column, with y growing upwards. For 400 x 400: 168 wide, 225.12 high, column
    // 267.12, so the button starts at (400 - 267.12) / 2 = 66.44. The list begins 16 right of the
    // preview and leaves 12 at the other edges: x 12 + 168 + 16 = 196, width 400 - 196 - 12 = 192.
    const Case cases[] = {
        // The head studio's editor: the preview at its widest.
        { 580, 782, { 12, 236, 200, 30 }, { 12, 278, 200, 268 }, { 228, 12, 340, 758 } },
        // The size the editor is made with: the preview at its narrowest.
        { 300, 320, { 12, 38.5, 150, 30 }, { 12, 80.5, 150, 201 }, { 178, 12, 110, 296 } },
        { 400, 400, { 12, 66.44, 168, 30 }, { 12, 108.44, 168, 225.12 }, { 196, 12, 192, 376 } },
        // Too low for the column: the preview keeps 180, the button 12, and the column overflows.
        { 300, 200, { 12, 12, 150, 30 }, { 12, 54, 150, 180 }, { 178, 12, 110, 176 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto editor = editorOfSize(c.width, c.height);
        // Button and preview frames come from fractional products such as 168 * 1.34, so they are
        // compared with a tolerance. The scroll frames here are whole numbers and are compared
        // exactly.
        auto near = [](Rect a, Rect b) {
            return std::abs(a.minX() - b.minX()) < 1e-9 && std::abs(a.minY() - b.minY()) < 1e-9
                && std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
        };
        EXPECT_TRUE(near(editor->randomButton()->frame(), c.button));
        EXPECT_TRUE(near(editor->previewBox()->frame(), c.preview));
        EXPECT_EQ(editor->scroll()->frame(), c.scroll);
        // The document view is at least as tall as the visible part of the list, which is the
        // editor's height less 12 at top and bottom. A short list therefore still fills the scroll
        // view.
        EXPECT_EQ(editor->doc()->frame().size,
            (kit::Size { c.scroll.width(), std::max(editor->rowsHeight(), c.height - 24) }));

        // The head fills 92 % of the box's shorter measure, in its middle.
        const auto& head = *editor->previewRig()->rootLayer();
        // The rig is drawn in an 80 x 100 space, so each side of the box is divided by its own
        // measure. At 580 x 782 the width decides: min(2.68, 2.5) * 0.92 = 2.3. In the lowest case
        // the height does: min(1.8, 1.875) * 0.92 = 1.656.
        const double scale = std::min(c.preview.height() / 100, c.preview.width() / 80) * 0.92;
        EXPECT_EQ(head.superlayer(), editor->previewBox().get());
        EXPECT_EQ(head.bounds(), (Rect { 0, 0, 80, 100 }));
        EXPECT_EQ(head.anchorPoint(), (kit::Point { 0.5, 0.5 }));
        EXPECT_EQ(head.position(), editor->previewBox()->bounds().center());
        EXPECT_EQ(head.transform(), kit::Transform3D::makeScale(scale, scale));
    }
}

TEST(AppearanceEditorView, EveryLayoutBuildsANewAwakeOpenEyedPreview)
{
    auto editor = editorOfSize(580, 782);
    auto first = editor->previewRig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mode(), vidar::VitalMode::awake(1.0));
    EXPECT_EQ(first->blinkProgress(), 0);
    // No blink is due while the owner takes in the new look.
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of 0.05 cover the first 1.5 seconds after the layout, and the eyes must
        // stay open at each step, not just at the end.
        editor->advance(0.05);
        EXPECT_EQ(first->blinkProgress(), 0) << "step " << i;
    }

    // The style is changed along with the hair because the rig takes it separately from the
    // preset, and both are checked below.
    OwnerAppearance look = OwnerAppearance::default_();
    look.styleRaw = "sticker";
    look.hairStyle = 3;
    editor->setLook(look);
    // Setting the look lays nothing out.
    EXPECT_EQ(editor->previewRig(), first);
    editor->relayout(false);
    EXPECT_NE(editor->previewRig(), first);
    // The old head must leave the box when the new one arrives. Otherwise each layout would stack
    // another head on top of the last, which the count of one sublayer also guards against.
    EXPECT_EQ(first->rootLayer()->superlayer(), nullptr);
    EXPECT_EQ(editor->previewBox()->sublayers().size(), 1u);
    EXPECT_EQ(editor->previewRig()->preset(), look.preset());
    EXPECT_EQ(editor->previewRig()->style(), vidar::KawaiiRig::Style::sticker);
}

TEST(AppearanceEditorView, RowsOfBothModes)
{
    // Wide enough that no chip row wraps.
    auto full = editorOfSize(1400, 500);
    EXPECT_EQ(labels(*full), kFullRows);
    // Height of the unwrapped list: 8 at the top, 16 for each of 15 labels, 39 for each of 3
    // swatch rows, 37 for each of 12 chip rows and 6 at the bottom, so 8 + 240 + 117 + 444 + 6 =
    // 815.
    EXPECT_EQ(full->rowsHeight(), 815);
    EXPECT_EQ(full->contentHeight(), 815);
    // The button, 19 swatches and 52 chips.
    EXPECT_EQ(full->interactives().size(), 1u + 5 + 6 + 4 + 52);
    EXPECT_EQ(full->interactives()[0], full->randomButton());

    auto quick = editorOfSize(1400, 500, Mode::quick);
    EXPECT_EQ(labels(*quick),
        (std::vector<std::string> { "кожа", "причёска", "цвет волос", "остальные оси — в профиле" }));
    // The same sums for three rows and the note: 8 + (16 + 39) + (16 + 37) + (16 + 39) + 16 + 6 =
    // 193. The note takes a label's height and has no controls, so it adds nothing to the
    // interactive views counted next.
    EXPECT_EQ(quick->rowsHeight(), 193);
    EXPECT_EQ(quick->interactives().size(), 1u + 5 + 6 + 6);

    // Where the rows start: labels at 8 from the left, controls 16 below their label.
    struct Place {
        std::string row;
        size_t index;
        kit::Point origin;
    };
    // Positions are in the flipped document view, so y grows downwards from the top of the list.
    // Swatches are 24 wide with gaps of 8, hence steps of 32. The last entry adds up everything
    // above the nose chips: 15 labels, 3 swatch rows and the 11 chip rows before it, which makes
    // 772.
    const Place places[] = {
        { "кожа", 0, { 8, 24 } },
        { "кожа", 4, { 8 + 4 * 32, 24 } },
        { "причёска", 0, { 8, 79 } },
        { "цвет волос", 5, { 8 + 5 * 32, 132 } },
        { "худи", 0, { 8, 187 } },
        { "глаза", 0, { 8, 242 } },
        { "нос", 0, { 8, 8 + 15 * 16 + 3 * 39 + 11 * 37 } },
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.row);
        auto* view = control(*full, place.row, place.index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frame().origin, place.origin);
    }
    for (const auto& view : full->doc()->subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get())) {
            EXPECT_EQ(label->frame().minX(), 8);
            EXPECT_EQ(label->font(), kit::Font::rounded(9, kit::FontWeight::semibold));
            EXPECT_EQ(label->textColor(), Color::white(0.4));
        }
    }
}

TEST(AppearanceEditorView, ChipsWrapOnlyAfterTheFirstOfALine)
{
    // Measure the eye chips where nothing wraps, then give the list just the room of the first three
    // (the third ending 6 points short of the edge): the third stays, the fourth wraps. A hair less
    // room and the third wraps too.
    auto wide = editorOfSize(1400, 500);
    auto eyes = rowControls(*wide, "глаза");
    ASSERT_EQ(eyes.size(), 7u);
    // Chip widths depend on the font, so the limit is measured instead of written down. The 6 is
    // the margin a chip must keep from the list's right edge in order to stay on its line.
    const double room = eyes[2]->frame().maxX() + 6;
    // The editor width whose list is `listWidth` wide: the preview column is 150 wide up to an
    // editor of 357 points, 42 % of the editor above.
    auto editorWithList = [](double listWidth) {
        // Inverts the layout rule. The list is the editor's width less the preview and 40 points
        // of margins, so a list of 100 needs 100 + 190 = 290. Past the 150 minimum the list is
        // 0.58 * width - 40, which gives the second formula. That one holds only until the preview
        // reaches its 200 cap, at a list of about 236. The check on the real width below catches
        // anything beyond.
        double width = listWidth + 150 + 28 + 12;
        if (width * 0.42 > 150)
            width = (listWidth + 40) / 0.58;
        auto editor = editorOfSize(width, 500);
        EXPECT_NEAR(editor->scroll()->frame().width(), listWidth, 1e-9);
        return editor;
    };
    auto editor = editorWithList(room + 0.01);
    auto wrapped = rowControls(*editor, "глаза");
    ASSERT_EQ(wrapped.size(), 7u);
    const double top = wrapped[0]->frame().minY();
    EXPECT_EQ(wrapped[2]->frame().origin, (kit::Point { eyes[2]->frame().minX(), top }));
    // A new line starts at the row's left edge, 26 lower: 22 for the chip and 4 between lines.
    EXPECT_EQ(wrapped[3]->frame().origin, (kit::Point { 8, top + 26 }));
    // The rest follows on the new line, 6 points apart.
    EXPECT_EQ(wrapped[4]->frame().minX(), wrapped[3]->frame().maxX() + 6);

    auto tighter = editorWithList(room - 0.01);
    auto rewrapped = rowControls(*tighter, "глаза");
    // The top is read again from this editor, because rows above the eyes may wrap differently at
    // the smaller width and push the whole row down.
    const double tighterTop = rewrapped[0]->frame().minY();
    EXPECT_EQ(rewrapped[1]->frame().origin, (kit::Point { eyes[1]->frame().minX(), tighterTop }));
    EXPECT_EQ(rewrapped[2]->frame().origin, (kit::Point { 8, tighterTop + 26 }));

    // A list narrower than any chip puts every chip alone on its line, at x 8.
    auto narrow = editorOfSize(300, 500);
    ASSERT_LT(narrow->scroll()->frame().width(), 120);
    auto noses = rowControls(*narrow, "нос");
    for (size_t i = 0; i < noses.size(); ++i)
        EXPECT_EQ(noses[i]->frame().origin.x, 8) << i;
    auto tiny = editorOfSize(200, 500);
    // 200 less the 150 preview and 40 of margins leaves 10, too narrow for any chip. The first
    // chip of a row still stays on the row's first line, so only 52 - 12 = 40 chips add a line:
    // 815 + 40 * 26 = 1855. Without that exception each row would begin with an empty line.
    ASSERT_EQ(tiny->scroll()->frame().width(), 10);
    // 52 chips on 52 lines: each chip row grows by 26 for every chip after its first.
    EXPECT_EQ(tiny->rowsHeight(), 815 + 26 * (52 - 12));
    for (const auto& view : rowControls(*tiny, "причёска"))
        EXPECT_EQ(view->frame().minX(), 8);
    // Swatches never wrap.
    EXPECT_EQ(control(*tiny, "цвет волос", 5)->frame().minX(), 8 + 5 * 32);
}

TEST(AppearanceEditorView, RandomizeFollowsAFixedSequencePerEditor)
{
    struct Expected {
        int64_t skin, hairStyle, hair, hoodie, blush, earring, tattoo, glasses, beard;
    };
    // The draw is a function of a step counter, not of a random source, so it can be tabulated. In
    // these rows skin is n mod 5, hair style 2n mod 6, hoodie n mod 4, and earring and glasses n
    // mod 3. For n = 7 that gives 2, 2, 3, 1 and 1. The counter starts at 1 and is raised before
    // use, so the first call draws n = 2.
    const Expected sequence[] = {
        { 2, 4, 1, 2, 1, 2, 0, 2, 0 }, // n = 2
        { 3, 0, 4, 3, 0, 0, 1, 0, 4 }, // n = 3
        { 4, 2, 1, 0, 1, 1, 0, 1, 0 }, // n = 4
        { 0, 4, 4, 1, 0, 2, 0, 2, 0 }, // n = 5
        { 1, 0, 1, 2, 1, 0, 1, 0, 0 }, // n = 6
        { 2, 2, 4, 3, 0, 1, 0, 1, 0 }, // n = 7
        { 3, 4, 1, 0, 1, 2, 0, 2, 4 }, // n = 8
    };
    auto editor = editorOfSize(580, 782);
    OwnerAppearance start = OwnerAppearance::default_();
    // These axes are not drawn. They start away from zero so that the test can see randomize put
    // them back to 0, while the style set below has to survive.
    start.eyeSymbol = 5;
    start.chestIcon = 3;
    start.browWeight = 2;
    start.jaw = 2;
    start.eyeScale = 1;
    start.noseSize = 2;
    start.styleRaw = "hybrid";
    editor->configure(start, std::nullopt);
    std::vector<OwnerAppearance> reported;
    editor->onChange = [&](const OwnerAppearance& look) { reported.push_back(look); };

    for (size_t i = 0; i < std::size(sequence); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i + 1);
        editor->randomize();
        const auto& e = sequence[i];
        OwnerAppearance expected { .skinIndex = e.skin,
            .hairStyle = e.hairStyle,
            .hairIndex = e.hair,
            .hoodieIndex = e.hoodie,
            .blush = e.blush,
            .earring = e.earring,
            .tattoo = e.tattoo,
            .glasses = e.glasses,
            .beard = e.beard,
            .eyeSymbol = 0,
            .chestIcon = 0,
            .browWeight = 0,
            .jaw = 0,
            .eyeScale = 0,
            .noseSize = 0,
            .styleRaw = "hybrid" };
        EXPECT_EQ(editor->look(), expected);
        // After call i + 1 the counter equals the n of the row just checked, so it names the look
        // on show and not the next one.
        EXPECT_EQ(editor->randomStep(), static_cast<int>(i) + 2);
        ASSERT_EQ(reported.size(), i + 1);
        EXPECT_EQ(reported.back(), expected);
    }

    // Another editor starts its own sequence from the beginning.
    auto other = editorOfSize(580, 782);
    // The first row again, skin 2 and hair style 4, which shows that the counter belongs to the
    // editor and is not shared, even after seven draws elsewhere.
    other->randomize();
    EXPECT_EQ(other->look().skinIndex, 2);
    EXPECT_EQ(other->look().hairStyle, 4);
}

TEST(AppearanceEditorView, RandomizeReportsBeforeItLaysOutAndReturnsToTheTop)
{
    auto editor = editorOfSize(580, 300);
    editor->scroll()->scrollToPoint({ 0, 200 });
    ASSERT_EQ(editor->scroll()->visibleOrigin().y, 200);
    auto before = editor->previewRig();
    bool sawOldLayout = false;
    // Called in the middle of randomize. Finding the old rig still in place proves that listeners
    // hear of the look before the rebuild, so they must not expect the preview to show it yet.
    editor->onChange = [&](const OwnerAppearance&) { sawOldLayout = editor->previewRig() == before; };
    editor->randomize();
    EXPECT_TRUE(sawOldLayout);
    EXPECT_NE(editor->previewRig(), before);
    EXPECT_EQ(editor->previewRig()->preset(), editor->look().preset());
    EXPECT_EQ(editor->scroll()->visibleOrigin().y, 0);

    // The random button draws the next look.
    kit::HeadlessWindowHost host({ 580, 300 });
    host.contentView().addSubview(editor);
    const auto centre
        = editor->randomButton()->convertPointToView(editor->randomButton()->bounds().center(), nullptr);
    // The click goes through the window, so the centre is converted to window coordinates first.
    // This is the second draw of this editor, so the step becomes 3 and the skin is 3 mod 5 = 3.
    host.click(centre);
    EXPECT_EQ(editor->randomStep(), 3);
    EXPECT_EQ(editor->look().skinIndex, 3);
}

TEST(AppearanceEditorView, APickWritesOneAxisReportsAndKeepsTheScrollPosition)
{
    kit::HeadlessWindowHost host({ 580, 300 });
    auto editor = editorOfSize(580, 300);
    host.contentView().addSubview(editor);
    std::vector<OwnerAppearance> reported;
    editor->onChange = [&](const OwnerAppearance& look) { reported.push_back(look); };

    editor->scroll()->scrollToPoint({ 0, 240 });
    // The click point is computed from where the chip lies after scrolling, so the scroll has to
    // be settled before the conversion.
    host.settle();
    auto* chip = control(*editor, "очки", 2);
    ASSERT_NE(chip, nullptr);
    host.click(chip->convertPointToView(chip->bounds().center(), nullptr));

    OwnerAppearance expected = OwnerAppearance::default_();
    expected.glasses = 2;
    EXPECT_EQ(editor->look(), expected);
    // Comparing the whole list checks both the value and that one click reports exactly once.
    EXPECT_EQ(reported, (std::vector<OwnerAppearance> { expected }));
    EXPECT_EQ(selectedIn(*editor, "очки"), (std::vector<size_t> { 2 }));
    EXPECT_EQ(editor->scroll()->visibleOrigin().y, 240);
    // Unlike setLook, a pick lays the editor out by itself, so the preview already shows the new
    // look. The chip clicked above belongs to the old layout and must not be used from here on.
    EXPECT_EQ(editor->previewRig()->preset(), expected.preset());

    // A swatch of the colour rows.
    editor->scroll()->scrollToPoint({ 0, 0 });
    host.settle();
    auto* swatch = control(*editor, "цвет волос", 4);
    host.click(swatch->convertPointToView(swatch->bounds().center(), nullptr));
    EXPECT_EQ(editor->look().hairIndex, 4);
    EXPECT_EQ(editor->look().glasses, 2);
    EXPECT_EQ(selectedIn(*editor, "цвет волос"), (std::vector<size_t> { 4 }));
}

TEST(AppearanceEditorView, APickClampsTheKeptPositionToTheNewList)
{
    auto editor = editorOfSize(580, 300);
    // The largest offset is the list's height less its visible part, 300 - 24 = 276. The width
    // stays 580 throughout the test, so the chips wrap the same way and the list's height does not
    // change.
    const double maximum = editor->rowsHeight() - 276;
    editor->scroll()->scrollToPoint({ 0, maximum });
    ASSERT_EQ(editor->scroll()->visibleOrigin().y, maximum);
    // Taller now: the list can scroll only 100 points less.
    editor->setFrameSize({ 580, 400 });
    // True asks the layout to keep the scroll position. The visible part is now 376, so the old
    // offset lies 100 past the new maximum and has to be pulled back.
    editor->relayout(true);
    EXPECT_EQ(editor->scroll()->visibleOrigin().y, maximum - 100);
    // Taller than the list: back to the top.
    editor->setFrameSize({ 580, 2000 });
    // The visible part is 1976, more than the 1855 the list reaches with each chip on its own
    // line. There is nothing left to scroll, so the only valid offset is 0.
    editor->relayout(true);
    EXPECT_EQ(editor->scroll()->visibleOrigin().y, 0);
}

TEST(AppearanceEditorView, SelectionFollowsTheLookAndOutOfRangeShowsNone)
{
    OwnerAppearance look = OwnerAppearance::default_();
    look.skinIndex = 3;
    look.hairStyle = 5;
    // One value above the row's range and one below zero. Such a look must neither crash the
    // layout nor light the nearest control.
    look.chestIcon = 9;
    look.glasses = -1;
    auto editor = AppearanceEditorView::create();
    editor->setFrame({ 0, 0, 580, 782 });
    // No relayout is needed after this: configure takes the look and the mode and builds the rows
    // itself.
    editor->configure(look, Mode::full);
    EXPECT_EQ(selectedIn(*editor, "кожа"), (std::vector<size_t> { 3 }));
    EXPECT_EQ(selectedIn(*editor, "причёска"), (std::vector<size_t> { 5 }));
    EXPECT_TRUE(selectedIn(*editor, "значок").empty());
    EXPECT_TRUE(selectedIn(*editor, "очки").empty());

    auto* swatch = dynamic_cast<EditorSwatch*>(control(*editor, "кожа", 3));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->layer()->backgroundColor(), vidar::OwnerPalette::skin(3));
    // Selection shows in the border alone. The swatch keeps its palette colour, so the chosen
    // colour is never tinted by the highlight.
    EXPECT_EQ(swatch->layer()->borderWidth(), 2.5);
    EXPECT_EQ(swatch->layer()->borderColor(), Color::fromHex(0xFFB37A));
    auto* plain = control(*editor, "кожа", 0);
    EXPECT_EQ(plain->layer()->borderWidth(), 1);
    EXPECT_EQ(plain->layer()->borderColor(), Color::white(0.25));
    EXPECT_EQ(plain->frame().size, (kit::Size { 24, 24 }));

    auto* active = dynamic_cast<EditorChip*>(control(*editor, "причёска", 5));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->layer()->backgroundColor(), Color::fromHex(0xFFB37A, 0.18));
    EXPECT_EQ(active->label()->textColor(), Color::fromHex(0xFFC49A));
    EXPECT_EQ(active->label()->text(), "лысина");
    // A chip is as wide as its text plus 7 on each side, so its width follows the title while its
    // height stays 22.
    EXPECT_EQ(active->frame().width(), active->label()->frame().width() + 14);
    EXPECT_EQ(active->frame().height(), 22);
    EXPECT_EQ(active->label()->frame().minX(), 7);
    auto* idle = dynamic_cast<EditorChip*>(control(*editor, "причёска", 0));
    EXPECT_EQ(idle->layer()->backgroundColor(), Color::white(0.08));
    EXPECT_EQ(idle->label()->textColor(), Color::white(0.82));
}

TEST(AppearanceEditorView, QuickModeLeavesTheOtherAxesAlone)
{
    OwnerAppearance look = OwnerAppearance::default_();
    // Two axes that quick mode does not list are set away from their defaults. The comparison of
    // the whole look at the end would then reveal a pick that reset them.
    look.hoodieIndex = 3;
    look.beard = 2;
    auto editor = AppearanceEditorView::create();
    editor->setFrame({ 0, 0, 580, 400 });
    editor->configure(look, Mode::quick);
    // Without a mode, configure keeps the current one.
    editor->configure(look, std::nullopt);
    EXPECT_EQ(editor->mode(), Mode::quick);
    EXPECT_EQ(labels(*editor).back(), AppearanceEditorView::kQuickNote);

    kit::HeadlessWindowHost host({ 580, 400 });
    host.contentView().addSubview(editor);
    auto* chip = control(*editor, "причёска", 1);
    host.click(chip->convertPointToView(chip->bounds().center(), nullptr));
    look.hairStyle = 1;
    EXPECT_EQ(editor->look(), look);
}

TEST(AppearanceEditorView, HitTestingWithTwoPointsOfSlop)
{
    auto editor = editorOfSize(580, 782);
    auto* swatch = control(*editor, "худи", 1);
    ASSERT_NE(swatch, nullptr);
    // The points below are in the editor's own coordinates, where y grows upwards. That is why
    // "above" the swatch is maxY plus something, although the document view itself is flipped.
    const Rect frame = swatch->convertRectToView(swatch->bounds(), editor.get());

    struct Case {
        const char* where;
        kit::Point point;
        kit::View* expected;
    };
    // Within the list a miss answers with the scroll view, so the list still receives the event,
    // while the preview and the outside answer with null. Swatches are 8 apart, so two points of
    // slop on each side never overlap. The list's top edge is at y 770 and its first label starts
    // 8 lower, so y 765 falls in between.
    const Case cases[] = {
        { "the swatch", frame.center(), swatch },
        { "2 points left of it", { frame.minX() - 2, frame.midY() }, swatch },
        { "1.5 points above it", { frame.midX(), frame.maxY() + 1.5 }, swatch },
        { "3 points left of it", { frame.minX() - 3, frame.midY() }, editor->scroll().get() },
        { "the list above its first row", { 560, 765 }, editor->scroll().get() },
        { "the preview", editor->previewBox()->frame().center(), nullptr },
        { "the random button", editor->randomButton()->frame().center(), editor->randomButton().get() },
        { "outside the editor", { 590, 300 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(editor->interactiveView(c.point), c.expected);
    }

    // Controls of an earlier layout are gone from the answers.
    std::weak_ptr<kit::View> old = swatch->shared_from_this();
    editor->relayout(false);
    EXPECT_NE(editor->interactiveView(frame.center()), old.lock().get());
    EXPECT_NE(editor->interactiveView(frame.center()), nullptr);
}

TEST(AppearanceEditorView, ControlsTapWithinTheirSlopOnly)
{
    struct Case {
        std::string row;
        double slop;
    };
    // Swatches forgive 4 points, chips 3.
    const Case cases[] = { { "худи", 4 }, { "брови", 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // A new window and editor for each case, so the report count starts from 0 and no earlier
        // pick has changed the layout.
        kit::HeadlessWindowHost host({ 580, 782 });
        auto editor = editorOfSize(580, 782);
        host.contentView().addSubview(editor);
        int reports = 0;
        editor->onChange = [&](const OwnerAppearance&) { ++reports; };
        auto* target = control(*editor, c.row, 1);
        const Rect frame = target->convertRectToView(target->bounds(), nullptr);

        host.mouseDown(frame.center());
        // Neither shrinks while pressed.
        EXPECT_EQ(target->layer()->affineTransform(), kit::AffineTransform());
        // The press counts or not according to where it is released: one point past the slop
        // cancels it, half a point inside it still picks. A cancelled press changes nothing, so
        // the same control and frame serve for the second try.
        host.mouseUp({ frame.maxX() + c.slop + 1, frame.midY() });
        EXPECT_EQ(reports, 0);

        host.mouseDown(frame.center());
        host.mouseUp({ frame.maxX() + c.slop - 0.5, frame.midY() });
        EXPECT_EQ(reports, 1);
    }
}

TEST(AppearanceEditorView, TheButtonShrinksWhilePressedAndKeepsItsTitleCentred)
{
    kit::HeadlessWindowHost host({ 580, 782 });
    auto editor = editorOfSize(580, 782);
    host.contentView().addSubview(editor);
    auto button = editor->randomButton();
    const auto& label = *button->label();
    EXPECT_DOUBLE_EQ(label.frame().midX(), button->bounds().midX());
    EXPECT_DOUBLE_EQ(label.frame().midY(), button->bounds().midY());
    EXPECT_EQ(button->layer()->backgroundColor(), Color::white(0.10));
    EXPECT_EQ(button->layer()->borderColor(), Color::white(0.14));

    const Rect frame = button->convertRectToView(button->bounds(), nullptr);
    host.mouseDown(frame.center());
    EXPECT_EQ(button->layer()->affineTransform(), kit::AffineTransform::makeScale(0.97, 0.97));
    // Four points outside is already too far for the button, though a swatch would still accept
    // less than that. The release must undo the shrinking even when it draws no look, and the step
    // staying at 1 shows that none was drawn.
    host.mouseUp({ frame.maxX() + 4, frame.midY() });
    EXPECT_EQ(button->layer()->affineTransform(), kit::AffineTransform());
    EXPECT_EQ(editor->randomStep(), 1);
}

} // namespace
