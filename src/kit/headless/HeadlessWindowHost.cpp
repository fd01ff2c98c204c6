/*
 * Drives a Window on a HeadlessPanel without a display. The input methods build an event, bring
 * m_input up to date where the pointer or buttons change, and hand the event to the panel, which
 * calls its listener before returning. While the host lives, its input state, pasteboard and
 * cursor stack take the place of the shared ones, which the destructor puts back.
 */
#include "kit/headless/HeadlessWindowHost.h"

#include "core/MainQueue.h"
#include "core/TextBoundaries.h"
#include "kit/CurrentCursor.h"
#include "kit/CurrentInput.h"
#include "kit/EventDispatcher.h"
#include "kit/GeneralPasteboard.h"
#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"

namespace kit {

HeadlessWindowHost::HeadlessWindowHost(Size size, double backingScaleFactor, Point origin)
    : m_previousInput(CurrentInput::source())
    , m_previousPasteboard(GeneralPasteboard::get())
    , m_previousCursors(CurrentCursor::stack())
{
    // The previous services were saved in the initialiser list; these go in before the window is
    // created, so whatever it looks up from the start is the host's.
    CurrentInput::setSource(&m_input);
    GeneralPasteboard::set(&m_pasteboard);
    CurrentCursor::setStack(&m_cursors);
    auto panel = std::make_unique<HeadlessPanel>(Rect { origin, size }, backingScaleFactor);
    // Taken before ownership moves into the window, so m_panel must not be used once m_window is
    // gone.
    m_panel = panel.get();
    m_panel->setKeyFromDesktop(true);
    m_panel->orderFront();
    m_window = Window::create(std::move(panel));
}

HeadlessWindowHost::~HeadlessWindowHost()
{
    // The window goes first, while the host's services are still installed, because views being
    // torn down may reach for them.
    m_window.reset();
    // Each service is put back only if the host's own is still the current one; a replacement
    // installed later by someone else stays.
    if (CurrentInput::source() == &m_input)
        CurrentInput::setSource(m_previousInput);
    if (GeneralPasteboard::get() == &m_pasteboard)
        GeneralPasteboard::set(m_previousPasteboard);
    if (CurrentCursor::stack() == &m_cursors)
        CurrentCursor::setStack(m_previousCursors);
}

View& HeadlessWindowHost::contentView() const
{
    return *m_window->contentView();
}

double HeadlessWindowHost::now() const
{
    // Without a main queue every event is stamped 0.
    return core::MainQueue::hasMain() ? core::MainQueue::main().now() : 0;
}

void HeadlessWindowHost::sendMouse(MouseEvent::Type type, Point location, int clickCount)
{
    MouseEvent event;
    event.type = type;
    event.locationInWindow = location;
    event.button = m_button;
    event.clickCount = clickCount;
    event.modifiers = m_modifiers;
    event.timestamp = now();
    // Set before delivery, so a handler asking for the current pointer location gets the same
    // place as the event's, in screen coordinates.
    m_input.setPointerLocation(m_window->convertPointToScreen(location));
    m_panel->deliver(event);
}

void HeadlessWindowHost::moveMouse(Point location)
{
    // Motion with any button held counts as a drag: between mouseDown() and mouseUp() this sends
    // dragged, otherwise moved. dragMouse() sends dragged whatever is held.
    sendMouse(m_input.pressedMouseButtons().isEmpty() ? MouseEvent::Type::moved : MouseEvent::Type::dragged,
        location, 0);
}

void HeadlessWindowHost::mouseDown(Point location, MouseButton button, int clickCount)
{
    // Remembered because dragMouse() and mouseUp() take no button: their events carry the one
    // pressed last.
    m_button = button;
    m_input.setPressedMouseButtons(m_input.pressedMouseButtons().with(button));
    sendMouse(MouseEvent::Type::down, location, clickCount);
}

void HeadlessWindowHost::dragMouse(Point location)
{
    sendMouse(MouseEvent::Type::dragged, location, 0);
}

void HeadlessWindowHost::mouseUp(Point location)
{
    auto held = m_input.pressedMouseButtons();
    // Only the button pressed last is cleared, and before the event goes out, so a handler of the
    // up event no longer sees it as held.
    held.bits &= ~static_cast<uint32_t>(m_button);
    m_input.setPressedMouseButtons(held);
    sendMouse(MouseEvent::Type::up, location, 1);
}

void HeadlessWindowHost::click(Point location, int clickCount)
{
    mouseDown(location, MouseButton::left, clickCount);
    mouseUp(location);
}

void HeadlessWindowHost::scrollWheel(Point location, double deltaY, double deltaX)
{
    MouseEvent event;
    event.type = MouseEvent::Type::scrollWheel;
    event.locationInWindow = location;
    event.modifiers = m_modifiers;
    event.scrollingDeltaX = deltaX;
    event.scrollingDeltaY = deltaY;
    event.timestamp = now();
    m_input.setPointerLocation(m_window->convertPointToScreen(location));
    m_panel->deliver(event);
}

void HeadlessWindowHost::leaveWindow()
{
    MouseEvent event;
    event.type = MouseEvent::Type::exited;
    // With no known pointer location the event keeps its default one. m_input is left alone, as
    // there is no new position to record.
    if (auto location = m_window->dispatcher().pointerLocation())
        event.locationInWindow = *location;
    event.modifiers = m_modifiers;
    event.timestamp = now();
    m_panel->deliver(event);
}

void HeadlessWindowHost::setModifierFlags(ModifierFlags flags)
{
    // Kept for the events built later and shown to those who query the input state; the change
    // itself delivers no event.
    m_modifiers = flags;
    m_input.setModifierFlags(flags);
}

void HeadlessWindowHost::sendKey(KeyEvent event)
{
    // The event's own modifiers replace the host's as a whole and are not merged with them; the
    // host's apply only when the event has none.
    event.modifiers = event.modifiers.isEmpty() ? m_modifiers : event.modifiers;
    event.timestamp = now();
    m_panel->deliver(event);
    // The release repeats the press, timestamp included, but without characters, so the text does
    // not arrive a second time.
    KeyEvent release = event;
    release.type = KeyEvent::Type::keyUp;
    release.characters.clear();
    if (release.key != Key::none)
        m_panel->deliver(release);
}

void HeadlessWindowHost::typeText(std::string_view text)
{
    // Neighbouring boundaries enclose one piece: "ab" gives 0, 1, 2 and so two key events. Writing
    // the test as i + 1 < size also ends the loop at once for an empty list, where size - 1 would
    // wrap around.
    auto boundaries = core::graphemeBoundaries(text);
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        KeyEvent event;
        event.key = Key::other;
        event.characters = std::string(text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]));
        sendKey(std::move(event));
    }
}

