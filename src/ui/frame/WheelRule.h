#pragma once

#include <QObject>

class QApplication;

namespace tilva::ui {

// Combo and spin boxes take the mouse wheel only once they have the focus: scrolling a page
// over them scrolls the page and never changes a setting by the way. A wheel no longer gives
// them the focus either; a click or Tab does.
class WheelRule final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelRule)

public:
    // Once per application, however often it is called.
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelRule(QObject *parent);
};

} // namespace tilva::ui
