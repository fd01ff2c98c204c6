/*
 * Exercises a studio panel with two faces, an identity form and an appearance editor, which share
 * one edited look and a header with two buttons. A test picks a mode, runs the matching layout
 * method and, where input matters, puts the panel in a headless window and shows it before
 * clicking or typing. Typing updates the edited values at once, while the fields show the
 * cleaned-up values after the next layout. A layout also replaces the header and the form, so
 * views fetched earlier have to be looked up again.
 */
#include "rig/HeadStudioView.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "rig/AppearanceEditorView.h"
#include "rig/EditorControls.h"
#include "rig/KawaiiRig.h"
#include "rig/StudioControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Rect;
using vidar::HeadStudioView;
using vidar::OwnerAppearance;
using vidar::StudioButton;
using vidar::StudioMode;
using Tags = std::vector<std::string>;

// Returns the first label that is a direct child of the studio, or null if there is none. The
// captions of the form are children of doc(), so they cannot be mistaken for the title. The
// pointer is borrowed and goes stale with the next layout.
kit::Label* headerTitle(const HeadStudioView& studio)
{
    for (const auto& view : studio.subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get()))
            return label;
    }
    return nullptr;
}

// Keeps the subview order, on which the tests rely: in the identity header index 0 is back and
// index 1 is save. The pointers are borrowed from the studio, so fetch them again after a layout.
std::vector<StudioButton*> headerButtons(const HeadStudioView& studio)
{
    std::vector<StudioButton*> buttons;
    for (const auto& view : studio.subviews()) {
        if (auto* button = dynamic_cast<StudioButton*>(view.get()))
            buttons.push_back(button);
    }
    return buttons;
}

// Converting to a null view gives window coordinates, the space in which the headless host takes
// its clicks.
kit::Point centreInWindow(const kit::View& view)
{
    return view.convertPointToView(view.bounds().center(), nullptr);
}

