#pragma once

#include "model/OwnerAppearance.h"
#include "panels/PopoverStandIn.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The card of an opened invitation link: who invites, and a button to accept.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. The frame clock ticks it. Owned by the shelf
// scene; main thread only.
class InviteJoinView final : public PopoverStandIn, public Tickable {
public:
    static std::shared_ptr<InviteJoinView> create();

    void show(kit::Point origin) { showAt("show", origin); }
    // Fills the card for a received link: the inviter's name and look, and the scope of the link.
    void configure(const std::string& name, const OwnerAppearance& appearance, const std::string& scope);
    // What the card was last filled with.
    struct Content {
        std::string name;
        OwnerAppearance appearance;
        std::string scope;

        bool operator==(const Content&) const = default;
    };
    const std::optional<Content>& content() const { return m_content; }
    // Its error line.
    const std::shared_ptr<kit::Label>& error() const { return m_error; }

    void advance(double) override { }

    std::function<void()> onJoin;
    std::function<void()> onDismiss;

private:
    InviteJoinView();

    std::shared_ptr<kit::Label> m_error;
    std::optional<Content> m_content;
};

} // namespace vidar
