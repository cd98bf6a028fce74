#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

namespace tilva::domain {

template<typename T>
class Field;

namespace detail {

template<typename T>
struct IsField : std::false_type
{};
template<typename T>
struct IsField<Field<T>> : std::true_type
{};

// What may stand for a value of a Field<T>: what converts to T implicitly, except that numbers
// only take numbers and flags only take flags, so a text or a pointer never turns silently
// into a number or a flag.
template<typename T, typename U>
constexpr bool isFieldValueSource()
{
    using V = std::remove_cvref_t<U>;
    if constexpr (IsField<V>::value || std::is_same_v<V, std::nullptr_t>) {
        return false;
    } else if constexpr (!std::is_convertible_v<U &&, T>) {
        return false;
    } else if constexpr (std::is_same_v<T, bool>) {
        return std::is_same_v<V, bool>;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::is_arithmetic_v<V> && !std::is_same_v<V, bool>;
    } else {
        return true;
    }
}

template<typename T, typename U>
inline constexpr bool kFieldValueSource = isFieldValueSource<T, U>();

} // namespace detail

// A field of a record or of a set of changes, in one of three states: not given (absent),
// given as null, or given with a value. Records apply their defaults to absent fields only;
// a field given as null stays null, and the JSON forms write null for it and leave an absent
// field out.
//
//   Field<double> price;          // absent
//   Field<double> price = nullptr; // null
//   Field<double> price = 1500;   // a value
template<typename T>
class Field
{
public:
    enum class State : unsigned char { Absent, Null, Value };

    constexpr Field() noexcept = default;
    constexpr Field(std::nullptr_t) noexcept
        : state_(State::Null)
    {}
    template<typename U>
    requires detail::kFieldValueSource<T, U>
    constexpr Field(U &&value)
        : state_(State::Value)
        , value_(std::in_place, std::forward<U>(value))
    {}
    // Lets a list be given in braces: `.items = {line1, line2}`.
    template<typename E>
    requires std::is_constructible_v<T, std::initializer_list<E>>
    constexpr Field(std::initializer_list<E> list)
        : state_(State::Value)
        , value_(std::in_place, list)
    {}

    static constexpr Field absent() noexcept { return Field(); }
    static constexpr Field null() noexcept { return Field(nullptr); }
    // No value becomes null (a NULL column, a JSON null).
    static constexpr Field fromOptional(std::optional<T> value)
    {
        return value ? Field(std::move(*value)) : Field(nullptr);
    }

    constexpr State state() const noexcept { return state_; }
    constexpr bool isAbsent() const noexcept { return state_ == State::Absent; }
    constexpr bool isNull() const noexcept { return state_ == State::Null; }
    constexpr bool hasValue() const noexcept { return state_ == State::Value; }
    // Given at all, as null or with a value.
    constexpr bool isGiven() const noexcept { return state_ != State::Absent; }

    // Throws std::bad_optional_access when the field has no value.
    constexpr const T &value() const & { return value_.value(); }
    constexpr T &value() & { return value_.value(); }
    constexpr T &&value() && { return std::move(value_).value(); }
    constexpr const T &operator*() const & { return *value_; }
    constexpr T &operator*() & { return *value_; }
    constexpr const T *operator->() const { return &*value_; }
    constexpr T *operator->() { return &*value_; }

    // The value, or the fallback when the field is absent or null.
    template<typename U>
    constexpr T valueOr(U &&fallback) const &
    {
        return value_.value_or(std::forward<U>(fallback));
    }
    template<typename U>
    constexpr T valueOr(U &&fallback) &&
    {
        return std::move(value_).value_or(std::forward<U>(fallback));
    }
    constexpr const std::optional<T> &toOptional() const noexcept { return value_; }

    // The constructors' rule: an absent field takes the default, a null or a value stays.
    constexpr Field orDefault(T fallback) const &
    {
        return isAbsent() ? Field(std::move(fallback)) : *this;
    }

    constexpr bool operator==(const Field &) const = default;

private:
    State state_ = State::Absent;
    std::optional<T> value_;
};

} // namespace tilva::domain
