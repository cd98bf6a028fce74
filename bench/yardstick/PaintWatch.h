#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tilva::bench {

// Counts the paint events a widget receives, so that a benchmark can stop its clock when the
// frame that shows a change has been painted rather than forcing a paint of its own. It has no
// parent: a watch on the stack may outlive the widget, or the widget the watch.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }

    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return QObject::eventFilter(watched, event);
    }

private:
    int paints_ = 0;
};

} // namespace tilva::bench
