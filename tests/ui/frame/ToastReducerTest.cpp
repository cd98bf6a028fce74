/*
 * Checks the function that turns a list of toasts and one action into the next list, with no
 * window or timer involved. The list is kept newest first and holds three toasts at most.
 * Dismissing only marks a toast as closed, and removing takes it out; without an id, either
 * applies to the whole list.
 */
#include "ui/frame/ToastReducer.h"

#include <gtest/gtest.h>

using namespace tilva::ui;

namespace {

Toast makeToast(const std::string &id, const std::string &title = "t")
{
    Toast t;
    t.id = id;
    t.title = title;
    return t;
}

// The ids are given in list order, so newest first.
ToastList listOf(std::initializer_list<std::string> ids)
{
    ToastList list;
    for (const auto &id : ids)
        list.push_back(makeToast(id, "title " + id));
    return list;
}

std::vector<std::string> idsOf(const ToastList &list)
{
    std::vector<std::string> ids;
    for (const Toast &t : list)
        ids.push_back(t.id);
    return ids;
}

} // namespace

TEST(ToastReducer, AddPutsNewestFirstAndAFourthDropsTheOldest)
{
    ToastList list;
    for (const char *id : {"1", "2", "3"})
        list = reduceToasts(list, AddToast{makeToast(id)});
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"3", "2", "1"}));

    list = reduceToasts(list, AddToast{makeToast("4")});
    // Toast 4 goes in front of 3, 2, 1 and the oldest, 1, falls off the end.
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"4", "3", "2"}));
    EXPECT_TRUE(list.front().open);
}

TEST(ToastReducer, UpdateMergesOnlyTheGivenFieldsOfThatToast)
{
    ToastList list = listOf({"2", "1"});
    list[0].description = "before";

    // Only title and variant are set; the description and duration left out must keep their
    // values.
    ToastPatch patch;
    patch.title = "after";
    patch.variant = ToastVariant::Success;
    list = reduceToasts(list, UpdateToast{"2", patch});

    EXPECT_EQ(list[0].title, "after");
    EXPECT_EQ(list[0].description, "before");
    EXPECT_EQ(list[0].variant, ToastVariant::Success);
    EXPECT_EQ(list[0].duration, kToastDefaultDurationMs);
    EXPECT_EQ(list[1].title, "title 1");
    EXPECT_EQ(list[1].variant, ToastVariant::Default);

    // No toast has the id 9, so nothing changes and nothing is added.
    const ToastList unchanged = reduceToasts(list, UpdateToast{"9", patch});
    EXPECT_EQ(idsOf(unchanged), idsOf(list));
    EXPECT_EQ(unchanged[1].title, "title 1");
}

TEST(ToastReducer, DismissClosesOneOrAllWithoutRemoving)
{
    const ToastList list = listOf({"3", "2", "1"});

    const ToastList one = reduceToasts(list, DismissToast{"2"});
    // The closed toast keeps its place in the list.
    EXPECT_EQ(idsOf(one), idsOf(list));
    EXPECT_TRUE(one[0].open);
    EXPECT_FALSE(one[1].open);
    EXPECT_TRUE(one[2].open);

    const ToastList all = reduceToasts(list, DismissToast{});
    EXPECT_EQ(idsOf(all), idsOf(list));
    for (const Toast &t : all)
        EXPECT_FALSE(t.open) << t.id;
}

TEST(ToastReducer, RemoveTakesOutOneOrEmptiesTheList)
{
    const ToastList list = listOf({"3", "2", "1"});
    EXPECT_EQ(idsOf(reduceToasts(list, RemoveToast{"2"})), (std::vector<std::string>{"3", "1"}));
    // An unknown id removes nothing, unlike the missing id below, which empties the list.
    EXPECT_EQ(idsOf(reduceToasts(list, RemoveToast{"7"})), idsOf(list));
    EXPECT_TRUE(reduceToasts(list, RemoveToast{}).empty());
}
