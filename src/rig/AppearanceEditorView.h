#pragma once

#include "kit/View.h"
#include "model/OwnerAppearance.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Layer;
class ScrollView;
} // namespace kit

namespace vidar {

class EditorButton;
class EditorDoc;
class KawaiiRig;

// The owner's look editor: a live preview of the head in a rounded box with a "случайный облик"
// button under it, and beside them a scrolling list with one row per axis of the look, colour
// swatches or text chips. Every pick writes one axis, reports the whole look and rebuilds preview
// and rows. The head studio embeds one in full mode, onboarding one in quick mode (skin, hair style
// and hair colour only). The editor has no timer: its host advances it from its own tick. Main
// thread only.
class AppearanceEditorView final : public kit::View {
public:
    enum class Mode {
        full,
        quick,
    };

    static std::shared_ptr<AppearanceEditorView> create();
    ~AppearanceEditorView() override;

    // The edited look and the mode; setting either lays nothing out.
    const OwnerAppearance& look() const { return m_look; }
    void setLook(const OwnerAppearance& look) { m_look = look; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    // Stores the look and, when given, the mode; then lays out from the top of the list.
    void configure(const OwnerAppearance& look, std::optional<Mode> mode);
    // Lays out button, preview and rows for the current size, with a new preview head and new row
    // controls; keeps the list's scroll position (as far as the new list allows) or returns to its top.
    void relayout(bool preserveScroll);
    // The next look of this editor's fixed sequence of varied looks: reports it and lays out from the
    // top. The style stays.
    void randomize();
    // Advances the preview head.
    void advance(double seconds);

    // The control under a point of the editor (within 2 points), else the list when the point lies
    // on it, else none: whether a click on the click-through shelf belongs to the editor.
    kit::View* interactiveView(kit::Point point) const;

    // The height of the row list after the last layout.
    double rowsHeight() const { return m_rowsHeight; }
    double contentHeight() const { return m_rowsHeight; }
    const std::shared_ptr<KawaiiRig>& previewRig() const { return m_previewRig; }
    const std::shared_ptr<kit::Layer>& previewBox() const { return m_previewBox; }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_scroll; }
    const std::shared_ptr<EditorDoc>& doc() const { return m_doc; }
    const std::shared_ptr<EditorButton>& randomButton() const { return m_randomButton; }
    const std::vector<std::shared_ptr<kit::View>>& interactives() const { return m_interactives; }
    int randomStep() const { return m_randomStep; }

    // Called with the whole look after every pick and every randomize().
    std::function<void(const OwnerAppearance&)> onChange;

    // The note that ends the quick list.
    static constexpr const char* kQuickNote = "остальные оси — в профиле";

private:
    AppearanceEditorView();

    struct Row;
    static const std::vector<Row>& table();
    void rebuildPreview();
    void buildRows(double width);
    double addLabel(const std::string& text, double y);
    double swatchRow(const Row&, double y);
    double chipRow(const Row&, double y, double width);
    void pick(const Row&, int index);

    OwnerAppearance m_look;
    std::shared_ptr<kit::Layer> m_previewBox;
    std::shared_ptr<KawaiiRig> m_previewRig;
    std::shared_ptr<kit::ScrollView> m_scroll;
    std::shared_ptr<EditorDoc> m_doc;
    std::vector<std::shared_ptr<kit::View>> m_interactives;
    std::shared_ptr<EditorButton> m_randomButton;
    int m_randomStep { 1 };
    Mode m_mode { Mode::full };
    double m_rowsHeight { 0 };
};

} // namespace vidar
