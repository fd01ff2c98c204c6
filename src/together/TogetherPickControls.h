#pragma once

#include "kit/View.h"
#include "model/TogetherActivity.h"
#include "rig/PressableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

// The small controls of the room assembly panel: an activity preset, a guest chip, the door switch and
// the main button. Each is made by the panel on every layout (the switch and the button once) and acts
// on a mouse release near it, also as the first click of an inactive window. Main thread only.

// One activity: its emoji and its infinitive in a rounded box, warm when selected.
class ActivityPickButton final : public PressableView {
public:
    static constexpr double height = 30;

    static std::shared_ptr<ActivityPickButton> create(TogetherActivity activity, double width);
    // The width the emoji, the word and their margins take.
    static double width(TogetherActivity activity);
    // The rows a list of buttons needs when they wrap at `width` with `gap` between them (at least one).
    static int64_t rows(const std::vector<TogetherActivity>& activities, double width, double gap);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    TogetherActivity activity() const { return m_activity; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

private:
    ActivityPickButton(TogetherActivity activity, double width);
    void tapped() override;

    TogetherActivity m_activity;
    std::shared_ptr<kit::Label> m_label;
    bool m_selected { false };
};

// One friend offered as a guest: a presence dot and the name, warm when picked.
class GuestChip final : public PressableView {
public:
    static constexpr double height = 26;
    static constexpr double maxWidth = 126;

    static std::shared_ptr<GuestChip> create(int64_t slot, const std::string& name, bool awake);
    // The chip's width for a name: the name's width and 32 points, at most 126.
    static double width(const std::string& name);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    int64_t slot() const { return m_slot; }
    bool awake() const { return m_awake; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }
    const std::shared_ptr<kit::Layer>& dot() const { return m_dot; }

    std::function<void()> onTap;

private:
    GuestChip(int64_t slot, const std::string& name, bool awake);
    void tapped() override;

    int64_t m_slot;
    bool m_awake;
    std::shared_ptr<kit::Label> m_label;
    std::shared_ptr<kit::Layer> m_dot;
    bool m_selected { false };
};

// The open-door switch: a rounded track with a white knob, warm when on.
class DoorToggle final : public PressableView {
public:
    static constexpr kit::Size size { 38, 22 };

    static std::shared_ptr<DoorToggle> create();

    bool isOn() const { return m_isOn; }
    // Sets the value without reporting it.
    void setOn(bool on, bool animated);
    const std::shared_ptr<kit::Layer>& knob() const { return m_knob; }
    const std::shared_ptr<kit::Layer>& track() const { return m_track; }

    std::function<void(bool)> onToggle;

private:
    DoorToggle();
    void tapped() override;
    void apply(bool animated);

    bool m_isOn { false };
    std::shared_ptr<kit::Layer> m_track;
    std::shared_ptr<kit::Layer> m_knob;
};

// The warm main button of the panel; its word changes with the mode and the picks.
class AssembleButton final : public PressableView {
public:
    static std::shared_ptr<AssembleButton> create();

    // A new word is centred again; the same word changes nothing.
    void setWord(const std::string& word);
    const std::string& word() const;
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void resizeSubviews(kit::Size oldSize) override;

private:
    AssembleButton();
    void tapped() override;
    void place();

    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