// Parsing splits at commas, trims the pieces, drops the empty ones and keeps the first six tags;
// duplicates and letter case are left alone. In "a,,b, ,c,d,e,f,g" the two empty pieces go first,
// which makes g the seventh tag, and it is cut.
TEST(HeadStudioView, ParseTags)
{
    struct Case {
        const char* text;
        Tags tags;
    };
    const Case cases[] = {
        { "", {} },
        { " , ,,\t, ", {} },
        { "кофе", { "кофе" } },
        { "  кофе  ,\tкот\t", { "кофе", "кот" } },
        { "a,b,c,d,e,f,g", { "a", "b", "c", "d", "e", "f" } },
        // Empty pieces do not count towards the six.
        { "a,,b, ,c,d,e,f,g", { "a", "b", "c", "d", "e", "f" } },
        { "кот,кот", { "кот", "кот" } },
        { "Кот, КОТ", { "Кот", "КОТ" } },
        { "inner  space ,x", { "inner  space", "x" } },
        // No space after the commas, and no limit on a tag's length.
        { "очень-очень-длинный-тэг-без-пробелов-вообще,b",
            { "очень-очень-длинный-тэг-без-пробелов-вообще", "b" } },
        // Only spaces and tabs are trimmed, and of them every kind of space separator.
        { "\u00A0кот\u3000", { "кот" } },
        { "\nкот\n", { "\nкот\n" } },
        // A comma carrying a combining mark is a character of its own, not a separator; a space
        // carrying one is not trimmed.
        { "a,\u0301b,c", { "a,\u0301b", "c" } },
        { " \u0301x", { " \u0301x" } },
        // Emoji with modifiers stay whole.
        { "👍🏽,🇷🇺", { "👍🏽", "🇷🇺" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HeadStudioView::parseTags(c.text), c.tags);
    }
}

TEST(HeadStudioView, StartsHiddenAndUnlaidOut)
{
    auto studio = HeadStudioView::create();
    EXPECT_EQ(studio->frame(), (Rect { 0, 0, 300, 320 }));
    EXPECT_EQ(studio->alpha(), 0);
    EXPECT_FALSE(studio->isShown());
    EXPECT_EQ(studio->mode(), StudioMode::appearance);
    EXPECT_EQ(studio->look(), OwnerAppearance::default_());
    // With 86 points taken by the header and margins, this default leaves 868 - 86 = 782 points
    // for the editor.
    EXPECT_EQ(studio->heightCap(), 868);
    EXPECT_FALSE(studio->editedName());
    EXPECT_TRUE(studio->editedTags().empty());
    EXPECT_TRUE(studio->editor()->isHidden());
    EXPECT_EQ(studio->editor()->mode(), vidar::AppearanceEditorView::Mode::full);
    EXPECT_EQ(studio->previewBox()->frame(), (Rect { 14, 0, 72, 88 }));
    EXPECT_EQ(studio->previewBox()->cornerRadius(), 16);
    EXPECT_TRUE(studio->previewBox()->masksToBounds());
    EXPECT_EQ(studio->layer()->backgroundColor(), kit::Color::fromHex(0x141419));
    EXPECT_EQ(studio->layer()->borderColor(), kit::Color::white(0.10));
    EXPECT_EQ(studio->layer()->cornerRadius(), 18);
    // The head is null until a layout has made it, so code that runs earlier must not dereference
    // it.
    EXPECT_EQ(studio->previewRig(), nullptr);
    EXPECT_TRUE(studio->interactives().empty());
}

TEST(HeadStudioView, IdentityLayout)
{
    auto studio = HeadStudioView::create();
    studio->setMode(StudioMode::identity);
    studio->setEditedName("Вика");
    studio->setEditedHandle("@vika");
    studio->setEditedTags({ "кофе", "кот" });
    studio->layoutIdentity(false);

    // The height adds up from the bottom: a margin of 12, the 214-point form, a gap of 28, the
    // 88-point preview and 12 more on top make 354. In the studio y grows upwards, so the header
    // has the larger values, while inside doc() y grows downwards and the name row, the first one,
    // has the smallest.
    EXPECT_EQ(studio->frame().size, (kit::Size { 300, 354 }));
    ASSERT_EQ(studio->fieldBoxes().size(), 4u);
    // Rows repeat every 51 points. The last box ends at 172 + 26 = 198, which leaves 16 points
    // below it in the 214-point document.
    const double boxY[] = { 19, 70, 121, 172 };
    const char* placeholders[] = { "как тебя зовут", "@ник", "пара слов о себе…", "через запятую" };
    // The tagline was not set, so its field stays empty; the tags are joined with a comma and a
    // space.
    const char* values[] = { "Вика", "@vika", "", "кофе, кот" };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& [box, field] = studio->fieldBoxes()[i];
        EXPECT_EQ(box->frame(), (Rect { 8, boxY[i], 272, 26 }));
        EXPECT_EQ(box->superview(), studio->doc().get());
        EXPECT_EQ(box->layer()->backgroundColor(), kit::Color::white(0.08));
        EXPECT_EQ(box->layer()->cornerRadius(), 8);
        // The field is inset by 8 points on both sides (272 - 16 = 256) and centred vertically:
        // (26 - 17) / 2 = 4.5.
        EXPECT_EQ(field->frame(), (Rect { 8, 4.5, 256, 17 }));
        EXPECT_EQ(field->superview(), box.get());
        // Tags count from 1, while fieldBoxes() is indexed from 0.
        EXPECT_EQ(field->tag(), static_cast<int>(i) + 1);
        EXPECT_EQ(field->placeholder(), placeholders[i]);
        EXPECT_EQ(field->text(), values[i]);
        EXPECT_EQ(field->font(), kit::Font::system(12));
        EXPECT_EQ(field->textColor(), kit::Color::white(0.92));
        EXPECT_EQ(field->lineBreakMode(), kit::LineBreakMode::truncatingTail);
    }
    std::vector<std::string> labels;
    for (const auto& view : studio->doc()->subviews()) {
        // The hint is a label in the same document, so it is left out by identity to keep the list
        // to the four captions.
        if (auto* label = dynamic_cast<kit::Label*>(view.get()); label && label != studio->tagsHint().get()) {
            labels.push_back(label->text());
            EXPECT_EQ(label->frame().minX(), 8);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string> { "имя", "ник", "описание", "тэги" }));
    // The note on too many tags is there, silent.
    EXPECT_EQ(studio->tagsHint()->superview(), studio->doc().get());
    EXPECT_TRUE(studio->tagsHint()->isHidden());

    // The form fits: nothing scrolls.
    EXPECT_EQ(studio->scroll()->frame(), (Rect { 6, 12, 288, 214 }));
    EXPECT_EQ(studio->doc()->frame().size, (kit::Size { 288, 214 }));
    EXPECT_FALSE(studio->scroll()->canScroll());
    EXPECT_FALSE(studio->scroll()->isHidden());
    EXPECT_TRUE(studio->editor()->isHidden());

    // The head top left, the title and the buttons stacked to its right.
    EXPECT_EQ(studio->previewBox()->frame(), (Rect { 14, 254, 72, 88 }));
    EXPECT_FALSE(studio->previewBox()->isHidden());
    ASSERT_NE(studio->previewRig(), nullptr);
    const auto& head = *studio->previewRig()->rootLayer();
    EXPECT_EQ(head.superlayer(), studio->previewBox().get());
    // The middle of the 72 by 88 preview box.
    EXPECT_EQ(head.position(), (kit::Point { 36, 44 }));
    EXPECT_EQ(head.transform(), kit::Transform3D::makeScale(0.78, 0.78));
    ASSERT_NE(headerTitle(*studio), nullptr);
    EXPECT_EQ(headerTitle(*studio)->text(), "о себе");
    EXPECT_EQ(headerTitle(*studio)->frame().origin, (kit::Point { 100, 324 }));
    auto buttons = headerButtons(*studio);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->label()->text(), "‹ назад");
    // Both buttons run from x = 100 to 286, which leaves a 14-point margin on the right, the same
    // as the preview has on the left. Save ends at 246 + 28 = 274, 10 points below back.
    EXPECT_EQ(buttons[0]->frame(), (Rect { 100, 284, 186, 28 }));
    EXPECT_EQ(buttons[1]->label()->text(), "сохранить");
    EXPECT_EQ(buttons[1]->frame(), (Rect { 100, 246, 186, 28 }));
    EXPECT_EQ(buttons[1]->tone(), vidar::StudioButtonTone::warm);
    EXPECT_EQ(buttons[1]->layer()->backgroundColor(), kit::Color::fromHex(0xFFB37A, 0.9));
    EXPECT_EQ(buttons[1]->label()->textColor(), kit::Color::fromHex(0x2A1500));
    EXPECT_EQ(studio->interactives().size(), 2u);

    // A second layout replaces the header and the form rather than adding to them.
    studio->layoutIdentity(false);
    EXPECT_EQ(headerButtons(*studio).size(), 2u);
    EXPECT_EQ(studio->fieldBoxes().size(), 4u);
    // Four captions, four boxes and the hint make nine; a higher count would mean that the earlier
    // form was left behind.
    EXPECT_EQ(studio->doc()->subviews().size(), 9u);
}

