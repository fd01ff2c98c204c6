/*
 * Runs the owner's head studio, one view with two faces: the embedded look editor, and a form of
 * text fields with a small live head. Laying out a face hides the other one's views, sizes the
 * studio to its content and then builds a new title and new buttons. Picks in the editor go into
 * m_look and edits in the form into the m_edited values; the save button reports m_look. Layout
 * also gathers the controls that the hit test looks through. Once shown, the studio depends on its
 * host to call advance() for the heads to move.
 */
#include "rig/HeadStudioView.h"

#include "core/TextBoundaries.h"
#include "core/Unicode.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "rig/AppearanceEditorView.h"
#include "rig/KawaiiRig.h"
#include "rig/StudioControls.h"

#include <algorithm>
#include <array>

namespace vidar {

namespace {

const kit::Color kPreviewFill = kit::Color::fromHex(0x1E1E25);

// The appearance face: the editor sits 10 points in from the sides and 52 up from the bottom, above
// the header buttons; the studio is 86 points taller than the editor.
constexpr double kEditorChrome = 86;
constexpr double kEditorFloor = 320;
constexpr double kEditorMinimum = 120;

// The identity form's fields, in order: tag, label, placeholder.
struct FormField {
    int tag;
    const char* label;
    const char* placeholder;
};
constexpr std::array kFormFields {
    FormField { 1, "имя", "как тебя зовут" },
    FormField { 2, "ник", "@ник" },
    FormField { 3, "описание", "пара слов о себе…" },
    FormField { 4, "тэги", "через запятую" },
};
// These must match the tags in kFormFields: layoutIdentity() uses them to fill a field and
// textDidChange() to find the value it edits.
constexpr int kNameTag = 1;
constexpr int kHandleTag = 2;
constexpr int kTaglineTag = 3;
constexpr int kTagsTag = 4;
constexpr size_t kMaximumTags = 6;

// Writes the tags the way allTags() reads them back: the space after the comma is trimmed there,
// so "a" and "b" become "a, b" and then two tags again.
std::string joined(const std::vector<std::string>& tags)
{
    std::string text;
    for (const auto& tag : tags) {
        if (!text.empty())
            text += ", ";
        text += tag;
    }
    return text;
}

std::optional<std::string> trimmedOrNone(std::string_view text)
{
    std::string trimmed = core::trimWhitespaceAndNewlines(text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// The one scalar of a character made of one scalar; none for longer characters. The text is
// well-formed UTF-8 (text fields keep it so).
std::optional<char32_t> soleScalar(std::string_view character)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(character[i]); };
    if (character.empty())
        return std::nullopt;
    // The first byte tells how long the scalar is in UTF-8. More bytes than that mean the
    // character has further scalars, such as a letter with a combining accent.
    size_t length = byte(0) < 0x80 ? 1 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
    if (character.size() != length)
        return std::nullopt;
    if (length == 1)
        return byte(0);
    // Keeps the payload bits of the first byte, then adds six from each byte that follows. For C3
    // A9 the length is 2 and the mask 0x1F, which leaves 3; 3 << 6 | 0x29 is 0xE9, the letter é.
    char32_t scalar = byte(0) & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i)
        scalar = (scalar << 6) | (byte(i) & 0x3F);
    return scalar;
}

// White space that is not a line break: tab and the space separators.
bool isSpaceCharacter(std::string_view character)
{
    auto scalar = soleScalar(character);
    if (!scalar)
        return false;
    // Line breaks would pass the general test below, so they are taken out first. CR LF forms one
    // character of two scalars and has already returned false above.
    switch (*scalar) {
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return false;
    default:
        return core::isWhitespaceOrNewline(*scalar);
    }
}

std::shared_ptr<kit::Label> titleLabel(const std::string& title)
{
    auto label = kit::Label::create(title);
    label->setFont(kit::Font::rounded(13, kit::FontWeight::semibold));
    label->setTextColor(kit::Color::white());
    label->sizeToFit();
    return label;
}

} // namespace

