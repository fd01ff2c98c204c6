#include "kit/TextField.h"

#include "kit/KeyCode.h"
#include "kit/Layer.h"
#include "kit/TextLayer.h"
#include "kit/TextLayout.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::Key;
using kit::Modifier;
using kit::ModifierFlags;
using kit::TextField;

const std::string kThumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // 👍🏽: the hand and a skin tone
const std::string kFlag = "\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA"; // 🇷🇺

const kit::Layer* findLayer(const kit::Layer& root, std::string_view name)
{
    if (root.name() == name)
        return &root;
    for (const auto& sublayer : root.sublayers()) {
        if (const auto* found = findLayer(*sublayer, name))
            return found;
    }
    return nullptr;
}

class TextFieldTest : public test::VirtualTimeTest {
protected:
    TextFieldTest()
    {
        // Fields are used in panels that do not have the keyboard focus until a field is clicked.
        host.panel().setKeyFromDesktop(false);
        field->setFont(kit::Font::system(12));
        host.contentView().addSubview(field);
        field->onTextChange = [this] { changes.push_back(field->text()); };
    }

    void focus() { host.click({ 15, 58 }); }
    const kit::TextLayer& shown() const
    {
        return *static_cast<const kit::TextLayer*>(findLayer(*field->layer(), "field.text"));
    }
    const kit::Layer& caret() const { return *findLayer(*field->layer(), "field.caret"); }

    kit::HeadlessWindowHost host { { 300, 100 } };
    std::shared_ptr<TextField> field = TextField::create({ 10, 50, 200, 17 });
    std::vector<std::string> changes;
};

TEST_F(TextFieldTest, TakesTheFocusOnlyWhenClickedAndTypesRussian)
{
    host.typeText("не сюда");
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isEditing());

    focus();
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(host.panel().isKey()); // the click asked for the keyboard focus
    host.typeText("Привет");
    EXPECT_EQ(field->text(), "Привет");
    EXPECT_EQ(changes, (std::vector<std::string> { "П", "Пр", "При", "Прив", "Приве", "Привет" }));
    EXPECT_EQ(field->selection(), (TextField::Selection { 12, 12 }));
    EXPECT_EQ(shown().string(), "Привет");
    EXPECT_FALSE(caret().isHidden());

    // A compose sequence finished outside a key press arrives the same way.
    host.commitText("ё");
    EXPECT_EQ(field->text(), "Приветё");

    // Released on demand: editing ends, the focus goes back, typing goes nowhere.
    EXPECT_TRUE(host.window().makeFirstResponder(nullptr));
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(host.panel().isKey());
    EXPECT_TRUE(caret().isHidden());
    host.typeText("x");
    EXPECT_EQ(field->text(), "Приветё");
}

TEST_F(TextFieldTest, DeletesAndMovesByWholeCharacters)
{
    focus();
    host.typeText("ok" + kThumbsUpMedium);
    EXPECT_EQ(field->text(), "ok" + kThumbsUpMedium);
    host.pressKey(Key::backspace); // the hand and its skin tone go together
    EXPECT_EQ(field->text(), "ok");

    field->setText("a" + kThumbsUpMedium + "b" + kFlag);
    host.pressKey(Key::left);
    EXPECT_EQ(field->selection().caret, 10u); // before the flag, not inside it
    host.pressKey(Key::left);
    host.pressKey(Key::left);
    EXPECT_EQ(field->selection().caret, 1u);
    host.pressKey(Key::deleteForward);
    EXPECT_EQ(field->text(), "ab" + kFlag);
    host.pressKey(Key::end);
    host.pressKey(Key::backspace);
    EXPECT_EQ(field->text(), "ab");
    host.pressKey(Key::home);
    host.pressKey(Key::backspace); // nothing before the start
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(changes.back(), "ab");
}

