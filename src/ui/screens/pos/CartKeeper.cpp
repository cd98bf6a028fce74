#include "ui/screens/pos/CartKeeper.h"

#include "common/Logger.h"

namespace tilva::ui {

CartKeeper::CartKeeper(WriteFn write, QObject *parent)
    : QObject(parent)
    , write_(std::move(write))
{
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        queuePending();
        next();
    });
}

CartKeeper::~CartKeeper()
{
    // With a write under way, the newer one could land first; the kept cart of the next visit
    // is written again then.
    if (pending_ && !running_ && jobs_.empty()) {
        [[maybe_unused]] auto future
            = QtConcurrent::run(Background::pool(), [write = write_, cart = *pending_] {
                  try {
                      write(cart);
                  } catch (const std::exception &error) {
                      common::logger().error("[POS] Erreur sauvegarde panier en cours:", error);
                  }
              });
    }
}

void CartKeeper::changed(domain::HeldCart cart)
{
    // Another user's cart waiting is written as it is, not replaced.
    if (pending_ && pending_->userId != cart.userId) {
        queuePending();
        next();
    }
    pending_ = std::move(cart);
    if (!timer_.isActive())
        timer_.start();
}

void CartKeeper::queuePending()
{
    timer_.stop();
    if (!pending_)
        return;
    jobs_.push_back([this, cart = std::move(*pending_)] {
        Background::run(this, Background::guarded([write = write_, cart] {
                            write(cart);
                            return true;
                        }),
                        [this](Background::Guarded<bool> outcome) {
                            if (!outcome.value)
                                common::logger().error("[POS] Erreur sauvegarde panier en cours:",
                                                       outcome.error.value_or("(not an error)"));
                            finished();
                        });
    });
    pending_.reset();
}

void CartKeeper::next()
{
    if (running_ || jobs_.empty())
        return;
    running_ = true;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    job();
}

void CartKeeper::finished()
{
    running_ = false;
    // The cart that waited for the jobs goes now, unless its delay still runs.
    if (jobs_.empty() && pending_ && !timer_.isActive())
        queuePending();
    next();
    if (idle())
        emit settled();
}

} // namespace tilva::ui
