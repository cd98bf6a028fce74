/*
 * Keeps card widgets in step with the service's toast list and stacks them over the host. Toast
 * state stays in the service: a click, Escape or a swipe just asks it to dismiss, and its
 * toastsChanged signal leads through sync() to new, updated or closing cards. relayout() then
 * measures the visible cards, places the stack, moves it off kept-clear widgets and cuts the mask.
 * A card sits at its slot in the stack plus a sideways offset, which dragging and the animations
 * change. Flags for pointer, focus, window and swipe feed one pause switch in the service.
 */
#include "ui/frame/Toaster.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <QTimer>

#include <algorithm>

namespace tilva::ui {

namespace {

constexpr int kMinViewportWidthForCorner = 640;
constexpr int kMaxWidthFrom = 768;
constexpr int kMaxViewportWidth = 420;
constexpr int kCloseButtonSize = 24;
constexpr int kAnimationMs = 180;
constexpr const char *kKeepClearProperty = "keepClearOfToasts";

QString fromUtf8(const std::optional<std::string> &text)
{
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

// One toast on screen. It follows the pointer to the right while dragged and slides away when it
// closes.
class ToastCard final : public QFrame
{
public:
    ToastCard(Toaster *toaster, std::string id)
        : QFrame(toaster)
        , toaster_(toaster)
        , id_(std::move(id))
    {
        setObjectName(QStringLiteral("ToastCard"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover, true);

        auto *row = new QHBoxLayout(this);
        // The close button is placed by hand, outside this layout, so the right margin of 16 + 24
        // = 40 px keeps the texts and the action from running under it.
        row->setContentsMargins(16, 12, 16 + kCloseButtonSize, 12);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("ToastTitle"));
        title_->setWordWrap(true);
        description_ = new QLabel(this);
        description_->setObjectName(QStringLiteral("ToastDescription"));
        description_->setWordWrap(true);
        texts->addWidget(title_);
        texts->addWidget(description_);
        row->addLayout(texts, 1);
        action_ = new QPushButton(this);
        action_->setObjectName(QStringLiteral("ToastAction"));
        action_->setCursor(Qt::PointingHandCursor);
        row->addWidget(action_, 0, Qt::AlignVCenter);

        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("ToastClose"));
        close_->setAccessibleName(QStringLiteral("Fermer"));
        close_->setToolTip(QStringLiteral("Fermer"));
        close_->setAutoRaise(true);
        close_->setCursor(Qt::PointingHandCursor);
        close_->setFixedSize(kCloseButtonSize, kCloseButtonSize);
        close_->setIconSize(QSize(14, 14));
        // The card gets no focus events of its child, so it filters them to show the cross when
        // the button is reached by keyboard.
        close_->installEventFilter(this);

        animation_ = new QVariantAnimation(this);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { setOffset(v.toInt()); });
        // Slide-in and the spring back after a short drag end here too, and closing_ tells them
        // apart. The card hides first, so that the relayout in onCardClosed() no longer counts it.
        QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
            if (closing_) {
                hide();
                toaster_->onCardClosed(this);
            }
        });

