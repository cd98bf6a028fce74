#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The toast list and its four changes, as plain values so that the rules are tested without
// timers or widgets. The service applies them and owns the timers.
namespace tilva::ui {

inline constexpr std::size_t kToastLimit = 3;
inline constexpr int kToastRemoveDelayMs = 5000;
inline constexpr int kToastDefaultDurationMs = 5000;
// A toast that offers an action stays at least this long, so that it can be reached.
inline constexpr int kToastActionDurationMs = 10000;

enum class ToastVariant { Default, Destructive, Success, Warning };

// "default", "destructive", "success", "warning".
const char *toastVariantName(ToastVariant variant);

// The optional control shown after the texts; its press runs onClick and closes the toast.
struct ToastAction
{
    std::string label{};
    std::function<void()> onClick{};
};

struct Toast
{
    std::string id{};
    std::optional<std::string> title{};
    std::optional<std::string> description{};
    std::optional<ToastAction> action{};
    ToastVariant variant = ToastVariant::Default;
    // Milliseconds before the toast closes by itself; 0 or less keeps it until dismissed.
    int duration = kToastDefaultDurationMs;
    bool open = true;
};

// The fields an update sets; the others keep their value.
struct ToastPatch
{
    std::optional<std::string> title{};
    std::optional<std::string> description{};
    std::optional<ToastAction> action{};
    std::optional<ToastVariant> variant{};
    std::optional<int> duration{};
    std::optional<bool> open{};
};

struct AddToast
{
    Toast toast;
};
struct UpdateToast
{
    std::string id;
    ToastPatch patch;
};
// Without an id: every toast.
struct DismissToast
{
    std::optional<std::string> id{};
};
struct RemoveToast
{
    std::optional<std::string> id{};
};

using ToastListAction = std::variant<AddToast, UpdateToast, DismissToast, RemoveToast>;

// Newest first, at most kToastLimit entries.
using ToastList = std::vector<Toast>;

ToastList reduceToasts(const ToastList &list, const ToastListAction &action);

} // namespace tilva::ui
