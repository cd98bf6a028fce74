#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tilva::ui {

// Runs core calls on a worker pool and hands their result to the GUI thread, in the manner of
// Qt Creator's onResultReady(future, guard, f). The result (or the error) is delivered only while
// the guard object lives; with a key, only the newest request of that key under that guard is
// delivered, so a slow old answer never overwrites a newer one. A worker that throws reaches
// onError with the exception's what(); it never brings the program down.
//
// The work runs on another thread: it must not touch widgets nor the guard. Capture values.
class Background final
{
public:
    using ErrorFn = std::function<void(const QString &message)>;

    Background() = delete;

    // The pool that runs the work (a few threads with a generous stack).
    static QThreadPool *pool();

    template<typename Work, typename Done>
    static void run(QObject *guard, Work work, Done done, ErrorFn onError = {})
    {
        start(guard, std::move(work), std::move(done), std::move(onError), {});
    }

    // Supersedes every earlier request made with the same key and guard.
    template<typename Work, typename Done>
    static void runLatest(QObject *guard, const QString &key, Work work, Done done,
                          ErrorFn onError = {})
    {
        const quint64 ticket = nextTicket(guard, key);
        start(guard, std::move(work), std::move(done), std::move(onError),
              [key, ticket](QObject *g) { return isLatest(g, key, ticket); });
    }

    // Drops the answer of every request of `key` still under way.
    static void cancel(QObject *guard, const QString &key) { nextTicket(guard, key); }

    // How work wrapped by guarded() ended: its value, the message of the std::exception it
    // threw, or neither when what it threw was not an error. For callers whose answer is the
    // same whatever the ending, told apart by a field rather than by a second callback.
    template<typename T>
    struct Guarded
    {
        std::optional<T> value;
        std::optional<std::string> error;
    };

    // The work, made to answer a Guarded<T> instead of throwing.
    template<typename Work>
    static auto guarded(Work work)
    {
        using T = std::invoke_result_t<Work &>;
        return [work = std::move(work)]() mutable {
            Guarded<T> outcome;
            try {
                outcome.value.emplace(work());
            } catch (const std::exception &e) {
                outcome.error = e.what();
            } catch (...) {
            }
            return outcome;
        };
    }

private:
    template<typename R>
    struct Outcome
    {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        QString error;
    };

    static quint64 nextTicket(QObject *guard, const QString &key);
    static bool isLatest(QObject *guard, const QString &key, quint64 ticket);
    static QString messageOf(std::exception_ptr error);
    static void reportUnhandled(const QString &message);

    template<typename Work, typename Done>
    static void start(QObject *guard, Work work, Done done, ErrorFn onError,
                      std::function<bool(QObject *)> current)
    {
        using R = std::invoke_result_t<Work &>;
        using Result = Outcome<R>;
        Q_ASSERT(guard);
        if (!guard)
            return;

        // The watcher belongs to the guard: when the guard goes, so does the delivery.
        auto *watcher = new QFutureWatcher<Result>(guard);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, guard, done = std::move(done), onError = std::move(onError),
                          current = std::move(current)]() mutable {
                             watcher->deleteLater();
                             if (current && !current(guard))
                                 return;
                             Result result = watcher->future().takeResult();
                             if (!result.value) {
                                 onError ? onError(result.error) : reportUnhandled(result.error);
                                 return;
                             }
                             try {
                                 if constexpr (std::is_void_v<R>)
                                     done();
                                 else
                                     done(std::move(*result.value));
                             } catch (...) {
                                 const QString message = messageOf(std::current_exception());
                                 onError ? onError(message) : reportUnhandled(message);
                             }
                         });
        watcher->setFuture(QtConcurrent::run(pool(), [work = std::move(work)]() mutable {
            Result result;
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    result.value = true;
                } else {
                    result.value.emplace(work());
                }
            } catch (...) {
                result.error = messageOf(std::current_exception());
            }
            return result;
        }));
    }
};

} // namespace tilva::ui
