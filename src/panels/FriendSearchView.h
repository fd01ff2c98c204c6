#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "panels/FriendResultRow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kit {
class Label;
class TextField;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class FooterButton;

// The shelf's popover "найти друзей": one field for a name or an @handle, at most four matching people
// from what the shelf supplied, each with the pill of the owner's relation to them, and "Позвать
// ссылкой" to switch to the invitation by link. Every change of the text is reported at once (the live
// mode asks the backend) and filters the supplied people locally. It is never hidden, only
// transparent while closed. Owned by the shelf scene for its whole life. Main thread only.
class FriendSearchView final : public kit::View {
public:
    static constexpr kit::Size size { 300, 316 };
    static constexpr size_t maxRows = 4;

    // One person the search offers.
    struct Candidate {
        std::string name;
        // Normally with its leading "@".
        std::string handle;
        std::string tagline;
        // The look of the person's head picture.
        int64_t presetStep { 0 };
        // "friend", "pending_out", "pending_in", "blocked", or anything else for none.
        std::string relation;

        bool operator==(const Candidate&) const = default;
    };

    static std::shared_ptr<FriendSearchView> create();

    bool isShown() const { return m_isShown; }
    // Moves the search to the origin (shelf coordinates), empties the field and rebuilds the rows;
    // when it was closed, it opens with its reveal.
    void show(kit::Point origin);
    // When shown: gives up the keyboard and fades out over 0.12 s.
    void hide();
    // Filters the candidates by the field's text and builds the rows anew from the fields below.
    void rebuild();

    // The control under a point of the search's own coordinates: the close and footer buttons within
    // 4 points, the field within 3 points of its box, a row's pill within 3 points, else the row.
    kit::View* interactiveView(kit::Point point);

    // The pill a candidate gets from its relation and the owner's pending request and friends.
    static FriendResultRow::State state(const Candidate&, const std::optional<std::string>& pendingHandle,
        const std::set<std::string>& added);

    const std::vector<std::shared_ptr<FriendResultRow>>& rows() const { return m_rows; }
    const std::shared_ptr<kit::TextField>& field() const { return m_field; }
    const std::shared_ptr<kit::View>& fieldBox() const { return m_fieldBox; }
    const std::shared_ptr<kit::View>& resultsHost() const { return m_resultsHost; }
    const std::shared_ptr<kit::Label>& emptyLabel() const { return m_emptyLabel; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<FooterButton>& linkButton() const { return m_linkButton; }

    // What the shelf last supplied.
    std::vector<Candidate> candidates;
    // The handle of the owner's pending friend request.
    std::optional<std::string> pendingHandle;
    // Handles of the owner's friends, on the shelf and in the list.
    std::set<std::string> addedHandles;
    // The head picture of a look.
    std::function<std::optional<kit::Image>(int64_t presetStep)> headToken;

    std::function<void(const std::string& handle)> onAdd;
    std::function<void()> onInviteByLink;
    // The field's text trimmed of spaces and tabs, on every change.
    std::function<void(const std::string& text)> onQuery;
    std::function<void()> onClose;
    std::function<void(const std::string& handle)> onCancelRequest;

private:
    FriendSearchView();
    void build();
    void textChanged();
    void reveal();

    bool m_isShown { false };
    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<FooterButton> m_linkButton;
    std::shared_ptr<kit::View> m_fieldBox;
    std::shared_ptr<kit::TextField> m_field;
    std::shared_ptr<kit::View> m_resultsHost;
    std::shared_ptr<kit::Label> m_emptyLabel;
    std::vector<std::shared_ptr<FriendResultRow>> m_rows;
};

} // namespace vidar