        QObject::connect(close_, &QToolButton::clicked, this, [this] { dismiss(); });
        // On the press, not the release: whatever becomes of the card before the release (its
        // time runs out, newer toasts push it out or move it), the action runs, once.
        QObject::connect(action_, &QPushButton::pressed, this, [this] {
            if (acted_)
                return;
            // Set before the callback, so that a press arriving while it runs cannot start it
            // again. Nothing resets it, not even reopen().
            acted_ = true;
            if (onAction_)
                onAction_();
            dismiss();
        });
    }

    const std::string &id() const { return id_; }
    bool closing() const { return closing_; }

    // Runs for new and existing cards on each sync(), so it sets every part again, including
    // hiding what the toast no longer has.
    void setToast(const Toast &toast)
    {
        title_->setText(fromUtf8(toast.title));
        title_->setVisible(toast.title.has_value() && !toast.title->empty());
        description_->setText(fromUtf8(toast.description));
        description_->setVisible(toast.description.has_value() && !toast.description->empty());
        action_->setVisible(toast.action.has_value());
        action_->setText(toast.action ? QString::fromStdString(toast.action->label) : QString());
        action_->setAccessibleName(action_->text());
        onAction_ = toast.action ? toast.action->onClick : std::function<void()>();

        const QString variant = QString::fromLatin1(toastVariantName(toast.variant));
        // Restyling the card and its children is kept for a real change of variant. A style sheet
        // does not follow a changed property by itself, hence the repolish.
        if (property("toastVariant").toString() != variant) {
            variant_ = toast.variant;
            setProperty("toastVariant", variant);
            repolish(this);
            for (QWidget *child : findChildren<QWidget *>())
                repolish(child);
            refreshCloseIcon();
        }
        QStringList parts;
        // isVisibleTo() rather than isVisible(): sync() fills a new card before showing it, when
        // isVisible() would still be false and the accessible name would come out empty.
        if (title_->isVisibleTo(this))
            parts << title_->text();
        if (description_->isVisibleTo(this))
            parts << description_->text();
        setAccessibleName(parts.join(QStringLiteral(" — ")));
    }

    // Wrapped labels need more height in a narrow card, so the layout is asked for that width. The
    // result is at least 48 px: a content height of 30 gives 48.
    int heightFor(int width) const
    {
        if (layout()->hasHeightForWidth())
            return std::max(48, layout()->totalHeightForWidth(width));
        return std::max(48, layout()->totalSizeHint().height());
    }

    // Sets the slot and keeps the current offset, so a relayout does not interrupt a slide or a
    // drag: slot (16, 72) with offset 20 puts the card at (36, 72). The mask is left to the
    // caller.
    void setBase(QPoint base)
    {
        base_ = base;
        move(base_ + QPoint(offset_, 0));
        close_->move(width() - kCloseButtonSize - 6, 6);
    }

    void setOffset(int offset)
    {
        offset_ = offset;
        move(base_ + QPoint(offset_, 0));
        // The mask is the union of the card positions; without this a moving card would be clipped
        // to where it was before.
        toaster_->updateMask();
    }

    // Needs the final width, so sync() calls it only after relayout().
    void slideIn()
    {
        animation_->stop();
        animation_->setDuration(kAnimationMs);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        animation_->setStartValue(std::max(width(), 320));
        animation_->setEndValue(0);
        animation_->start();
    }

    // Cancels a close when the toast is open again. Stopping an animation by hand does not emit
    // finished(), so the card is not hidden afterwards. closing_ stays true on a card already
    // hidden, which lets this reset its offset as well.
    void reopen()
    {
        if (!closing_)
            return;
        closing_ = false;
        animation_->stop();
        setOffset(0);
    }

    void playClose()
    {
        // sync() calls this on each list change while the closed toast is still listed; without
        // the guard the animation would restart each time.
        if (closing_)
            return;
        closing_ = true;
        animation_->stop();
        animation_->setDuration(kAnimationMs);
        animation_->setEasingCurve(QEasingCurve::InCubic);
        // Starts from the present offset, so a swipe released at 60 px carries on from there. A
        // 388 px card ends at 388 + 32 = 420, past the right edge of the stack.
        animation_->setStartValue(offset_);
        animation_->setEndValue(width() + Toaster::kPadding * 2);
        animation_->start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == close_
            && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            refreshCloseIcon();
        return QFrame::eventFilter(watched, event);
    }

    void enterEvent(QEnterEvent *event) override
    {
        hovered_ = true;
        refreshCloseIcon();
        QFrame::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        hovered_ = false;
        refreshCloseIcon();
        QFrame::leaveEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        close_->move(width() - kCloseButtonSize - 6, 6);
        QFrame::resizeEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            dismiss();
            return;
        }
        QFrame::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && !closing_) {
            // Global coordinates, because the card moves under the pointer and local ones would
            // shift along with it.
            pressX_ = event->globalPosition().x();
            dragging_ = true;
            animation_->stop();
            // Holds the durations during the drag, so that the toast does not time out in the
            // user's hand.
            toaster_->swiping_ = true;
            toaster_->updatePause();
        }
        QFrame::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag to the left is clamped to 0: only the way to the right moves the card.
        if (dragging_)
            setOffset(std::max(0, static_cast<int>(event->globalPosition().x() - pressX_)));
        QFrame::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (dragging_ && event->button() == Qt::LeftButton) {
            dragging_ = false;
            toaster_->swiping_ = false;
            const int moved = std::max(0, static_cast<int>(event->globalPosition().x() - pressX_));
            setOffset(moved);
            // Pressed at x = 900 and released at 950, the card has moved 50 and is dismissed; at
            // 949 it springs back to 0.
            if (moved >= Toaster::kSwipeThreshold) {
                dismiss();
            } else {
                animation_->setDuration(kAnimationMs);
                animation_->setEasingCurve(QEasingCurve::OutCubic);
                animation_->setStartValue(offset_);
                animation_->setEndValue(0);
                animation_->start();
            }
            toaster_->updatePause();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    // Leaves the card itself alone: the service closes the toast, and sync() answers with
    // playClose(). Does nothing once the service is gone.
    void dismiss()
    {
        if (toaster_->service_)
            toaster_->service_->dismiss(id_);
    }

    void refreshCloseIcon()
    {
        const bool shown = hovered_ || close_->hasFocus();
        QColor color = variant_ == ToastVariant::Destructive ? palette::red100 : palette::slate500;
        // Made transparent rather than hidden, so the button keeps its place and can still take
        // clicks and keyboard focus.
        if (!shown)
            color.setAlpha(0);
        close_->setIcon(themedIcon(Icon::X, color));
    }

    Toaster *toaster_;
    std::string id_;
    QLabel *title_ = nullptr;
    QLabel *description_ = nullptr;
    QPushButton *action_ = nullptr;
    QToolButton *close_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
    std::function<void()> onAction_;
    ToastVariant variant_ = ToastVariant::Default;
    // Slot in the stack, in Toaster coordinates, as last given by relayout().
    QPoint base_;
    // Shift to the right of base_ in pixels, 0 at rest.
    int offset_ = 0;
    qreal pressX_ = 0;
    bool dragging_ = false;
    bool hovered_ = false;
    // True from playClose() until reopen(), also after the card has been hidden at the end of the
    // animation.
    bool closing_ = false;
    bool acted_ = false;
};

