#pragma once

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

// The colours of the whole interface. theme.qss names them as "@name" (for example
// "@emerald600"), so a colour changes in one place for both the style sheet and the painted parts.
namespace tilva::ui::palette {

// Brand: emerald for primary actions, teal beside it in gradients.
inline constexpr QColor emerald50{0xec, 0xfd, 0xf5};
inline constexpr QColor emerald100{0xd1, 0xfa, 0xe5};
inline constexpr QColor emerald200{0xa7, 0xf3, 0xd0};
inline constexpr QColor emerald500{0x10, 0xb9, 0x81};
inline constexpr QColor emerald600{0x05, 0x96, 0x69};
inline constexpr QColor emerald700{0x04, 0x78, 0x57};
inline constexpr QColor emerald800{0x06, 0x5f, 0x46};
inline constexpr QColor emerald900{0x06, 0x4e, 0x3b};

inline constexpr QColor teal50{0xf0, 0xfd, 0xfa};
inline constexpr QColor teal100{0xcc, 0xfb, 0xf1};
inline constexpr QColor teal500{0x14, 0xb8, 0xa6};
inline constexpr QColor teal600{0x0d, 0x94, 0x88};
inline constexpr QColor teal700{0x0f, 0x76, 0x6e};

// Warnings and the offline banner.
inline constexpr QColor amber50{0xff, 0xfb, 0xeb};
inline constexpr QColor amber100{0xfe, 0xf3, 0xc7};
inline constexpr QColor amber500{0xf5, 0x9e, 0x0b};
inline constexpr QColor amber600{0xd9, 0x77, 0x06};
inline constexpr QColor amber700{0xb4, 0x53, 0x09};
inline constexpr QColor amber900{0x78, 0x35, 0x0f};

// Errors and destructive actions.
inline constexpr QColor red50{0xfe, 0xf2, 0xf2};
inline constexpr QColor red100{0xfe, 0xe2, 0xe2};
inline constexpr QColor red500{0xef, 0x44, 0x44};
inline constexpr QColor red600{0xdc, 0x26, 0x26};
inline constexpr QColor red700{0xb9, 0x1c, 0x1c};

// Neutrals: text, borders, muted surfaces.
inline constexpr QColor white{0xff, 0xff, 0xff};
inline constexpr QColor slate50{0xf8, 0xfa, 0xfc};
inline constexpr QColor slate100{0xf1, 0xf5, 0xf9};
inline constexpr QColor slate200{0xe2, 0xe8, 0xf0};
inline constexpr QColor slate300{0xcb, 0xd5, 0xe1};
inline constexpr QColor slate400{0x94, 0xa3, 0xb8};
inline constexpr QColor slate500{0x64, 0x74, 0x8b};
inline constexpr QColor slate600{0x47, 0x55, 0x69};
inline constexpr QColor slate700{0x33, 0x41, 0x55};
inline constexpr QColor slate900{0x0f, 0x17, 0x2a};

// Roles: what the screens should reach for first.
inline constexpr QColor primary = emerald600;
inline constexpr QColor primaryHover = emerald700;
inline constexpr QColor accent = teal600;
inline constexpr QColor foreground = slate900;
inline constexpr QColor mutedForeground = slate500;
inline constexpr QColor border = slate200;
inline constexpr QColor card = white;
inline constexpr QColor success = emerald600;
inline constexpr QColor warning = amber500;
inline constexpr QColor destructive = red600;
inline constexpr QColor backgroundFrom = emerald50; // pale gradient, top left
inline constexpr QColor backgroundTo = teal50;      // pale gradient, bottom right

// Every named colour with its name as theme.qss writes it.
const std::vector<std::pair<QString, QColor>> &namedColors();

// The colour of a name as theme.qss writes it (without "@"); an invalid QColor when unknown.
QColor named(const QString &name);

} // namespace tilva::ui::palette
