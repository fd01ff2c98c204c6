#pragma once

#include "core/Uuid.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kit {
class Label;
class TextField;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class OnboardingButton;

// The shelf's popover "Позвать друга": its upper half creates an invitation and then shows its code,
// its link and where the friend will land, with buttons that copy the invitation message; its lower
// half takes a code or a whole link someone sent to the owner. It never talks to the backend: it
// raises callbacks, and the shelf answers with the created invitation or an error text. The desktop
// has no share picker: "Поделиться" copies the same message and says so through onNotice. Created
// hidden; owned by the shelf scene for its whole life. Main thread only.
class InvitePanelView final : public kit::View {
public:
    static constexpr kit::Size size { 320, 300 };
    // How long the copy button says "Скопировано" after the latest copy.
    static constexpr double copiedSeconds = 1.8;
    static constexpr std::string_view shareNotice = "Приглашение скопировано — вставь его в чат";

    struct Invite {
        std::string url;
        std::string code;

        bool operator==(const Invite&) const = default;
    };

    static std::shared_ptr<InvitePanelView> create();

    bool isShown() const { return m_isShown; }
    // Moves the panel to the origin (shelf coordinates), unhides it and fades it in over 0.14 s.
    void show(kit::Point origin);
    // When shown: hides it at once and returns it to a fresh state: no invitation, "Создать ссылку"
    // offered, the copy title reset, the field empty and the join hint hidden. The inviter's name stays.
    void hide();
    // Shows a created invitation: its code, its link and what accepting it will do ("roster": the shelf
    // is full, the friend lands in the list), with the copy and share buttons in place of the create
    // button. A further invitation replaces it.
    void showInvite(const std::string& url, const std::string& code, const std::string& scope);
    // Why no invitation comes of "Создать ссылку" (the offline mode has no account to make one), under
    // the create button while no invitation is on display; gone with the next invitation or hide().
    void showCreateNotice(const std::string& text);
    // The text of an error of creating or redeeming an invitation, in the join hint.
    void showJoinError(const std::string& text);
    void setInviterName(std::optional<std::string> name) { inviterName = std::move(name); }

    // The control under a point of the panel's own coordinates: a visible button within 4 points of its
    // frame, else the code field within 3 points of its box; none elsewhere.
    kit::View* interactiveView(kit::Point point);

    const std::optional<Invite>& invite() const { return m_invite; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<OnboardingButton>& createButton() const { return m_createButton; }
    const std::shared_ptr<OnboardingButton>& copyButton() const { return m_copyButton; }
    const std::shared_ptr<OnboardingButton>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<OnboardingButton>& joinButton() const { return m_joinButton; }
    const std::shared_ptr<kit::Label>& codeLabel() const { return m_codeLabel; }
    const std::shared_ptr<kit::Label>& linkLabel() const { return m_linkLabel; }
    const std::shared_ptr<kit::Label>& scopeHint() const { return m_scopeHint; }
    const std::shared_ptr<kit::View>& fieldBox() const { return m_fieldBox; }
    const std::shared_ptr<kit::TextField>& codeField() const { return m_codeField; }
    // The error line under the join row.
    const std::shared_ptr<kit::Label>& joinHint() const { return m_joinHint; }

    // The owner's name in the invitation message; none for the anonymous opening.
    std::optional<std::string> inviterName;

    // "Создать ссылку" was pressed.
    std::function<void()> onCreate;
    // A valid code was submitted.
    std::function<void(const std::string& code)> onJoin;
    std::function<void()> onClose;
    // A short line for the owner, shown by the shelf.
    std::function<void(const std::string& text)> onNotice;

private:
    InvitePanelView();
    void build();
    void setInviteShown(bool shown);
    bool putMessageOnPasteboard() const;
    void copy();
    void share();
    void submit();

    bool m_isShown { false };
    std::optional<Invite> m_invite;
    std::optional<core::Uuid> m_copyToken;

    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<OnboardingButton> m_createButton;
    std::shared_ptr<OnboardingButton> m_copyButton;
    std::shared_ptr<OnboardingButton> m_shareButton;
    std::shared_ptr<kit::Label> m_codeLabel;
    std::shared_ptr<kit::Label> m_linkLabel;
    std::shared_ptr<kit::Label> m_scopeHint;
    std::shared_ptr<kit::View> m_separator;
    std::shared_ptr<kit::Label> m_receivedTitle;
    std::shared_ptr<kit::View> m_fieldBox;
    std::shared_ptr<kit::TextField> m_codeField;
    std::shared_ptr<OnboardingButton> m_joinButton;
    std::shared_ptr<kit::Label> m_joinHint;
};

} // namespace vidar
