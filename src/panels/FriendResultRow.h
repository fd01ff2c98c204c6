#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "panels/AddPill.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

// One person in the friend search: a round head picture, the name over the handle, and the pill of
// the owner's relation to them, which adds or cancels through the row's callbacks. Built whole for one
// state and never changed; owned by the search's results area. Main thread only.
class FriendResultRow final : public kit::View {
public:
    using State = AddPill::State;
    static constexpr double height = 42;

    static std::shared_ptr<FriendResultRow> create(const std::string& name, const std::string& handle,
        State state, const std::optional<kit::Image>& head, double width);

    State state() const { return m_state; }
    const std::shared_ptr<AddPill>& addButton() const { return m_addButton; }
    const std::shared_ptr<kit::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<kit::Label>& handleLabel() const { return m_handle; }
    const std::shared_ptr<kit::Layer>& headDisc() const { return m_headDisc; }

    // The pill of an addable row was tapped.
    std::function<void()> onAdd;
    // The pill of a pending request was tapped.
    std::function<void()> onCancel;

private:
    FriendResultRow(State state, double width);
    void build(const std::string& name, const std::string& handle, const std::optional<kit::Image>& head);
    void pillTapped();

    State m_state;
    std::shared_ptr<kit::Layer> m_headDisc;
    std::shared_ptr<kit::Label> m_name;
    std::shared_ptr<kit::Label> m_handle;
    std::shared_ptr<AddPill> m_addButton;
};

} // namespace vidar
