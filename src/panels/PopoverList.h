#pragma once

#include "kit/Geometry.h"
#include "kit/Image.h"
#include "model/HistoryEntry.h"
#include "panels/PopoverChrome.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Label;
class ScrollView;
class View;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class FlippedStackView;
class HistoryActionableRow;

// What the history and the unread panels share: a title, the close button, a list that scrolls, stacked
// from its top, with an empty text over it, the entries that wait for an answer at the top of that
// list, and the way the panel opens and closes. It makes the panel's subviews and is owned by the
// panel; main thread only.
class PopoverList {
public:
    static constexpr size_t kMaximumAnswers = 6;

    using Token = std::function<std::optional<kit::Image>(const HistoryEntry&)>;
    using Answer = std::function<void(const HistoryEntry&)>;

    // Builds the chrome into `panel`: `onClose` is what the close button calls.
    PopoverList(kit::View& panel, const std::string& title, const std::string& empty,
        std::shared_ptr<FlippedStackView> doc, std::function<void()> onClose);

    // Places the title, close button, list and empty text for the panel's size.
    void layout();
    // Empties the list; the empty text shows when `empty`.
    void clear(bool empty);
    // Stacks the heading "требует ответа" and a row for each of the first six entries at the top of the
    // list; returns where the rest of the list starts (2 points down without answers).
    double stackAnswers(const std::vector<HistoryEntry>& entries, const Token& token, const Answer& accept,
        const Answer& decline);
    // Sizes the list's document to hold `contentBottom` points and 2 more, at least as tall as the list.
    void fitDocument(double contentBottom);

    // What takes the mouse at a point of the panel's space: the close button (within 4 points), else an
    // answer row or what `rowAt` finds at the point in the document's space, while the point lies in
    // the list, else the list itself.
    kit::View* controlAt(kit::Point point, const std::function<kit::View*(kit::Point)>& rowAt) const;

    bool isShown() const { return m_presence.isShown(); }
    void show(kit::Point origin) { m_presence.show(m_panel, origin); }
    void hide() { m_presence.hide(m_panel, kHide); }

    const std::vector<std::shared_ptr<HistoryActionableRow>>& answers() const { return m_answers; }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_scroll; }
    const std::shared_ptr<FlippedStackView>& doc() const { return m_doc; }
    const std::shared_ptr<kit::Label>& title() const { return m_title; }
    const std::shared_ptr<kit::Label>& emptyLabel() const { return m_emptyLabel; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }

private:
    static constexpr double kHide = 0.12;

    kit::View& m_panel;
    PopoverPresence m_presence;
    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<kit::ScrollView> m_scroll;
    std::shared_ptr<FlippedStackView> m_doc;
    std::shared_ptr<kit::Label> m_emptyLabel;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::vector<std::shared_ptr<HistoryActionableRow>> m_answers;
};

} // namespace vidar
