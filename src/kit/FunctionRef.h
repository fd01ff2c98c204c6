#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace kit {

template <typename Signature> class FunctionRef;

// A callable borrowed for the length of one call, without the allocation and the indirections of a
// std::function: for callbacks on paths that run for every layer at every frame. It must not outlive
// what it refers to, so it is only ever a parameter.
template <typename Result, typename... Arguments> class FunctionRef<Result(Arguments...)> {
public:
    template <typename Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>,
                 FunctionRef> && std::is_invocable_r_v<Result, Callable&, Arguments...>)
        FunctionRef(Callable&& callable) // NOLINT(google-explicit-constructor): it stands in for the callable
        : m_callable(const_cast<void*>(static_cast<const void*>(std::addressof(callable))))
        , m_call([](void* callable, Arguments... arguments) -> Result {
            return (*static_cast<std::remove_reference_t<Callable>*>(callable))(
                std::forward<Arguments>(arguments)...);
        })
    {
    }

    Result operator()(Arguments... arguments) const
    {
        return m_call(m_callable, std::forward<Arguments>(arguments)...);
    }

private:
    void* m_callable;
    Result (*m_call)(void*, Arguments...);
};

} // namespace kit