TEST_F(TextFieldTest, SelectsWithShiftAndShortcutsByKeyPosition)
{
    focus();
    host.typeText("кот и пёс");
    host.setModifierFlags(ModifierFlags {}.with(Modifier::shift));
    host.pressKey(Key::left);
    host.pressKey(Key::left);
    host.pressKey(Key::left);
    host.setModifierFlags({});
    EXPECT_EQ(field->selectedText(), "пёс");
    host.typeText("ёж");
    EXPECT_EQ(field->text(), "кот и ёж");

    // Control-A under a Russian layout arrives with no text, only the key's place.
    host.pressShortcut(kit::KeyCode::a, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(field->selectedText(), "кот и ёж");
    host.pressKey(Key::right);
    EXPECT_EQ(field->selection(), (TextField::Selection { field->text().size(), field->text().size() }));
    host.setModifierFlags(ModifierFlags {}.with(Modifier::command));
    host.pressKey(Key::left);
    EXPECT_EQ(field->selection().caret, 0u);
    host.setModifierFlags({});
    // A shortcut the field does not know types nothing.
    host.pressShortcut(40, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(field->text(), "кот и ёж");
}

TEST_F(TextFieldTest, CopiesCutsAndPastesThroughThePasteboard)
{
    focus();
    host.typeText("один два");
    host.pressShortcut(kit::KeyCode::a, ModifierFlags {}.with(Modifier::command));
    host.pressShortcut(kit::KeyCode::c, ModifierFlags {}.with(Modifier::command));
    EXPECT_EQ(host.pasteboard().string(), "один два");
    host.pressShortcut(kit::KeyCode::x, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(host.pasteboard().string(), "один два");

    // Line breaks become spaces and control characters vanish on the way in.
    host.pasteboard().setString("  вставка\r\nстрока\x07\tконец");
    host.pressShortcut(kit::KeyCode::v, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(field->text(), "  вставка строка конец");
    EXPECT_EQ(changes.back(), "  вставка строка конец");
    host.pasteboard().clearContents();
    EXPECT_FALSE(field->paste());
    EXPECT_FALSE(field->copy()); // nothing selected
}

TEST_F(TextFieldTest, ReturnIsTheActionAndEscapeReachesTheCancelHook)
{
    int actions = 0;
    int cancels = 0;
    field->onAction = [&] { ++actions; };
    field->onCancel = [&] { ++cancels; };
    focus();
    host.typeText("да");
    host.pressKey(Key::enter);
    host.pressKey(Key::escape);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(field->text(), "да"); // neither key types anything

    // The action may close the whole panel: the field leaves the window and may be released.
    std::weak_ptr<TextField> weak = field;
    field->onAction = [this] {
        host.window().makeFirstResponder(nullptr);
        field->removeFromSuperview();
        field.reset();
    };
    host.pressKey(Key::enter);
    EXPECT_TRUE(weak.expired());
    host.typeText("x");
    EXPECT_EQ(host.window().firstResponder(), nullptr);
}

TEST_F(TextFieldTest, ClicksPlaceTheCaretAndDragsSelect)
{
    focus();
    host.typeText("абвгд");
    host.click({ 10 + 0.5, 58 });
    EXPECT_EQ(field->selection(), (TextField::Selection { 0, 0 }));
    host.click({ 205, 58 });
    EXPECT_EQ(field->selection(), (TextField::Selection { 10, 10 }));
    kit::TextStyle style;
    style.font = field->font();
    const double two = kit::measureText("аб", style).width;
    host.mouseDown({ 10 + two + 0.2, 58 });
    host.dragMouse({ 300, 58 });
    host.mouseUp({ 300, 58 });
    EXPECT_EQ(field->selectedText(), "вгд");
    host.setModifierFlags(ModifierFlags {}.with(Modifier::shift));
    host.click({ 10.5, 58 });
    EXPECT_EQ(field->selectedText(), "аб");
}

TEST_F(TextFieldTest, LongTextScrollsToKeepTheCaretInside)
{
    focus();
    host.typeText("очень длинный текст, который никак не помещается в узкое поле ввода целиком");
    const auto& text = shown();
    EXPECT_LT(text.position().x, 0); // scrolled left
    EXPECT_LE(caret().position().x, field->bounds().size.width);
    EXPECT_GE(caret().position().x, field->bounds().size.width - 2);
    host.pressKey(Key::home);
    EXPECT_EQ(shown().position().x, 0);
    EXPECT_EQ(caret().position().x, 0);
    // Leaving the field shows the start again, cut at its end.
    host.window().makeFirstResponder(nullptr);
    EXPECT_EQ(shown().position().x, 0);
    EXPECT_EQ(shown().bounds().size.width, field->bounds().size.width);
}

TEST_F(TextFieldTest, ShowsThePlaceholderOnlyWhileEmpty)
{
    field->setPlaceholder("своя реплика…");
    const auto* placeholder
        = static_cast<const kit::TextLayer*>(findLayer(*field->layer(), "field.placeholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->string(), "своя реплика…");
    EXPECT_FALSE(placeholder->isHidden());
    focus();
    EXPECT_FALSE(placeholder->isHidden());
    host.typeText("а");
    EXPECT_TRUE(placeholder->isHidden());
    host.pressKey(Key::backspace);
    EXPECT_FALSE(placeholder->isHidden());
}

TEST_F(TextFieldTest, SecureFieldShowsBulletsAndRefusesToCopy)
{
    auto secure = TextField::createSecure({ 10, 10, 200, 17 });
    host.contentView().addSubview(secure);
    host.click({ 15, 18 });
    ASSERT_TRUE(secure->isEditing());
    host.typeText("пароль" + kThumbsUpMedium);
    EXPECT_EQ(secure->text(), "пароль" + kThumbsUpMedium);
    const auto* shownText = static_cast<const kit::TextLayer*>(findLayer(*secure->layer(), "field.text"));
    ASSERT_NE(shownText, nullptr);
    EXPECT_EQ(shownText->string(), "•••••••"); // one bullet per character, the emoji included

    host.pasteboard().setString("чужое");
    host.pressShortcut(kit::KeyCode::a, ModifierFlags {}.with(Modifier::control));
    host.pressShortcut(kit::KeyCode::c, ModifierFlags {}.with(Modifier::control));
    host.pressShortcut(kit::KeyCode::x, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(host.pasteboard().string(), "чужое");
    EXPECT_EQ(secure->text(), "пароль" + kThumbsUpMedium);
    EXPECT_FALSE(secure->copy());
    EXPECT_FALSE(secure->cut());
    // Pasting into it still works.
    host.pressShortcut(kit::KeyCode::v, ModifierFlags {}.with(Modifier::control));
    EXPECT_EQ(secure->text(), "чужое");
}

TEST_F(TextFieldTest, ProgrammaticTextReportsNoChange)
{
    field->setText("готово\nдва");
    EXPECT_EQ(field->text(), "готово два");
    EXPECT_TRUE(changes.empty());
    field->setSelection({ 3, 100 }); // inside "о", past the end
    EXPECT_EQ(field->selection(), (TextField::Selection { 2, field->text().size() }));
}

} // namespace

namespace {

// Typing, another window taking the keyboard focus, and a click back into the same field: the field
// takes the focus back and its caret shows again, for a plain and a secure field alike.
TEST_F(TextFieldTest, AClickBackIntoTheEditingFieldTakesTheKeyboardBack)
{
    struct Case {
        const char* name;
        std::shared_ptr<TextField> field;
    };
    const Case cases[] = {
        { "plain", TextField::create({ 10, 10, 200, 17 }) },
        { "secure", TextField::createSecure({ 10, 10, 200, 17 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.contentView().addSubview(c.field);
        const auto& caretOf = *findLayer(*c.field->layer(), "field.caret");
        host.click({ 15, 18 });
        ASSERT_TRUE(c.field->isEditing());
        host.typeText("аб");

        host.panel().setKeyFromDesktop(false);
        EXPECT_TRUE(c.field->isEditing());
        EXPECT_TRUE(caretOf.isHidden());
        // After the text, so the caret stays at its end.
        host.click({ 180, 18 });
        EXPECT_TRUE(host.panel().isKey());
        EXPECT_TRUE(c.field->isEditing());
        EXPECT_FALSE(caretOf.isHidden());
        host.typeText("в");
        EXPECT_EQ(c.field->text(), "абв");
        c.field->removeFromSuperview();
        host.panel().setKeyFromDesktop(false);
    }
}

} // namespace
