/*
 * Gives the palette constants names that can be looked up at run time. One table pairs each name
 * with its constant, and named searches that table, so a colour added to the header stays unknown
 * by name until it has an entry here too.
 */
#include "ui/frame/Palette.h"

namespace tilva::ui::palette {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and later calls cost no construction.
const std::vector<std::pair<QString, QColor>> &namedColors()
{
    // Names are unique. Roles are entries of their own holding the same value as their shade:
    // "primary" and "emerald600" both give 05 96 69.
    static const std::vector<std::pair<QString, QColor>> colors = {
        {QStringLiteral("emerald50"), emerald50},
        {QStringLiteral("emerald100"), emerald100},
        {QStringLiteral("emerald200"), emerald200},
        {QStringLiteral("emerald500"), emerald500},
        {QStringLiteral("emerald600"), emerald600},
        {QStringLiteral("emerald700"), emerald700},
        {QStringLiteral("emerald800"), emerald800},
        {QStringLiteral("emerald900"), emerald900},
        {QStringLiteral("teal50"), teal50},
        {QStringLiteral("teal100"), teal100},
        {QStringLiteral("teal500"), teal500},
        {QStringLiteral("teal600"), teal600},
        {QStringLiteral("teal700"), teal700},
        {QStringLiteral("amber50"), amber50},
        {QStringLiteral("amber100"), amber100},
        {QStringLiteral("amber500"), amber500},
        {QStringLiteral("amber600"), amber600},
        {QStringLiteral("amber700"), amber700},
        {QStringLiteral("amber900"), amber900},
        {QStringLiteral("red50"), red50},
        {QStringLiteral("red100"), red100},
        {QStringLiteral("red500"), red500},
        {QStringLiteral("red600"), red600},
        {QStringLiteral("red700"), red700},
        {QStringLiteral("white"), white},
        {QStringLiteral("slate50"), slate50},
        {QStringLiteral("slate100"), slate100},
        {QStringLiteral("slate200"), slate200},
        {QStringLiteral("slate300"), slate300},
        {QStringLiteral("slate400"), slate400},
        {QStringLiteral("slate500"), slate500},
        {QStringLiteral("slate600"), slate600},
        {QStringLiteral("slate700"), slate700},
        {QStringLiteral("slate900"), slate900},
        {QStringLiteral("primary"), primary},
        {QStringLiteral("primaryHover"), primaryHover},
        {QStringLiteral("accent"), accent},
        {QStringLiteral("foreground"), foreground},
        {QStringLiteral("mutedForeground"), mutedForeground},
        {QStringLiteral("border"), border},
        {QStringLiteral("card"), card},
        {QStringLiteral("success"), success},
        {QStringLiteral("warning"), warning},
        {QStringLiteral("destructive"), destructive},
        {QStringLiteral("backgroundFrom"), backgroundFrom},
        {QStringLiteral("backgroundTo"), backgroundTo},
    };
    return colors;
}

// Scans the table from the start and stops at the first match.
QColor named(const QString &name)
{
    for (const auto &[key, color] : namedColors()) {
        // The whole name must match, case included: "emerald50" does not find emerald500, and
        // neither "Emerald50" nor "@emerald50" finds anything.
        if (key == name)
            return color;
    }
    // Callers tell an unknown name by isValid(); the components of an invalid QColor read as
    // black.
    return {};
}

} // namespace tilva::ui::palette
