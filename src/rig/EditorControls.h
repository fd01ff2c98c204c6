#pragma once

#include "kit/Color.h"
#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The appearance editor's own small views: the flipped document of its row list, the colour
// swatch, the text chip and the rounded text button. Made and owned by AppearanceEditorView; main
// thread only.

// The row list's document: y grows downwards from the top of the list.
class EditorDoc final : public kit::View {
public:
    static std::shared_ptr<EditorDoc> create();

private:
    EditorDoc();
};

// A 24-point round colour swatch; the selected one has a thick warm rim.
class EditorSwatch final : public PressableView {
public:
    static std::shared_ptr<EditorSwatch> create(const kit::Color& color, bool selected);

    bool isSelected() const { return m_selected; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    EditorSwatch(const kit::Color& color, bool selected);

    bool m_selected;
};

// A rounded text chip, 22 points high and as wide as its label needs; the active one is warm.
class EditorChip final : public PressableView {
public:
    static std::shared_ptr<EditorChip> create(const std::string& title, bool active);

    bool isActive() const { return m_active; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    EditorChip(const std::string& title, bool active);

    bool m_active;
    std::shared_ptr<kit::Label> m_label;
};

// A rounded text button with its title centred, 200 x 30 until its owner sizes it.
class EditorButton final : public PressableView {
public:
    static std::shared_ptr<EditorButton> create(const std::string& title);

    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void tapped() override;
    void resizeSubviews(kit::Size oldSize) override;

private:
    explicit EditorButton(const std::string& title);
    void centreLabel();

    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