TEST(HeadStudioView, AppearanceHeightFollowsTheListWithinTheCap)
{
    struct Case {
        double cap;
        double editorHeight; // negative: the list's own height plus 12
    };
    // The editor gets the cap less 86 points, so 500 gives 414. It stops shrinking at 120, which
    // means that a cap of 100 still yields a panel of 120 + 86 = 206 points, taller than the cap.
    // At 5000 the cap no longer matters and the list sets the height itself.
    const Case cases[] = {
        { 868, 782 },
        { 500, 414 },
        // The cap wins over the 320 floor.
        { 300, 214 },
        { 206, 120 },
        { 150, 120 },
        { 100, 120 },
        { 5000, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << c.cap);
        auto studio = HeadStudioView::create();
        studio->setHeightCap(c.cap);
        studio->layoutAppearance();
        const double rows = studio->editor()->rowsHeight();
        // Keeps the table meaningful: the list needs at least 815 + 12 = 827 points, more than the
        // 782 of the largest capped case, so in those cases it is really the cap that limits the
        // height.
        ASSERT_GE(rows, 815);
        const double expected = c.editorHeight < 0 ? rows + 12 : c.editorHeight;
        EXPECT_EQ(studio->editor()->frame(), (Rect { 10, 52, 580, expected }));
        EXPECT_EQ(studio->frame().size, (kit::Size { 600, expected + 86 }));
        EXPECT_FALSE(studio->editor()->isHidden());
        EXPECT_TRUE(studio->scroll()->isHidden());
        EXPECT_TRUE(studio->previewBox()->isHidden());
        // The editor laid out at its final size.
        EXPECT_EQ(studio->editor()->scroll()->frame().height(), expected - 24);

        ASSERT_NE(headerTitle(*studio), nullptr);
        EXPECT_EQ(headerTitle(*studio)->text(), "облик");
        EXPECT_EQ(headerTitle(*studio)->frame().minX(), 14);
        // The title's top edge sits 12 points below the top of the panel, whatever height the cap
        // led to.
        EXPECT_DOUBLE_EQ(headerTitle(*studio)->frame().maxY(), expected + 86 - 12);
        auto buttons = headerButtons(*studio);
        ASSERT_EQ(buttons.size(), 2u);
        // Here the buttons share one row in two equal columns: 10 + 285 + 10 + 285 + 10 = 600.
        EXPECT_EQ(buttons[0]->frame(), (Rect { 10, 12, 285, 28 }));
        EXPECT_EQ(buttons[1]->frame(), (Rect { 305, 12, 285, 28 }));
    }
}

