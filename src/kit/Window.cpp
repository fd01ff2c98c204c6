/*
 * Joins a panel to a tree of views: panel callbacks come in through the constructor's lambdas, and
 * mouse and key events go to the event monitors first and then to the dispatcher. Size changes,
 * whether made through setFrame() or reported by the panel, end in panelDidResize(), which reads
 * the size back from the panel. Layout requests set a pending flag that is served either by a task
 * on the main queue or by the panel's next draw, whichever comes first. The event and key status
 * paths call shared_from_this(), so a shared_ptr must already own the window.
 */
#include "kit/Window.h"

#include "core/MainQueue.h"
#include "kit/EventDispatcher.h"
#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/services/Panel.h"

namespace kit {

std::shared_ptr<Window> Window::create(std::unique_ptr<Panel> panel)
{
    std::shared_ptr<Window> window(new Window(std::move(panel)));
    // Set here rather than in the constructor, because weak_from_this() is empty until a
    // shared_ptr owns the window and scheduleLayout() could not queue a pass.
    window->setContentView(View::create());
    return window;
}

Window::Window(std::unique_ptr<Panel> panel)
    : m_panel(std::move(panel))
    , m_rootLayer(Layer::create())
    , m_dispatcher(std::make_unique<EventDispatcher>(*this))
{
    const Rect frame = m_panel->frame();
    m_rootLayer->setName("window");
    m_rootLayer->setIsViewBacking(true);
    m_rootLayer->setAnchorPoint({ 0, 0 });
    m_rootLayer->setBounds({ 0, 0, frame.size.width, frame.size.height });
    m_panel->setRootLayer(m_rootLayer);
    // The window owns the panel, so the panel's callbacks never outlive it.
    m_panel->onMouseEvent = [this](const MouseEvent& event) { sendEvent(event); };
    m_panel->onKeyEvent = [this](const KeyEvent& event) { sendEvent(event); };
    m_panel->onMove = [this] {
        if (onMove)
            onMove();
    };
    m_panel->onOcclusionChange = [this] {
        if (onOcclusionChange)
            onOcclusionChange();
    };
    m_panel->onKeyStatusChange = [this] { keyStatusChanged(); };
    m_panel->onResize = [this] { panelDidResize(); };
    // Only a window that asked for layout walks its views: an idle refresh costs one test.
    m_panel->onWillDraw = [this] {
        if (m_layoutPending)
            layoutIfNeeded();
    };
}

Window::~Window()
{
    // During destruction shared_from_this() throws, and sendEvent() and keyStatusChanged() both
    // call it, so the callbacks are cut before the content view is detached. That view may outlive
    // the window through other owners, hence the cleared window pointer.
    m_panel->onMouseEvent = nullptr;
    m_panel->onKeyEvent = nullptr;
    m_panel->onMove = nullptr;
    m_panel->onOcclusionChange = nullptr;
    m_panel->onKeyStatusChange = nullptr;
    m_panel->onResize = nullptr;
    m_panel->onWillDraw = nullptr;
    if (m_contentView) {
        m_contentView->m_layer->removeFromSuperlayer();
        m_contentView->setWindow(nullptr);
    }
}

void Window::setContentView(std::shared_ptr<View> view)
{
    if (view == m_contentView)
        return;
    if (m_contentView) {
        // Editing ends while the old view still belongs to this window; after setWindow(nullptr),
        // firstResponder() would no longer report a view inside it.
        m_contentView->dropFirstResponderInside();
        m_contentView->m_layer->removeFromSuperlayer();
        m_contentView->setWindow(nullptr);
    }
    m_contentView = std::move(view);
    if (!m_contentView)
        return;
    m_contentView->removeFromSuperview();
    const Rect frame = m_panel->frame();
    // Only the panel's size matters here: a 400 by 300 panel at (50, 80) gives the content view
    // (0, 0, 400, 300).
    m_contentView->setFrame({ 0, 0, frame.size.width, frame.size.height });
    m_rootLayer->addSublayer(m_contentView->m_layer);
    m_contentView->updateLayerGeometry();
    m_contentView->setWindow(this);
    m_dispatcher->setNeedsTrackingUpdate();
}

Rect Window::frame() const
{
    return m_panel->frame();
}

void Window::setFrame(const Rect& frame)
{
    m_panel->setFrame(frame);
    panelDidResize();
}

void Window::panelDidResize()
{
    const Size size = m_panel->frame().size;
    m_rootLayer->setBounds({ 0, 0, size.width, size.height });
    if (m_contentView)
        m_contentView->setFrame({ 0, 0, size.width, size.height });
    m_dispatcher->setNeedsTrackingUpdate();
}

void Window::setFrameOrigin(Point origin)
{
    setFrame({ origin, m_panel->frame().size });
}

double Window::backingScaleFactor() const
{
    return m_panel->backingScaleFactor();
}

bool Window::isKey() const
{
    return m_panel->isKey();
}

View* Window::firstResponder() const
{
    // A view that was destroyed or moved to another window counts as none, without anyone having
    // to clear the weak pointer.
    auto responder = m_firstResponder.lock();
    return responder && responder->window() == this ? responder.get() : nullptr;
}

bool Window::makeFirstResponder(View* view)
{
    View* current = firstResponder();
    if (view && view == current) {
        // Still editing, while another window took the keyboard focus: ask for it again.
        if (!m_panel->isKey())
            m_panel->makeKey();
        return true;
    }
    if (view == current)
        return true;
    // Checked before the current responder is asked to resign, so an unsuitable view does not
    // interrupt editing.
    if (view && (view->window() != this || !view->acceptsFirstResponder()))
        return false;
    // The resign and become calls run view code that may release the last other reference to
    // either view, so both are held until they return.
    std::shared_ptr<View> keep = view ? view->shared_from_this() : nullptr;
    if (current) {
        auto keepCurrent = current->shared_from_this();
        if (!current->resignFirstResponder())
            return false;
        m_firstResponder.reset();
    }
    if (!view) {
        if (m_panel->isKey())
            m_panel->resignKey();
        return true;
    }
    // Stored before the call, so the view already finds itself as firstResponder() inside
    // becomeFirstResponder(). The keyboard focus is requested last, once the view has accepted.
    m_firstResponder = keep;
    if (!view->becomeFirstResponder()) {
        m_firstResponder.reset();
        return false;
    }
    if (!m_panel->isKey())
        m_panel->makeKey();
    return true;
}

void Window::dropFirstResponder()
{
    // Locks the pointer directly because firstResponder() would hide a view whose window has
    // already changed. The answer to the resignation is ignored: the view cannot refuse here.
    auto responder = m_firstResponder.lock();
    m_firstResponder.reset();
    if (responder)
        responder->resignFirstResponder();
}

void Window::keyStatusChanged()
{
    auto self = shared_from_this();
    if (View* responder = firstResponder()) {
        auto keep = responder->shared_from_this();
        responder->windowKeyStatusDidChange();
    }
    // Areas that follow the pointer only in the key window start or stop.
    m_dispatcher->setNeedsTrackingUpdate();
    if (onKeyStatusChange)
        onKeyStatusChange();
}

Point Window::convertPointToScreen(Point point) const
{
    return m_panel->convertPointToScreen(point);
}

Point Window::convertPointFromScreen(Point point) const
{
    return m_panel->convertPointFromScreen(point);
}

void Window::sendEvent(const MouseEvent& event)
{
    auto self = shared_from_this();
    // Stays empty for other events, such as a right-button drag; those can still report a modifier
    // change.
    std::optional<MonitoredEvent> kind;
    if (event.type == MouseEvent::Type::moved)
        kind = MonitoredEvent::mouseMoved;
    else if (event.type == MouseEvent::Type::dragged && event.button == MouseButton::left)
        kind = MonitoredEvent::leftMouseDragged;
    notifyMonitors(kind, event.modifiers);
    m_dispatcher->dispatch(event);
}

void Window::sendEvent(const KeyEvent& event)
{
    auto self = shared_from_this();
    notifyMonitors(std::nullopt, event.modifiers);
    m_dispatcher->dispatch(event);
}

uint64_t Window::addEventMonitor(EventMask mask, std::function<void(MonitoredEvent)> handler)
{
    uint64_t id = m_nextMonitorId++;
    m_eventMonitors.push_back({ id, mask, std::move(handler) });
    return id;
}

void Window::removeEventMonitor(uint64_t id)
{
    std::erase_if(m_eventMonitors, [id](const EventMonitor& monitor) { return monitor.id == id; });
}

void Window::notifyMonitors(std::optional<MonitoredEvent> event, ModifierFlags modifiers)
{
    bool flagsChanged = modifiers != m_lastModifiers;
    // Recorded even with no monitors, so a monitor added while Shift is already held is not told
    // of a change on the next move.
    m_lastModifiers = modifiers;
    if (m_eventMonitors.empty())
        return;
    // A handler may add or remove monitors; the ones present when the event came are told.
    auto monitors = m_eventMonitors;
    auto tell = [&](MonitoredEvent kind) {
        for (const auto& monitor : monitors) {
            if (monitor.mask.contains(kind) && monitor.handler)
                monitor.handler(kind);
        }
    };
    if (flagsChanged)
        tell(MonitoredEvent::flagsChanged);
    if (event)
        tell(*event);
}

void Window::layoutIfNeeded()
{
    // Cleared before the pass, so a request made during layout marks the window again and is not
    // lost.
    m_layoutScheduled = false;
    m_layoutPending = false;
    if (auto content = m_contentView)
        content->layoutSubtreeIfNeeded();
}

void Window::scheduleLayout()
{
    // Three requests in a row queue one task. When no task can be queued, this flag alone makes
    // the next draw lay out.
    m_layoutPending = true;
    if (m_layoutScheduled || !core::MainQueue::hasMain())
        return;
    auto weak = weak_from_this();
    if (weak.expired())
        return;
    m_layoutScheduled = true;
    core::MainQueue::main().async([weak] {
        if (auto window = weak.lock())
            window->layoutIfNeeded();
    });
}

} // namespace kit
