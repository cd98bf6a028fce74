/*
 * Builds the "404" page and colours it light or dark from the application's palette. The
 * constructor lays out the texts, wires the back arrow and the key shortcuts to goHome, applies
 * the first colours and then marks the screen loaded. Later palette and theme events go through
 * changeEvent to applyColours, which restyles the page when the light or dark choice has flipped.
 */
#include "ui/screens/notfound/NotFoundScreen.h"

#include "ui/frame/Router.h"
#include "ui/widgets/BackArrow.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QToolButton>

namespace tilva::ui {

namespace {

constexpr int kLineHeight = 49;

// Qt 6.4 has no colour-scheme query; a palette whose window is darker than its text is a
// dark theme.
bool systemIsDark()
{
    // This reads the application's palette, not the widget's own, which the style sheet below can
    // affect. Lightness runs from 0 to 255: a window at 32 with text at 255 is dark, while equal
    // values count as light.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness()
           < palette.color(QPalette::WindowText).lightness();
}

} // namespace

NotFoundScreen::NotFoundScreen(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("notFoundScreen"));
    // A QWidget subclass needs this attribute for its style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground, true);

    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();

    auto *heading = new QLabel(QStringLiteral("404"), this);
    heading->setObjectName(QStringLiteral("notFoundHeading"));
    QFont headingFont(family);
    headingFont.setPixelSize(24);
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    heading->setFixedHeight(kLineHeight);
    heading->setAccessibleName(QStringLiteral("404"));

    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("notFoundRule"));
    rule->setFixedSize(1, kLineHeight);

    auto *message = new QLabel(QStringLiteral("This page could not be found."), this);
    message->setObjectName(QStringLiteral("notFoundMessage"));
    QFont messageFont(family);
    messageFont.setPixelSize(14);
    messageFont.setWeight(QFont::Normal);
    message->setFont(messageFont);
    message->setFixedHeight(kLineHeight);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(heading);
    row->addSpacing(23);
    row->addWidget(rule);
    row->addSpacing(20);
    row->addWidget(message);

    back_ = makeBackArrow(this);
    connect(back_, &QToolButton::clicked, this, &NotFoundScreen::goHome);
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        // With the window context the keys work wherever the focus is in this window, not just
        // inside the screen.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &NotFoundScreen::goHome);
    }

    // The arrow sits in the top-left corner; the texts stay centred in the whole screen.
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->setAlignment(row, Qt::AlignHCenter);
    layout->addStretch(1);
    // The arrow belongs to no layout, so it is placed by hand and raised above its siblings to
    // stay visible and clickable.
    back_->move(24, 16);
    back_->raise();

    applyColours();
    markLoaded();
}

void NotFoundScreen::goHome()
{
    emit backRequested();
    // The nearest Router among the ancestors does the navigation, and the search ends there.
    // Without one, the signal is the whole effect.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *router = qobject_cast<Router *>(up)) {
            router->navigate(QStringLiteral("/"));
            return;
        }
    }
}

void NotFoundScreen::changeEvent(QEvent *event)
{
    Screen::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        applyColours();
        break;
    default:
        break;
    }
}

void NotFoundScreen::applyColours()
{
    const int dark = systemIsDark() ? 1 : 0;
    if (dark == dark_) {
        return;
    }
    // Stored before the style sheet is set, so that a palette event raised by the restyling finds
    // the same value and returns instead of styling again.
    dark_ = dark;
    // A style sheet of its own, so that the application's theme cannot recolour this screen.
    const QString fg = dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
    const QString bg = dark ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
    const QString rule
        = dark ? QStringLiteral("rgba(255, 255, 255, 77)") : QStringLiteral("rgba(0, 0, 0, 77)");
    setStyleSheet(QStringLiteral("#notFoundScreen { background-color: %1; }"
                                 "#notFoundHeading, #notFoundMessage { color: %2; "
                                 "background: transparent; }"
                                 "#notFoundRule { background-color: %3; border: none; }")
                      .arg(bg, fg, rule));
}

} // namespace tilva::ui
