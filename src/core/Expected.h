#pragma once

#include <version>

// Fallible operations report failures as Expected<T, E>: std::expected, marked [[nodiscard]] once here so
// that no caller can drop an error unread. clang 14 (used only to build the fuzz target) cannot compile
// libstdc++'s <expected>, so there a minimal stand-in with the same spelling of the operations we use takes
// its place.
#if defined(__cpp_lib_expected)

#include <expected>
#include <utility>

namespace core {

template <typename T, typename E> class [[nodiscard]] Expected : public std::expected<T, E> {
public:
    using Base = std::expected<T, E>;
    using Base::Base;

    constexpr Expected() = default;
    // The results of and_then, transform and other operations of the standard type.
    constexpr Expected(Base other)
        : Base(std::move(other))
    {
    }

    // Without it the standard type's comparison with a plain value would take the other Expected as that
    // value.
    friend constexpr bool operator==(const Expected& a, const Expected& b)
    {
        return static_cast<const Base&>(a) == static_cast<const Base&>(b);
    }
};

template <typename E> using Unexpected = std::unexpected<E>;

} // namespace core

#else

#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

namespace core {

template <typename E> class Unexpected {
public:
    constexpr explicit Unexpected(E error)
        : m_error(std::move(error))
    {
    }

    constexpr const E& error() const& { return m_error; }
    constexpr E& error() & { return m_error; }
    constexpr E&& error() && { return std::move(m_error); }

private:
    E m_error;
};

template <typename T, typename E> class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    Expected(const T& value)
        : m_storage(std::in_place_index<0>, value)
    {
    }
    Expected(T&& value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename G>
    Expected(const Unexpected<G>& unexpected)
        : m_storage(std::in_place_index<1>, unexpected.error())
    {
    }
    template <typename G>
    Expected(Unexpected<G>&& unexpected)
        : m_storage(std::in_place_index<1>, std::move(unexpected).error())
    {
    }

    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() &
    {
        check();
        return *std::get_if<0>(&m_storage);
    }
    const T& value() const&
    {
        check();
        return *std::get_if<0>(&m_storage);
    }
    T&& value() &&
    {
        check();
        return std::move(*std::get_if<0>(&m_storage));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const&
    {
        if (has_value())
            std::abort();
        return *std::get_if<1>(&m_storage);
    }
    E&& error() &&
    {
        if (has_value())
            std::abort();
        return std::move(*std::get_if<1>(&m_storage));
    }

    friend bool operator==(const Expected& a, const Expected& b) { return a.m_storage == b.m_storage; }

private:
    void check() const
    {
        if (!has_value())
            std::abort();
    }

    std::variant<T, E> m_storage;
};

// An operation that gives nothing but may fail.
template <typename E> class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <typename G>
    Expected(const Unexpected<G>& unexpected)
        : m_error(unexpected.error())
    {
    }
    template <typename G>
    Expected(Unexpected<G>&& unexpected)
        : m_error(std::move(unexpected).error())
    {
    }

    bool has_value() const { return !m_error.has_value(); }
    explicit operator bool() const { return has_value(); }
    void value() const
    {
        if (!has_value())
            std::abort();
    }
    const E& error() const&
    {
        if (has_value())
            std::abort();
        return *m_error;
    }

    friend bool operator==(const Expected& a, const Expected& b) { return a.m_error == b.m_error; }

private:
    std::optional<E> m_error;
};

} // namespace core

#endif