// The callback is set here and not in the constructor because it needs a weak pointer to a studio
// that is already shared. A strong one would make a cycle, studio to editor to callback and back,
// and neither would be freed.
std::shared_ptr<HeadStudioView> HeadStudioView::create()
{
    std::shared_ptr<HeadStudioView> studio(new HeadStudioView);
    std::weak_ptr<HeadStudioView> weak = studio;
    studio->m_editor->onChange = [weak](const OwnerAppearance& look) {
        auto studio = weak.lock();
        if (!studio)
            return;
        studio->m_look = look;
        if (studio->onChange)
            studio->onChange(look);
    };
    return studio;
}

HeadStudioView::HeadStudioView()
    : kit::View({ 0, 0, 300, 320 })
    , m_look(OwnerAppearance::default_())
    , m_editor(AppearanceEditorView::create())
    , m_previewBox(kit::Layer::create())
    , m_scroll(kit::ScrollView::create())
    , m_doc(StudioDoc::create())
{
    layer()->setBackgroundColor(kit::Color::fromHex(0x141419));
    layer()->setBorderColor(kit::Color::white(0.10));
    layer()->setBorderWidth(1);
    layer()->setCornerRadius(18);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    setAlpha(0);

    m_previewBox->setName("studio.preview");
    m_previewBox->setAnchorPoint({ 0, 0 });
    m_previewBox->setFrame({ 14, 0, 72, 88 });
    m_previewBox->setCornerRadius(16);
    m_previewBox->setCornerCurve(kit::CornerCurve::continuous);
    m_previewBox->setMasksToBounds(true);
    m_previewBox->setBackgroundColor(kPreviewFill);
    layer()->addSublayer(m_previewBox);

    // Kept as a member because layoutIdentity() empties the document and then puts this same label
    // back.
    m_tagsHint = kit::Label::create(std::string(tagsHintText));
    m_tagsHint->setFont(kit::Font::rounded(9, kit::FontWeight::semibold));
    m_tagsHint->setTextColor(kit::Color::fromHex(0xFFB37A, 0.9));
    m_tagsHint->sizeToFit();
    m_tagsHint->setHidden(true);

    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);
    m_editor->setHidden(true);
    addSubview(m_editor);
}

HeadStudioView::~HeadStudioView() = default;

void HeadStudioView::removeHeader()
{
    // The header is the studio's only direct title and buttons.
    auto subviews = this->subviews();
    // Goes through a copy of the list, since removing a view changes the studio's own list of
    // subviews. The labels of the form lie deeper, in the document, and stay.
    for (const auto& view : subviews) {
        if (dynamic_cast<StudioButton*>(view.get()) || dynamic_cast<kit::Label*>(view.get()))
            view->removeFromSuperview();
    }
    m_interactives.clear();
}

// Makes both buttons and adds them to the interactive views. It appends, so removeHeader() must
// come first, and shared_from_this() needs a studio already owned by a shared pointer, which rules
// out the constructor.
void HeadStudioView::addButtons(double width, kit::Point back, kit::Point save)
{
    std::weak_ptr<HeadStudioView> weak = std::static_pointer_cast<HeadStudioView>(shared_from_this());
    auto backButton = StudioButton::create("‹ назад", width, StudioButtonTone::quiet);
    backButton->setFrameOrigin(back);
    backButton->onTap = [weak] {
        if (auto studio = weak.lock(); studio && studio->onBack)
            studio->onBack();
    };
    auto saveButton = StudioButton::create("сохранить", width, StudioButtonTone::warm);
    saveButton->setFrameOrigin(save);
    saveButton->onTap = [weak] {
        if (auto studio = weak.lock(); studio && studio->onSave)
            studio->onSave(studio->m_look);
    };
    addSubview(backButton);
    addSubview(saveButton);
    m_interactives.push_back(backButton);
    m_interactives.push_back(saveButton);
}