Toaster::Toaster(ToastService &service, QWidget *host)
    : QWidget(host)
    , service_(&service)
    , host_(host)
{
    setObjectName(QStringLiteral("Toaster"));
    setAccessibleName(QStringLiteral("Notifications (F8)"));
    // An explicit hide keeps the empty stack from appearing along with its host; relayout() shows
    // it once there is a card.
    hide();

    if (host_) {
        host_->installEventFilter(this);
        shortcut_ = new QShortcut(QKeySequence(Qt::Key_F8), host_);
        shortcut_->setContext(Qt::WindowShortcut);
        connect(shortcut_, &QShortcut::activated, this, &Toaster::focusToasts);
    }
    connect(&service, &ToastService::toastsChanged, this, &Toaster::sync);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { onFocusChanged(now); });
    watchWindow();
    // Picks up toasts that were already in the list before this widget was connected.
    sync();
}

Toaster::~Toaster()
{
    // The service can outlive this widget; a pause left on would freeze the durations of its
    // remaining toasts.
    if (service_)
        service_->setDurationsPaused(false);
}

// Only sets the mark. The widget is noticed and followed from the next relayout() on.
void Toaster::keepClear(QWidget *widget)
{
    if (widget)
        widget->setProperty(kKeepClearProperty, true);
}

// A host 640 px wide gets the corner, one of 639 px the top edge.
Toaster::Placement Toaster::placementFor(int hostWidth)
{
    return hostWidth >= kMinViewportWidthForCorner ? Placement::BottomRight : Placement::Top;
}

// A 1000 x 700 host with 100 px of content gives a 420 x 132 rect at (580, 568), padding included.
// From 640 to 767 px the stack is at the bottom but spans the full width. The height never exceeds
// the host's.
QRect Toaster::viewportRect(QSize hostSize, int contentHeight)
{
    const int hostWidth = hostSize.width();
    const int width
        = hostWidth >= kMaxWidthFrom ? std::min(kMaxViewportWidth, hostWidth) : hostWidth;
    const int height = std::min(contentHeight + 2 * kPadding, hostSize.height());
    if (placementFor(hostWidth) == Placement::BottomRight)
        return QRect(hostWidth - width, hostSize.height() - height, width, height);
    return QRect(0, 0, width, height);
}

