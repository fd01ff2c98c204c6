#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "together/HubItems.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Label;
class Layer;
class SymbolImageView;
} // namespace kit

namespace vidar {

class WordButton;

// One friend in the hub's friends tab: head with presence dot, name and state line, the shelf word
// when the shelf membership can be changed, the grip when the row can be carried, and a chevron. A
// release without a carry is a tap (the friend's profile); a press moved more than 4 points on a
// carriable row carries it, reporting how far the pointer went from the press, in screen points,
// downwards positive. Owned by the hub's document; main thread only.
class FriendRowView final : public kit::View {
public:
    static constexpr double height = 34;

    static std::shared_ptr<FriendRowView> create(
        const HubFriendItem& item, const std::optional<kit::Image>& image, double width, bool carriable);

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    // Lifted with a shadow while carried, flat again after, in 0.14 s.
    void setCarried(bool on);
    // The carry ends without a release the row heard: the pointer shape goes back and the press is
    // forgotten. Nothing when the row is not carrying.
    void abandonCarry();

    const HubFriendItem& item() const { return m_item; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return m_title; }
    const std::shared_ptr<kit::Label>& chevron() const { return m_chevron; }
    const std::shared_ptr<kit::SymbolImageView>& grip() const { return m_grip; }
    const std::shared_ptr<WordButton>& shelfButton() const { return m_shelfButton; }
    const std::shared_ptr<kit::Layer>& head() const { return m_head; }
    const std::shared_ptr<kit::Layer>& dot() const { return m_dot; }

    std::function<void()> onTap;
    std::function<void()> onToggleShelf;
    std::function<void()> onCarryBegan;
    std::function<void(double dy)> onCarryMoved;
    std::function<void()> onCarryEnded;
    // The shelf word, when there is one.
    std::vector<std::shared_ptr<kit::View>> arrowButtons;
    int64_t friendIndex { 0 };
    bool carriable { false };
    // Where the left button went down, in screen points; none while not pressed.
    std::optional<kit::Point> pressOrigin;
    bool carrying { false };

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseDragged(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    FriendRowView(
        const HubFriendItem& item, const std::optional<kit::Image>& image, double width, bool carriable);
    kit::Point screenLocation(const kit::MouseEvent&) const;

    HubFriendItem m_item;
    std::shared_ptr<kit::Layer> m_head;
    std::shared_ptr<kit::Layer> m_dot;
    std::shared_ptr<kit::SymbolImageView> m_grip;
    std::shared_ptr<WordButton> m_shelfButton;
    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<kit::Label> m_chevron;
};

} // namespace vidar