void HeadStudioView::layoutHeader(const std::string& title, double buttonY)
{
    removeHeader();
    const kit::Size size = bounds().size;
    auto label = titleLabel(title);
    label->setFrameOrigin({ 14, size.height - 12 - label->frame().height() });
    addSubview(label);
    // Margins of 10 points on both sides and 10 between the buttons: at a width of 600 each is 285
    // wide, at x 10 and 305.
    const double width = (size.width - 20 - 10) / 2;
    addButtons(width, { 10, buttonY }, { width + 20, buttonY });
}

void HeadStudioView::layoutIdentityHeader(double topY, double previewRight)
{
    removeHeader();
    auto label = titleLabel("о себе");
    label->setFrameOrigin({ previewRight, topY - 18 });
    addSubview(label);
    // The buttons stand one above the other, right of the preview.
    const double width = bounds().width() - previewRight - 14;
    addButtons(width, { previewRight, topY - 58 }, { previewRight, topY - 96 });
}

// Lays the editor out twice, because the height of its rows is known only after a layout. The
// first pass, at a provisional 400 points, gives rowsHeight(); the second uses the height worked
// out from it.
void HeadStudioView::layoutAppearance()
{
    m_previewBox->setHidden(true);
    m_scroll->setHidden(true);
    m_editor->setHidden(false);
    m_editor->setFrame({ 10, 52, 580, 400 });
    m_editor->setLook(m_look);
    m_editor->relayout(false);

    // As tall as the list wants, at least 320, within the cap; never below 120, whatever the cap.
    double editorHeight = std::max(m_editor->rowsHeight() + 12, kEditorFloor);
    // With rows of 500 points and a cap of 560 the wish is 512, the cap leaves 474 and the studio
    // becomes 560 high. The order matters: the minimum comes last, so it wins over a small cap.
    editorHeight = std::min(editorHeight, m_heightCap - kEditorChrome);
    editorHeight = std::max(editorHeight, kEditorMinimum);
    setFrameSize({ 600, editorHeight + kEditorChrome });
    m_editor->setFrame({ 10, 52, 580, editorHeight });
    m_editor->setLook(m_look);
    m_editor->relayout(false);

    layoutHeader("облик", 12);
}

// Replaces all fields with new ones filled from the m_edited values, so earlier typing comes back
// in its trimmed form.
void HeadStudioView::layoutIdentity(bool preserveScroll)
{
    m_editor->setHidden(true);
    m_previewBox->setHidden(false);
    m_scroll->setHidden(false);
    const double remembered = m_scroll->visibleOrigin().y;

    m_doc->removeAllSubviews();
    m_interactives.clear();
    m_fieldBoxes.clear();

    std::weak_ptr<HeadStudioView> weak = std::static_pointer_cast<HeadStudioView>(shared_from_this());
    double y = 4;
    double lastBoxY = 0;
    for (const FormField& form : kFormFields) {
        auto label = kit::Label::create(form.label);
        label->setFont(kit::Font::rounded(9, kit::FontWeight::semibold));
        label->setTextColor(kit::Color::white(0.4));
        label->sizeToFit();
        label->setFrameOrigin({ 8, y });
        m_doc->addSubview(label);
        if (form.tag == kTagsTag) {
            // Beside the label of the field it is about, so it is read while the tags are typed. The
            // field shows the kept tags, never more.
            m_tagsHint->setFrameOrigin({ label->frame().maxX() + 6, y });
            m_tagsHint->setHidden(true);
            m_doc->addSubview(m_tagsHint);
        }
        y += 15;

        auto box = kit::View::create({ 8, y, 272, 26 });
        box->layer()->setBackgroundColor(kit::Color::white(0.08));
        box->layer()->setCornerRadius(8);
        box->layer()->setCornerCurve(kit::CornerCurve::continuous);
        auto field = kit::TextField::create({ 8, 4.5, 256, 17 });
        field->setTag(form.tag);
        field->setPlaceholder(form.placeholder);
        field->setTextColor(kit::Color::white(0.92));
        field->setFont(kit::Font::system(12));
        field->setLineBreakMode(kit::LineBreakMode::truncatingTail);
        switch (form.tag) {
        case kNameTag:
            field->setText(m_editedName.value_or(""));
            break;
        case kHandleTag:
            field->setText(m_editedHandle.value_or(""));
            break;
        case kTaglineTag:
            field->setText(m_editedTagline.value_or(""));
            break;
        case kTagsTag:
            field->setText(joined(m_editedTags));
            break;
        }
        // A plain pointer is enough, as the field owns the callback that uses it; a shared one
        // would keep the field alive for good.
        kit::TextField* raw = field.get();
        field->onTextChange = [weak, raw] {
            if (auto studio = weak.lock())
                studio->textDidChange(*raw);
        };
        // Return and Escape both end editing; neither closes the studio.
        field->onAction = [weak] {
            if (auto studio = weak.lock())
                studio->endEditing();
        };
        field->onCancel = field->onAction;
        box->addSubview(field);
        m_doc->addSubview(box);
        m_fieldBoxes.push_back({ box, field });
        lastBoxY = y;
        // The next label goes 36 points below this box's top.
        y += 36;
    }

    // The box tops come out at 19, 70, 121 and 172, so the content is 172 + 36 + 6 = 214 points
    // high and the studio 354.
    const double contentHeight = lastBoxY + 36 + 6;
    const double scrollHeight = std::min(contentHeight, 250.0);
    setFrameSize({ 300, scrollHeight + 140 });
    const double top = bounds().height() - 12;

    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        m_previewBox->setFrame({ 14, top - 88, 72, 88 });
    }
    rebuildIdentityPreview();
    layoutIdentityHeader(top, 100);

    m_scroll->setFrame({ 6, 12, 288, scrollHeight });
    m_doc->setFrameSize({ 288, std::max(contentHeight, scrollHeight) });
    const double offset
        = preserveScroll ? std::min(remembered, std::max(contentHeight - scrollHeight, 0.0)) : 0;
    m_scroll->scrollToPoint({ 0, offset });
}