TEST(HeadStudioView, AShortListKeepsTheFloor)
{
    auto studio = HeadStudioView::create();
    studio->editor()->setMode(vidar::AppearanceEditorView::Mode::quick);
    studio->layoutAppearance();
    // If the quick list were not shorter than the floor, the test would prove nothing. The floor
    // of 320 plus 86 gives the 406 expected next.
    ASSERT_LT(studio->editor()->rowsHeight() + 12, 320);
    EXPECT_EQ(studio->frame().size, (kit::Size { 600, 406 }));
}

TEST(HeadStudioView, EditsInTheEditorReachTheLookAndTheHost)
{
    // Large enough to hold the appearance face whole, 600 points wide and up to 868 high, because
    // the clicks are aimed at window coordinates.
    kit::HeadlessWindowHost host({ 700, 900 });
    auto studio = HeadStudioView::create();
    host.contentView().addSubview(studio);
    std::vector<OwnerAppearance> changes;
    std::vector<OwnerAppearance> saves;
    studio->onChange = [&](const OwnerAppearance& look) { changes.push_back(look); };
    studio->onSave = [&](const OwnerAppearance& look) { saves.push_back(look); };
    studio->layoutAppearance();
    studio->show({ 0, 0 });

    auto* random = studio->editor()->randomButton().get();
    host.click(centreInWindow(*random));
    // Has to stop the test on failure, since changes[0] is read from here on.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(studio->look(), changes[0]);
    EXPECT_NE(studio->look(), OwnerAppearance::default_());

    // Opened on the identity face without a new look, "сохранить" still hands over the edited one.
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);
    // The identity head wears the edited look, so the two faces agree on it without a round trip
    // through the host.
    EXPECT_EQ(studio->previewRig()->preset(), changes[0].preset());
    // Looked up after the layout, which has replaced the buttons of the appearance header.
    auto buttons = headerButtons(*studio);
    host.click(centreInWindow(*buttons[1]));
    EXPECT_EQ(saves, (std::vector<OwnerAppearance> { changes[0] }));

    int backs = 0;
    studio->onBack = [&] { ++backs; };
    host.click(centreInWindow(*buttons[0]));
    EXPECT_EQ(backs, 1);
    // Going back must not save on the way out: the count stays at the one save from the click
    // before.
    EXPECT_EQ(saves.size(), 1u);
}