void HeadlessWindowHost::commitText(std::string_view text)
{
    KeyEvent event;
    // Key::none marks text that no single key produced: it arrives whole in one event, and
    // sendKey() sends no release after it.
    event.key = Key::none;
    event.characters = std::string(text);
    sendKey(std::move(event));
}

void HeadlessWindowHost::pressKey(Key key)
{
    KeyEvent event;
    event.key = key;
    sendKey(std::move(event));
}

void HeadlessWindowHost::pressShortcut(uint32_t keyCode, ModifierFlags modifiers)
{
    KeyEvent event;
    // The shortcut is told by its keyCode and modifiers; characters stay empty, so the event
    // brings no text.
    event.key = Key::other;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    sendKey(std::move(event));
}

void HeadlessWindowHost::settle()
{
    m_window->layoutIfNeeded();
    // Follows the layout, since what lies under the pointer depends on where the views ended up.
    m_window->dispatcher().updateTracking();
}

core::Expected<Image, RenderError> HeadlessWindowHost::render() const
{
    m_window->layoutIfNeeded();
    const Rect frame = m_window->frame();
    return renderToImage(*m_panel->rootLayer(), frame.size, m_panel->backingScaleFactor());
}

core::Expected<void, RenderError> HeadlessWindowHost::renderToPNG(const std::filesystem::path& path) const
{
    // A failed render passes on its error before writePNG() is reached, so the path is not
    // touched.
    auto image = render();
    if (!image)
        return std::unexpected(image.error());
    return writePNG(*image, path);
}

} // namespace kit