void HeadStudioView::rebuildIdentityPreview()
{
    if (m_previewRig)
        m_previewRig->rootLayer()->removeFromSuperlayer();
    auto rig = KawaiiRig::create(m_look.preset(), m_look.style());
    rig->set(VitalMode::awake(1.0));
    rig->openEyes(1.6);
    const auto& head = rig->rootLayer();
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        head->setAnchorPoint({ 0.5, 0.5 });
        head->setBounds({ 0, 0, 80, 100 });
        // Centre to centre: scaled by 0.78, the 80 x 100 head covers 62.4 x 78 points of the 72 x
        // 88 box.
        head->setPosition(m_previewBox->bounds().center());
        head->setTransform(kit::Transform3D::makeScale(0.78, 0.78));
    }
    // Runs 0.15 s ahead before the layer is inserted, so the head does not appear in its untouched
    // starting state.
    for (int step = 0; step < 3; ++step)
        rig->advance(0.05);
    m_previewBox->addSublayer(head);
    m_previewRig = std::move(rig);
}

// Takes each edit over as it is typed; the field's own text is left alone, so trimming does not
// disturb the typing.
void HeadStudioView::textDidChange(const kit::TextField& field)
{
    switch (field.tag()) {
    case kNameTag:
        m_editedName = trimmedOrNone(field.text());
        break;
    case kHandleTag:
        m_editedHandle = trimmedOrNone(field.text());
        break;
    case kTaglineTag:
        m_editedTagline = trimmedOrNone(field.text());
        break;
    case kTagsTag:
        m_editedTags = parseTags(field.text());
        m_tagsHint->setHidden(!exceedsTagLimit(field.text()));
        break;
    default:
        break;
    }
}

void HeadStudioView::endEditing()
{
    if (window())
        window()->makeFirstResponder(nullptr);
}

std::vector<std::string> HeadStudioView::parseTags(std::string_view text)
{
    std::vector<std::string> tags = allTags(text);
    if (tags.size() > kMaximumTags)
        tags.resize(kMaximumTags);
    return tags;
}