TEST(HeadStudioView, TypingSetsTheEditedFieldsAndNothingElse)
{
    kit::HeadlessWindowHost host({ 400, 400 });
    auto studio = HeadStudioView::create();
    host.contentView().addSubview(studio);
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);
    studio->show({ 0, 0 });
    int saves = 0;
    int changes = 0;
    studio->onSave = [&](const OwnerAppearance&) { ++saves; };
    studio->onChange = [&](const OwnerAppearance&) { ++changes; };
    // Taken before any typing, so that a layout set off by a keystroke would show as a different
    // size.
    const auto size = studio->frame().size;

    // Finds the field anew at each use, because layoutIdentity() rebuilds the form and a pointer
    // kept from before would refer to an old field.
    auto field = [&](size_t i) { return studio->fieldBoxes()[i].field; };
    host.click(centreInWindow(*field(0)));
    ASSERT_TRUE(field(0)->isEditing());
    host.typeText("   ");
    // Blanks alone count as no name: the optional stays empty instead of holding spaces.
    EXPECT_FALSE(studio->editedName());
    host.typeText(" Вика ");
    // The field has now received four spaces, the name and one more space; the edited value is the
    // trimmed middle.
    EXPECT_EQ(studio->editedName(), "Вика");

    host.click(centreInWindow(*field(2)));
    host.typeText("  люблю кофе ");
    EXPECT_EQ(studio->editedTagline(), "люблю кофе");

    host.click(centreInWindow(*field(3)));
    host.typeText("кофе,кот,,  музыка ");
    // The empty piece between the two commas is dropped, and the spaces around the last tag are
    // trimmed.
    EXPECT_EQ(studio->editedTags(), (Tags { "кофе", "кот", "музыка" }));
    // The handle field was not typed in, so its value stays unset; editing its neighbours must not
    // turn it into an empty string.
    EXPECT_FALSE(studio->editedHandle());

    // A keystroke lays nothing out and tells the host nothing.
    EXPECT_EQ(studio->frame().size, size);
    EXPECT_EQ(saves + changes, 0);

    // The next layout shows the tags joined with ", ".
    studio->layoutIdentity(false);
    EXPECT_EQ(field(3)->text(), "кофе, кот, музыка");
    EXPECT_EQ(field(0)->text(), "Вика");
}

TEST(HeadStudioView, ASeventhTagIsToldWhereTheTagsAreTyped)
{
    kit::HeadlessWindowHost host({ 400, 400 });
    auto studio = HeadStudioView::create();
    host.contentView().addSubview(studio);
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);
    studio->show({ 0, 0 });
    const auto& hint = studio->tagsHint();
    // This reference and the hint's are good until the next layout, which rebuilds the form; the
    // checks after it go through the studio again.
    const auto& tags = studio->fieldBoxes()[3];
    // Beside the tags field's own label, above its box, and silent until there is something to say.
    ASSERT_TRUE(hint->superview());
    EXPECT_EQ(hint->superview(), tags.box->superview());
    EXPECT_TRUE(hint->isHidden());
    EXPECT_EQ(hint->text(), "сохранятся первые 6");
    EXPECT_LT(hint->frame().maxY(), tags.box->frame().minY() + 1);
    EXPECT_GT(hint->frame().minX(), 8);

    host.click(centreInWindow(*tags.field));
    // Exactly six tags, the most that are kept, so the hint must not appear yet.
    host.typeText("раз, два, три, четыре, пять, шесть");
    EXPECT_TRUE(hint->isHidden());
    host.typeText(", семь");
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(studio->editedTags(), (Tags { "раз", "два", "три", "четыре", "пять", "шесть" }));
    // Empty pieces are no tags: a trailing comma alone says nothing more.
    host.typeText(",");
    EXPECT_FALSE(hint->isHidden());

    // Back to six: the note goes; the next layout shows the six kept and no note.
    for (int i = 0; i < 7; ++i)
        host.pressKey(kit::Key::backspace);
    // Seven backspaces take away the lone trailing comma and the six characters of the seventh
    // piece: its comma, its space and four letters.
    EXPECT_EQ(tags.field->text(), "раз, два, три, четыре, пять, шесть");
    EXPECT_TRUE(hint->isHidden());
    // Goes over the limit once more, so that the layout starts from seven typed tags and has to
    // reduce them to the six kept.
    host.typeText(", семь");
    studio->layoutIdentity(false);
    EXPECT_EQ(studio->fieldBoxes()[3].field->text(), "раз, два, три, четыре, пять, шесть");
    EXPECT_TRUE(studio->tagsHint()->isHidden());
}

TEST(HeadStudioView, ReturnAndEscapeEndEditingWithoutClosing)
{
    for (kit::Key key : { kit::Key::enter, kit::Key::escape }) {
        SCOPED_TRACE(key == kit::Key::enter ? "Return" : "Escape");
        kit::HeadlessWindowHost host({ 400, 400 });
        auto studio = HeadStudioView::create();
        host.contentView().addSubview(studio);
        studio->setMode(StudioMode::identity);
        studio->layoutIdentity(false);
        studio->show({ 0, 0 });
        int backs = 0;
        studio->onBack = [&] { ++backs; };

        auto field = studio->fieldBoxes()[1].field;
        host.click(centreInWindow(*field));
        host.typeText("@vika");
        ASSERT_TRUE(field->isEditing());
        host.pressKey(key);
        EXPECT_FALSE(field->isEditing());
        // Focus is given up altogether rather than passed on to the next field.
        EXPECT_EQ(host.window().firstResponder(), nullptr);
        EXPECT_TRUE(studio->isShown());
        // While a field is being edited, neither key may travel on and act as the back button.
        EXPECT_EQ(backs, 0);
        // Escape ends editing but does not revert it: the typed handle is kept, just as with
        // Return.
        EXPECT_EQ(studio->editedHandle(), "@vika");
    }
}