std::vector<QWidget *> Toaster::visibleCards() const
{
    std::vector<QWidget *> cards;
    for (const auto &[id, card] : cards_) {
        if (!card->isHidden())
            cards.push_back(card);
    }
    // The map is ordered by id, which says nothing about the place on screen.
    std::sort(cards.begin(), cards.end(),
              [](QWidget *a, QWidget *b) { return a->geometry().top() < b->geometry().top(); });
    return cards;
}

QWidget *Toaster::cardFor(const std::string &id) const
{
    auto it = cards_.find(id);
    return it == cards_.end() ? nullptr : it->second;
}

void Toaster::focusToasts()
{
    if (!service_ || isHidden())
        return;
    // The list is newest first, so the first card that is shown and not closing is the one wanted.
    for (const Toast &t : service_->toasts()) {
        ToastCard *card = cards_.count(t.id) ? cards_.at(t.id) : nullptr;
        if (card && !card->isHidden() && !card->closing()) {
            card->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

// Brings the cards in line with the list in three steps: drop cards whose toast is gone, create or
// update the rest, then place them and slide in the new ones.
void Toaster::sync()
{
    if (!service_)
        return;
    const ToastList &list = service_->toasts();

    // Entries that left the list (removed, or pushed out by a fourth) go at once.
    for (auto it = cards_.begin(); it != cards_.end();) {
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const Toast &t) { return t.id == it->first; });
        if (!listed) {
            // Deleted later, because this can run from inside a handler of the very card being
            // dropped. Hiding it takes it off the screen meanwhile.
            it->second->deleteLater();
            it->second->hide();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<ToastCard *> fresh;
    for (const Toast &t : list) {
        ToastCard *card = nullptr;
        auto it = cards_.find(t.id);
        if (it == cards_.end()) {
            // A toast already closed gets no card, as there is nothing on screen to animate out.
            if (!t.open)
                continue;
            card = new ToastCard(this, t.id);
            cards_.emplace(t.id, card);
            fresh.push_back(card);
        } else {
            card = it->second;
        }
        card->setToast(t);
        if (t.open) {
            card->reopen();
            card->show();
        } else if (!card->isHidden()) {
            card->playClose();
        }
    }
    relayout();
    for (ToastCard *card : fresh)
        card->slideIn();
}

// Safe to call at any time: it works everything out again from the host size and the visible
// cards. Card width comes first, since heights depend on it; the total height then gives the rect.
void Toaster::relayout()
{
    if (!host_ || !service_)
        return;
    const QSize hostSize = host_->size();
    // Only the width of this rect is used, and it does not depend on the content: 420 - 32 leaves
    // cards of 388 px.
    const QRect probe = viewportRect(hostSize, 0);
    const int cardWidth = std::max(0, probe.width() - 2 * kPadding);

    std::vector<ToastCard *> stack;
    for (const Toast &t : service_->toasts()) {
        auto it = cards_.find(t.id);
        if (it != cards_.end() && !it->second->isHidden())
            stack.push_back(it->second);
    }
    // In the corner the newest card is on top; along the top edge the order is turned, so the
    // newest is lowest.
    if (placementFor(hostSize.width()) == Placement::Top)
        std::reverse(stack.begin(), stack.end());

    if (stack.empty()) {
        hide();
        return;
    }

    std::vector<int> heights;
    int content = 0;
    for (ToastCard *card : stack) {
        heights.push_back(card->heightFor(cardWidth));
        content += heights.back();
    }
    // Heights of 48 and 64 with one gap make 120. The cards then start at y = 16 and y = 16 + 48 +
    // 8 = 72.
    content += kGap * static_cast<int>(stack.size() - 1);

    setGeometry(avoidKeptClear(viewportRect(hostSize, content)));
    int y = kPadding;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        stack[i]->resize(cardWidth, heights[i]);
        stack[i]->setBase(QPoint(kPadding, y));
        y += heights[i] + kGap;
    }
    updateMask();
    show();
    raise();
}

// Moves the rect only vertically, and also starts watching each marked widget it meets.
QRect Toaster::avoidKeptClear(QRect stack)
{
    const bool corner = placementFor(host_->width()) == Placement::BottomRight;
    for (QWidget *widget : host_->findChildren<QWidget *>()) {
        if (widget == this || isAncestorOf(widget)
            || !widget->property(kKeepClearProperty).toBool())
            continue;
        // Followed from now on: when it moves, the stack moves with it.
        if (!widget->property("keepClearWatched").toBool()) {
            widget->setProperty("keepClearWatched", true);
            widget->installEventFilter(this);
        }
        // Checked after the filter is installed, so a marked widget that is hidden now still
        // triggers a relayout when it shows.
        if (!widget->isVisible())
            continue;
        const QRect kept(widget->mapTo(host_, QPoint(0, 0)), widget->size());
        if (!stack.intersects(kept))
            continue;
        // A stack 132 px high whose kept widget starts at y = 640 gets its bottom at 639 and its
        // top at 508. The bounds in both branches hold it at the host's edge when there is too
        // little room.
        if (corner)
            stack.moveBottom(std::max(stack.height() - 1, kept.top() - 1));
        else
            stack.moveTop(std::min(host_->height() - stack.height(), kept.bottom() + 1));
    }
    return stack;
}

void Toaster::updateMask()
{
    // Only the cards take the pointer; the padding and the gaps let clicks through.
    QRegion region;
    for (const auto &[id, card] : cards_) {
        if (!card->isHidden())
            region += card->geometry();
    }
    // An empty region would remove the mask, and the whole widget would then take the pointer; one
    // pixel stands in for it.
    if (region.isEmpty())
        region = QRect(0, 0, 1, 1);
    if (region != mask())
        setMask(region);
}

// Folds a burst of moves and resizes into one relayout, run once control is back in the event
// loop. The flag is cleared first, so that later changes can ask for another.
void Toaster::scheduleRelayout()
{
    if (relayoutPending_)
        return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        relayoutPending_ = false;
        if (!cards_.empty())
            relayout();
    });
}