// Empty pieces do not count: six tags and a trailing comma are within the limit, a seventh tag is
// not.
bool HeadStudioView::exceedsTagLimit(std::string_view text)
{
    return allTags(text).size() > kMaximumTags;
}

// Splits at commas, trims each piece and drops the empty ones: " a b ,,c" gives "a b" and "c". It
// works on whole characters, so a comma that carries a combining mark does not split.
std::vector<std::string> HeadStudioView::allTags(std::string_view text)
{
    std::vector<std::string> tags;
    const std::vector<size_t> boundaries = core::graphemeBoundaries(text);
    // Characters [first, last) of the current piece, as indices into the boundaries.
    size_t first = 0;
    auto finishPiece = [&](size_t last) {
        while (first < last
            && isSpaceCharacter(text.substr(boundaries[first], boundaries[first + 1] - boundaries[first])))
            ++first;
        while (last > first
            && isSpaceCharacter(text.substr(boundaries[last - 1], boundaries[last] - boundaries[last - 1])))
            --last;
        if (first < last)
            tags.emplace_back(text.substr(boundaries[first], boundaries[last] - boundaries[first]));
    };
    // n characters have n + 1 boundaries, the end of the text among them, which is why
    // finishPiece() may read boundaries[last].
    const size_t characters = boundaries.size() - 1;
    for (size_t i = 0; i < characters; ++i) {
        if (text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]) == ",") {
            finishPiece(i);
            first = i + 1;
        }
    }
    if (characters > 0)
        finishPiece(characters);
    return tags;
}

void HeadStudioView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    // Grow out of a point near the bottom, where the owner's card is, without moving the frame.
    const kit::Rect frame = this->frame();
    layer()->setAnchorPoint({ 0.5, 0.2 });
    // The position refers to the anchor point, so it has to change along with it: with the frame's
    // bottom at 100 and a height of 354 it is 170.8.
    layer()->setPosition({ frame.midX(), frame.minY() + 0.2 * frame.height() });
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -12).scaled(0.82, 0.7);
    // The layer already has its final transform and alpha; the animations only play the way there,
    // so nothing has to be set when they end.
    kit::SpringAnimation reveal(
        std::string(kit::LayerKey::transform), from, kit::Transform3D(), 16, 420, 0.9);
    layer()->addAnimation(reveal, "reveal");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.14);
    layer()->addAnimation(fade, "fade");
}

// Clears the flag first, so advance() no longer moves the heads while the fade still runs. The
// studio stays in its superview.
void HeadStudioView::hide()
{
    if (!m_isShown)
        return;
    m_isShown = false;
    endEditing();
    kit::ViewAnimationGroup::run(0.12, [this] { setAlpha(0); });
}

void HeadStudioView::advance(double seconds)
{
    if (!m_isShown)
        return;
    if (m_previewRig)
        m_previewRig->advance(seconds);
    m_editor->advance(seconds);
}

// Tests from the most specific view to the most general: header buttons, then a control or field
// of the current face, then the face's list or editor as a whole. The pointer returned is not an
// owning one, and null means that the point hits nothing here.
kit::View* HeadStudioView::interactiveView(kit::Point point) const
{
    for (const auto& view : m_interactives) {
        if (view->superview() && view->frame().insetBy(-2, -2).contains(point))
            return view.get();
    }
    if (m_mode == StudioMode::appearance) {
        const kit::Point local = m_editor->convertPointFromView(point, this);
        if (auto* control = m_editor->interactiveView(local))
            return control;
        return m_editor->frame().contains(point) ? m_editor.get() : nullptr;
    }
    for (const auto& [box, field] : m_fieldBoxes) {
        if (!box->superview())
            continue;
        // The boxes sit in a scrolled document, so the point is converted into each box's own
        // coordinates.
        const kit::Point local = box->convertPointFromView(point, this);
        if (box->bounds().insetBy(-2, -2).contains(local))
            return field.get();
    }
    return m_scroll->frame().contains(point) ? m_scroll.get() : nullptr;
}

} // namespace vidar