TEST(HeadStudioView, ShowRevealsOnceAndHideFades)
{
    kit::HeadlessWindowHost host({ 800, 800 });
    auto studio = HeadStudioView::create();
    host.contentView().addSubview(studio);
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);

    // Hiding a hidden studio does nothing.
    studio->hide();
    EXPECT_FALSE(studio->isShown());
    EXPECT_FALSE(studio->layer()->hasAnimations());

    studio->show({ 40, 60 });
    EXPECT_TRUE(studio->isShown());
    EXPECT_EQ(studio->alpha(), 1);
    EXPECT_EQ(studio->frame(), (Rect { 40, 60, 300, 354 }));
    // The reveal grows from near the bottom without moving the frame.
    EXPECT_EQ(studio->layer()->anchorPoint(), (kit::Point { 0.5, 0.2 }));
    // Moving the anchor point by itself would shift the layer, so its position has to change along
    // with it. The frame is derived back from the two, hence the small tolerance.
    const Rect layerFrame = studio->layer()->frame();
    EXPECT_NEAR(layerFrame.minX(), 40, 1e-9);
    EXPECT_NEAR(layerFrame.minY(), 60, 1e-9);
    EXPECT_NEAR(layerFrame.width(), 300, 1e-9);
    EXPECT_NEAR(layerFrame.height(), 354, 1e-9);
    const auto* reveal = dynamic_cast<const kit::SpringAnimation*>(studio->layer()->animation("reveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->keyPath, "transform");
    EXPECT_EQ(reveal->damping, 16);
    EXPECT_EQ(reveal->stiffness, 420);
    EXPECT_EQ(reveal->mass, 0.9);
    // A spring cut off before its settling time would stop visibly short of rest, so the duration
    // has to follow from its parameters.
    EXPECT_DOUBLE_EQ(reveal->duration, reveal->settlingDuration());
    // A scale of 0.82 by 0.7 takes (10, 10) to (8.2, 7), and the drop then brings y to -5. In the
    // opposite order the drop would be scaled too, and y would come out as (10 - 12) * 0.7 = -1.4.
    const auto from = std::get<kit::Transform3D>(*reveal->fromValue);
    // The scale comes first, then the 12-point drop.
    EXPECT_EQ(from.project({ 10, 10 }), (kit::Point { 8.2, 7 - 12 }));
    // The spring ends at the identity, the layer's resting state, so nothing jumps when the
    // animation is removed.
    EXPECT_EQ(std::get<kit::Transform3D>(*reveal->toValue), kit::Transform3D());
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(studio->layer()->animation("fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->keyPath, "opacity");
    EXPECT_EQ(fade->duration, 0.14);
    EXPECT_EQ(std::get<double>(*fade->fromValue), 0);
    EXPECT_EQ(std::get<double>(*fade->toValue), 1);

    // Shown already: it only moves.
    studio->layer()->removeAllAnimations();
    studio->show({ 80, 20 });
    EXPECT_EQ(studio->frame().origin, (kit::Point { 80, 20 }));
    EXPECT_FALSE(studio->layer()->hasAnimations());

    // Hiding ends editing and fades out over 0.12 s; the studio stays where it is.
    kit::Transaction::flush();
    auto field = studio->fieldBoxes()[0].field;
    host.click(centreInWindow(*field));
    ASSERT_TRUE(field->isEditing());
    studio->hide();
    EXPECT_FALSE(studio->isShown());
    EXPECT_FALSE(field->isEditing());
    // The value drops to 0 at once; what lasts 0.12 s is the animation, so alpha() cannot tell
    // whether the fade is over.
    EXPECT_EQ(studio->alpha(), 0);
    ASSERT_NE(studio->layer()->animation("opacity"), nullptr);
    EXPECT_DOUBLE_EQ(studio->layer()->animation("opacity")->duration, 0.12);
    // Hiding does not take the studio out of the window, so a later show() needs no new
    // addSubview().
    EXPECT_EQ(studio->superview(), &host.contentView());
}

TEST(HeadStudioView, AdvancesBothHeadsOnlyWhileShown)
{
    auto studio = HeadStudioView::create();
    // Both faces are laid out in turn, so that the editor's head and the studio's own head exist
    // before they are dereferenced.
    studio->layoutAppearance();
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);
    const auto& identityHead = *studio->previewRig()->rootLayer();
    const auto& editorHead = *studio->editor()->previewRig()->rootLayer();

    // The version numbers serve as change detectors: if they are equal before and after, advance()
    // did not touch the trees.
    auto versions = [&] { return std::pair { identityHead.treeVersion(), editorHead.treeVersion() }; };
    auto before = versions();
    for (int i = 0; i < 20; ++i)
        studio->advance(0.1);
    EXPECT_EQ(versions(), before);

    studio->show({ 0, 0 });
    for (int i = 0; i < 20; ++i)
        studio->advance(0.1);
    auto after = versions();
    EXPECT_NE(after.first, before.first);
    // The editor is hidden in identity mode and its head still moves: what counts is whether the
    // studio is shown, not which face is up.
    EXPECT_NE(after.second, before.second);
}

TEST(HeadStudioView, HitTestingInIdentityMode)
{
    auto studio = HeadStudioView::create();
    studio->setMode(StudioMode::identity);
    studio->layoutIdentity(false);
    const auto& [box, field] = studio->fieldBoxes()[1];
    // Converted to the studio's own space, in which interactiveView() takes its points. There y
    // grows upwards, so minY() - 2 lies below the box.
    const Rect boxFrame = box->convertRectToView(box->bounds(), studio.get());
    auto buttons = headerButtons(*studio);

    struct Case {
        const char* where;
        kit::Point point;
        kit::View* expected;
    };
    // Fields and buttons also catch points slightly outside their frames: 2 points off the box
    // still gives the field, and 1.5 points off save still gives the button. Six points above a
    // box the margin is used up and the scroll view answers. Null stands for spots that take no
    // input, such as the preview and the title.
    const Case cases[] = {
        { "the field", boxFrame.center(), field.get() },
        { "the box's padding", { boxFrame.minX() + 2, boxFrame.midY() }, field.get() },
        { "2 points left of the box", { boxFrame.minX() - 2, boxFrame.midY() }, field.get() },
        { "2 points below the box", { boxFrame.midX(), boxFrame.minY() - 2 }, field.get() },
        { "between two boxes", { boxFrame.midX(), boxFrame.maxY() + 6 }, studio->scroll().get() },
        { "the preview", studio->previewBox()->frame().center(), nullptr },
        { "the back button", buttons[0]->frame().center(), buttons[0] },
        { "2 points right of save", { buttons[1]->frame().maxX() + 1.5, buttons[1]->frame().midY() },
            buttons[1] },
        { "the title", headerTitle(*studio)->frame().center(), nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(studio->interactiveView(c.point), c.expected);
    }
}

TEST(HeadStudioView, HitTestingInAppearanceMode)
{
    auto studio = HeadStudioView::create();
    studio->layoutAppearance();
    const auto& editor = *studio->editor();
    auto* random = editor.randomButton().get();
    const kit::Point onPreview
        = editor.convertPointToView(editor.previewBox()->frame().center(), studio.get());
    auto buttons = headerButtons(*studio);

    EXPECT_EQ(
        studio->interactiveView(random->convertPointToView(random->bounds().center(), studio.get())), random);
    // The editor answers for its own preview, unlike the identity face, where a point on the
    // preview gives null.
    EXPECT_EQ(studio->interactiveView(onPreview), studio->editor().get());
    EXPECT_EQ(studio->interactiveView(buttons[1]->frame().center()), buttons[1]);
    // Two dead spots: y = 46 lies between the button row, which ends at 40, and the editor, which
    // starts at 52; x = 3 lies in the margin left of the editor's edge at 10. Both are too far
    // from a control for its extra margin to reach.
    EXPECT_EQ(studio->interactiveView({ 300, 46 }), nullptr);
    EXPECT_EQ(studio->interactiveView({ 3, 400 }), nullptr);
}

} // namespace
