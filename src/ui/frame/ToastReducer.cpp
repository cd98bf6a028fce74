/*
 * Turns one toast list and one change into a new list, without timers, widgets or stored state.
 * reduceToasts visits the action and builds a separate result, so the caller's list stays as it
 * was and the caller has to store what comes back. An update, dismissal or removal whose id
 * matches nothing gives back an equal list.
 */
#include "ui/frame/ToastReducer.h"

namespace tilva::ui {

namespace {

// Merges the lambdas given to std::visit into one callable; an action type added without its own
// lambda then fails to compile.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A field left unset in the patch keeps its value, so a patch can replace a title, even by an
// empty one, but cannot take it away.
void applyPatch(Toast &toast, const ToastPatch &patch)
{
    if (patch.title)
        toast.title = patch.title;
    if (patch.description)
        toast.description = patch.description;
    if (patch.action)
        toast.action = patch.action;
    if (patch.variant)
        toast.variant = *patch.variant;
    if (patch.duration)
        toast.duration = *patch.duration;
    if (patch.open)
        toast.open = *patch.open;
}

} // namespace

const char *toastVariantName(ToastVariant variant)
{
    switch (variant) {
    case ToastVariant::Destructive:
        return "destructive";
    case ToastVariant::Success:
        return "success";
    case ToastVariant::Warning:
        return "warning";
    case ToastVariant::Default:
        break;
    }
    return "default";
}

ToastList reduceToasts(const ToastList &list, const ToastListAction &action)
{
    return std::visit(Overloaded{
                          [&](const AddToast &add) {
                              // The new toast goes in front and the oldest falls off the end: with
                              // the limit at 3, adding 4 to [3, 2, 1] gives [4, 3, 2].
                              ToastList next;
                              next.reserve(kToastLimit);
                              next.push_back(add.toast);
                              for (const Toast &t : list) {
                                  if (next.size() >= kToastLimit)
                                      break;
                                  next.push_back(t);
                              }
                              return next;
                          },
                          [&](const UpdateToast &update) {
                              ToastList next = list;
                              for (Toast &t : next) {
                                  if (t.id == update.id)
                                      applyPatch(t, update.patch);
                              }
                              return next;
                          },
                          [&](const DismissToast &dismiss) {
                              ToastList next = list;
                              for (Toast &t : next) {
                                  // A dismissed toast only closes and keeps its place in the list;
                                  // taking it out is left to RemoveToast.
                                  if (!dismiss.id || t.id == *dismiss.id)
                                      t.open = false;
                              }
                              return next;
                          },
                          [&](const RemoveToast &remove) {
                              if (!remove.id)
                                  return ToastList{};
                              ToastList next;
                              next.reserve(list.size());
                              for (const Toast &t : list) {
                                  if (t.id != *remove.id)
                                      next.push_back(t);
                              }
                              return next;
                          },
                      },
                      action);
}

} // namespace tilva::ui
