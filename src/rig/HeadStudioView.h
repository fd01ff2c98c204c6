#pragma once

#include "kit/View.h"
#include "model/OwnerAppearance.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {
class Label;
class Layer;
class ScrollView;
class TextField;
} // namespace kit

namespace vidar {

class AppearanceEditorView;
class KawaiiRig;
class StudioDoc;

// Which face of the studio is laid out: the look editor or the about-me form.
enum class StudioMode {
    appearance,
    identity,
};

// The owner's studio: a popover over the owner's card that edits either the look (an embedded full
// appearance editor, "облик") or the about-me identity (a small head, "о себе", and fields for name,
// handle, description and tags), with "‹ назад" and "сохранить" in both. It neither validates nor
// stores anything: "сохранить" hands the look to the host, which reads the edited texts itself. The
// shelf view makes one for its whole life and the frame clock advances it; main thread only.
//
// The host sets the mode, the look, the height cap and the edited texts, none of which does anything
// by itself, then lays out for the mode and shows the studio where the new size fits.
class HeadStudioView final : public kit::View, public Tickable {
public:
    static std::shared_ptr<HeadStudioView> create();
    ~HeadStudioView() override;

    StudioMode mode() const { return m_mode; }
    void setMode(StudioMode mode) { m_mode = mode; }
    const OwnerAppearance& look() const { return m_look; }
    void setLook(const OwnerAppearance& look) { m_look = look; }
    // The tallest the studio may grow in appearance mode.
    double heightCap() const { return m_heightCap; }
    void setHeightCap(double cap) { m_heightCap = cap; }

    // The identity texts as edited: trimmed, none when empty; the tags as parseTags() gives them.
    const std::optional<std::string>& editedName() const { return m_editedName; }
    void setEditedName(std::optional<std::string> name) { m_editedName = std::move(name); }
    const std::optional<std::string>& editedHandle() const { return m_editedHandle; }
    void setEditedHandle(std::optional<std::string> handle) { m_editedHandle = std::move(handle); }
    const std::optional<std::string>& editedTagline() const { return m_editedTagline; }
    void setEditedTagline(std::optional<std::string> tagline) { m_editedTagline = std::move(tagline); }
    const std::vector<std::string>& editedTags() const { return m_editedTags; }
    void setEditedTags(std::vector<std::string> tags) { m_editedTags = std::move(tags); }

    // Lays the studio out for the look and the height cap, with the editor, and resizes it.
    void layoutAppearance();
    // Lays the form out from the edited texts and resizes the studio; the host passes false, which
    // shows the top of the form.
    void layoutIdentity(bool preserveScroll);

    // Moves the studio's frame origin there and, when it was hidden, reveals it.
    void show(kit::Point origin);
    // Fades the studio out and ends any editing in it; it stays in its superview.
    void hide();
    bool isShown() const { return m_isShown; }

    // The control under a point of the studio: a header button (within 2 points), in appearance mode
    // the editor's control or the editor, in identity mode a field (its box within 2 points) or the
    // form; none elsewhere. Whether a click on the click-through shelf belongs to the studio.
    kit::View* interactiveView(kit::Point point) const;

    // Tickable: while shown, both preview heads.
    void advance(double seconds) override;

    // Tags from text: split at commas, spaces and tabs trimmed from each piece, empty pieces dropped,
    // at most the first six. Commas, spaces and tabs count only as whole characters: a comma that
    // carries a combining mark is part of its tag.
    static std::vector<std::string> parseTags(std::string_view text);
    // Whether the text holds more tags than parseTags() keeps.
    static bool exceedsTagLimit(std::string_view text);
    // Said beside the tags field's label while what is typed there holds more tags than are kept.
    static constexpr std::string_view tagsHintText = "сохранятся первые 6";

    const std::shared_ptr<AppearanceEditorView>& editor() const { return m_editor; }
    const std::shared_ptr<kit::Layer>& previewBox() const { return m_previewBox; }
    const std::shared_ptr<KawaiiRig>& previewRig() const { return m_previewRig; }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_scroll; }
    const std::shared_ptr<StudioDoc>& doc() const { return m_doc; }
    const std::vector<std::shared_ptr<kit::View>>& interactives() const { return m_interactives; }
    struct FieldBox {
        std::shared_ptr<kit::View> box;
        std::shared_ptr<kit::TextField> field;
    };
    const std::vector<FieldBox>& fieldBoxes() const { return m_fieldBoxes; }
    const std::shared_ptr<kit::Label>& tagsHint() const { return m_tagsHint; }

    // Every edit made in the embedded editor, with the new look.
    std::function<void(const OwnerAppearance&)> onChange;
    // "сохранить", in either mode, with the look.
    std::function<void(const OwnerAppearance&)> onSave;
    // "‹ назад".
    std::function<void()> onBack;

private:
    HeadStudioView();

    void removeHeader();
    void addButtons(double width, kit::Point back, kit::Point save);
    void layoutHeader(const std::string& title, double buttonY);
    void layoutIdentityHeader(double topY, double previewRight);
    void rebuildIdentityPreview();
    void textDidChange(const kit::TextField&);
    // Every tag of the text, without the limit.
    static std::vector<std::string> allTags(std::string_view text);
    void endEditing();

    bool m_isShown { false };
    OwnerAppearance m_look;
    StudioMode m_mode { StudioMode::appearance };
    std::optional<std::string> m_editedName;
    std::optional<std::string> m_editedHandle;
    std::optional<std::string> m_editedTagline;
    std::vector<std::string> m_editedTags;
    std::shared_ptr<AppearanceEditorView> m_editor;
    std::shared_ptr<kit::Layer> m_previewBox;
    std::shared_ptr<KawaiiRig> m_previewRig;
    std::shared_ptr<kit::ScrollView> m_scroll;
    std::shared_ptr<StudioDoc> m_doc;
    std::vector<std::shared_ptr<kit::View>> m_interactives;
    std::vector<FieldBox> m_fieldBoxes;
    std::shared_ptr<kit::Label> m_tagsHint;
    double m_heightCap { 868 };
};

} // namespace vidar
