#pragma once

#include "domain/HeldCart.h"
#include "ui/frame/Background.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace tilva::ui {

// The point of sale's writes of carts, one after the other off the GUI thread: the cart in
// progress, written a moment after it changes (changes in between make one write), and the
// jobs that write held tickets or sales. Nothing overtakes a write under way, and the cart
// waiting to be written goes after the jobs asked for meanwhile: being the newest state, it
// never lands before the sale or the hold that emptied an older one.
class CartKeeper final : public QObject
{
    Q_OBJECT

public:
    // How long after a change the cart in progress is written, at the latest.
    static constexpr int kDelayMs = 250;
    using WriteFn = std::function<void(const domain::HeldCart &cart)>;

    // `write` stores a cart in progress (no lines clears it); it runs on a worker.
    CartKeeper(WriteFn write, QObject *parent);
    // A change not yet written is written still, when nothing else is under way.
    ~CartKeeper() override;

    // The cart in progress as it now is: written within kDelayMs unless it changes again.
    void changed(domain::HeldCart cart);
    // After the writes under way, work() on a worker, then done(Guarded<T>) here while
    // `guard` lives.
    template<typename Work, typename Done>
    void after(QObject *guard, Work work, Done done)
    {
        jobs_.push_back([this, guard = QPointer<QObject>(guard), work = std::move(work),
                         done = std::move(done)]() mutable {
            Background::run(this, Background::guarded(std::move(work)),
                            [this, guard, done = std::move(done)](auto outcome) mutable {
                                finished();
                                if (guard)
                                    done(std::move(outcome));
                            });
        });
        next();
    }
    // The cart waiting to be written is not: its user's cart is being emptied.
    void discardPending()
    {
        timer_.stop();
        pending_.reset();
    }
    // Nothing waits nor runs.
    bool idle() const { return !running_ && jobs_.empty() && !pending_; }

signals:
    // A write or a job has ended and nothing is left to do.
    void settled();

private:
    void queuePending();
    void next();
    void finished();

    WriteFn write_;
    QTimer timer_;
    std::optional<domain::HeldCart> pending_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};

} // namespace tilva::ui
