#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QShortcut;

namespace tilva::ui {

class ToastService;
class ToastCard;

// Draws the toast list over `host` (the main window's central area): bottom right from 640 px of
// width (at most 420 px wide from 768 px), along the top edge below. While the pointer or the
// keyboard focus is on the toasts, or the window is inactive, their durations are paused. F8
// anywhere in the window moves the focus to the newest toast; Escape there dismisses it; a swipe
// of 50 px to the right dismisses a toast too.
// Toasts never cover a primary action: a widget of the host marked with keepClear() pushes the
// stack off it (above it at the corner, below it along the top), and a click between or around
// the cards goes through to what lies beneath.
class Toaster final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Toaster)

public:
    enum class Placement { BottomRight, Top };

    static constexpr int kPadding = 16;
    static constexpr int kGap = 8;
    static constexpr int kSwipeThreshold = 50;

    Toaster(ToastService &service, QWidget *host);
    ~Toaster() override;

    // Marks a widget (a screen's primary action and what belongs with it) that no toast covers.
    static void keepClear(QWidget *widget);

    static Placement placementFor(int hostWidth);
    // Where the stack goes in a host of `hostSize` for cards that take `contentHeight` in all.
    static QRect viewportRect(QSize hostSize, int contentHeight);

    // The cards on screen, top to bottom (a closing card counts until its animation ends).
    std::vector<QWidget *> visibleCards() const;
    QWidget *cardFor(const std::string &id) const;

    // What F8 does.
    void focusToasts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

public slots:
    // Places the stack again, as when the host changes size; for the frame when another screen
    // shows.
    void relayout();

private:
    friend class ToastCard;

    void sync();
    // Where a stack of that rect goes so that it covers no widget marked keepClear().
    QRect avoidKeptClear(QRect stack);
    void updateMask();
    void scheduleRelayout();
    void updatePause();
    void watchWindow();
    void onFocusChanged(QWidget *now);
    void onCardClosed(ToastCard *card);

    QPointer<ToastService> service_;
    QPointer<QWidget> host_;
    QPointer<QWidget> window_;
    QShortcut *shortcut_ = nullptr;
    std::map<std::string, ToastCard *> cards_;
    bool hovered_ = false;
    bool focusInside_ = false;
    bool windowInactive_ = false;
    bool swiping_ = false;
    bool relayoutPending_ = false;
};

} // namespace tilva::ui
