/*
 * Makes the back button as an icon without text, so its accessible name and tooltip say what it
 * does. The caller connects the click.
 */
#include "ui/widgets/BackArrow.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QToolButton>

namespace tilva::ui {

QToolButton *makeBackArrow(QWidget *parent)
{
    auto *back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setAccessibleName(QStringLiteral("Retour"));
    back->setToolTip(QStringLiteral("Retour"));
    back->setIcon(themedIcon(Icon::ArrowLeft, palette::slate700));
    back->setIconSize(QSize(20, 20));
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    // A tool button normally takes focus by Tab alone; this adds the click.
    back->setFocusPolicy(Qt::StrongFocus);
    setButtonVariant(back, ButtonVariant::Ghost);
    return back;
}

} // namespace tilva::ui
