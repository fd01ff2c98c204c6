/*
 * Ties a handler's life to the watch handed to the caller: the Watch holds the only lasting strong
 * pointer and m_handlers a weak one, so destroying the watch ends it without unregistering. A dead
 * entry stays in the map until the next send() of its signal erases it.
 */
#include "kit/headless/HeadlessSignalEvents.h"

namespace kit {

class HeadlessSignalEvents::Watch final : public SignalWatch {
public:
    explicit Watch(Handler handler)
        : m_handler(std::move(handler))
    {
    }

private:
    Handler m_handler;
};

std::expected<std::unique_ptr<SignalWatch>, std::string> HeadlessSignalEvents::watch(
    int signalNumber, std::function<void()> handler)
{
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    m_handlers.emplace(signalNumber, shared);
    return std::make_unique<Watch>(std::move(shared));
}

int HeadlessSignalEvents::send(int signalNumber)
{
    int told = 0;
    auto [begin, end] = m_handlers.equal_range(signalNumber);
    for (auto it = begin; it != end;) {
        if (it->second.expired()) {
            it = m_handlers.erase(it);
            continue;
        }
        // Locked only when the task runs, so a watch destroyed after send() counted it is not
        // called.
        m_queue.async([weak = it->second] {
            if (auto handler = weak.lock(); handler && *handler)
                (*handler)();
        });
        ++told;
        ++it;
    }
    return told;
}

} // namespace kit
