/*
 * Keeps combo boxes and spin boxes from changing value when the page is scrolled over them,
 * through one filter on the application.
 */
#include "ui/frame/WheelRule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace tilva::ui {

namespace {

bool takesWheelOnlyFocused(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object)
           || qobject_cast<const QAbstractSpinBox *>(object);
}

} // namespace

WheelRule::WheelRule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WheelRule"));
}

void WheelRule::install(QApplication &app)
{
    // A second call finds the first filter by the name set in the constructor and adds nothing.
    if (app.findChild<WheelRule *>(QStringLiteral("WheelRule"), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new WheelRule(&app));
}

bool WheelRule::eventFilter(QObject *watched, QEvent *event)
{
    // Polish comes before the first show. With WheelFocus, the wheel itself would give the box
    // focus and so defeat the check below.
    if (event->type() == QEvent::Polish && takesWheelOnlyFocused(watched)) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel && takesWheelOnlyFocused(watched)
               && !static_cast<QWidget *>(watched)->hasFocus()) {
        // Ignored and filtered: the application hands the wheel on to the parent, the page.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tilva::ui