// Each handler changes its own flag and calls this, so one reason ending does not lift the others:
// the pointer may leave while focus inside still holds the durations.
void Toaster::updatePause()
{
    if (service_)
        service_->setDurationsPaused(hovered_ || focusInside_ || windowInactive_ || swiping_);
}

void Toaster::watchWindow()
{
    QWidget *window = host_ ? host_->window() : nullptr;
    if (window == window_)
        return;
    // The host has had its own filter since construction. When it is also the window, removing
    // that filter would lose its resize events.
    if (window_ && window_ != host_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != host_)
        window_->installEventFilter(this);
}

void Toaster::onFocusChanged(QWidget *now)
{
    // The signal covers the whole application, and the widget is null when nothing has focus,
    // which counts as outside.
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside == focusInside_)
        return;
    focusInside_ = inside;
    updatePause();
}

// The card is hidden by now, so this closes its gap, or hides the stack if it was the last. Its
// map entry stays until the toast leaves the list.
void Toaster::onCardClosed(ToastCard *)
{
    relayout();
}

bool Toaster::eventFilter(QObject *watched, QEvent *event)
{
    // Host and window are excluded even if marked, because this branch returns early and would
    // skip their handling below.
    if (watched != host_ && watched != window_ && watched->property("keepClearWatched").toBool()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            scheduleRelayout();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == host_) {
        switch (event->type()) {
        case QEvent::Resize:
            relayout();
            break;
        case QEvent::ParentChange:
        case QEvent::Show:
            watchWindow();
            break;
        case QEvent::ChildAdded:
            // A screen created later would otherwise cover the toasts.
            if (static_cast<QChildEvent *>(event)->child()->isWidgetType())
                raise();
            break;
        default:
            break;
        }
    }
    if (watched == window_ || (watched == host_ && host_ == window_)) {
        if (event->type() == QEvent::WindowDeactivate && !windowInactive_) {
            windowInactive_ = true;
            updatePause();
        } else if (event->type() == QEvent::WindowActivate && windowInactive_) {
            windowInactive_ = false;
            updatePause();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Toaster::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    updatePause();
    QWidget::enterEvent(event);
}

void Toaster::leaveEvent(QEvent *event)
{
    hovered_ = false;
    updatePause();
    QWidget::leaveEvent(event);
}

void Toaster::hideEvent(QHideEvent *event)
{
    // A hidden stack gets no leave event; it must not hold the countdowns.
    hovered_ = false;
    // A drag cut short by hiding may get no release either. Focus and window state have their own
    // notifications and are left as they are.
    swiping_ = false;
    updatePause();
    QWidget::hideEvent(event);
}

} // namespace tilva::ui
