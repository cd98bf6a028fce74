#include "ui/frame/Connectivity.h"

#include "common/Logger.h"
#include "common/SharedLibrary.h"
#include "ui/frame/NetworkStatusModule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace tilva::ui {

namespace {

struct NetworkStatusModule
{
    TilvaNetworkWatchFn watch = nullptr;
    TilvaNetworkUnwatchFn unwatch = nullptr;
    TilvaNetworkReachabilityFn reachability = nullptr;
    std::string error;
};

// Where the module is looked for first: beside the application. Asked on the GUI thread, which
// owns the application object.
QString moduleBesideApplication()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TILVA_NETSTATUS_FILE));
}

// Beside the application first, then where the build wrote it.
NetworkStatusModule loadModule(const QString &besideApplication)
{
    NetworkStatusModule module;
    void *library = nullptr;
    for (const QString &path : {besideApplication, QStringLiteral(TILVA_NETSTATUS_BUILD_PATH)}) {
        std::string reason;
        library = common::openSharedLibrary(QFile::encodeName(path).constData(), reason);
        if (library)
            break;
        module.error += (module.error.empty() ? "" : " ; ") + reason;
    }
    if (!library)
        return module;
    if (!common::resolveSymbol(library, netstatus::kWatchSymbol, module.watch)
        || !common::resolveSymbol(library, netstatus::kUnwatchSymbol, module.unwatch)
        || !common::resolveSymbol(library, netstatus::kReachabilitySymbol, module.reachability)) {
        module = NetworkStatusModule{};
        module.error = std::string("module incomplet : ") + TILVA_NETSTATUS_FILE;
        return module;
    }
    module.error.clear();
    return module;
}

// Waited for at exit while the thread is still loading; past it, the exit goes on without it.
constexpr int kStopWaitMs = 1000;

} // namespace

// The system's reachability, read on a thread of its own for the whole process: the module,
// Qt Network, the backend's plugin and the libraries they bring are loaded there, and the
// backend's first questions to the system bus are asked there. The thread then runs an event
// loop, where the backend's change notices arrive. Each answer is sent to every following
// Connectivity on its own thread.
class SystemReachability final : public QThread
{
public:
    static SystemReachability &instance()
    {
        // Never destroyed: the thread may outlive the exit when the system does not answer.
        static auto *thread = new SystemReachability;
        return *thread;
    }

    // On the GUI thread. The latest answer, when there is one, is sent at once.
    void follow(Connectivity *connectivity)
    {
        std::lock_guard lock(mutex_);
        followers_.push_back(connectivity);
        if (answered_)
            send(connectivity, reachability_);
        if (!launched_) {
            launched_ = true;
            besideApplication_ = moduleBesideApplication();
            // Before the backend's own clean-up is added, so that this one runs after it.
            qAddPostRoutine(&stopAtExit);
            start();
        }
    }

    // On the GUI thread, before the object goes: no answer is sent to it any more.
    void forget(Connectivity *connectivity)
    {
        std::lock_guard lock(mutex_);
        followers_.erase(std::remove(followers_.begin(), followers_.end(), connectivity),
                         followers_.end());
    }

    std::string error() const
    {
        std::lock_guard lock(mutex_);
        return error_;
    }

protected:
    void run() override
    {
        // The thread runs once in the process: the module is loaded once.
        module_ = loadModule(besideApplication_);
        TilvaNetworkWatch *watch = nullptr;
        int now = netstatus::kUnknown;
        if (module_.watch) {
            watch = module_.watch(&SystemReachability::changed, this);
            if (watch)
                now = module_.reachability();
        } else {
            common::logger().warn("État du réseau du système indisponible", module_.error);
            std::lock_guard lock(mutex_);
            error_ = module_.error;
        }
        publish(now);
        if (!watch)
            return; // nothing will ever change

        QObject anchor; // lives on this thread: the exit asks the loop to stop through it
        bool stop = false;
        {
            std::lock_guard lock(mutex_);
            stop = stopping_;
            anchor_ = stop ? nullptr : &anchor;
        }
        if (!stop)
            exec();
        {
            std::lock_guard lock(mutex_);
            anchor_ = nullptr;
        }
        module_.unwatch(watch);
    }

private:
    SystemReachability() = default;

    // On this thread, from the backend.
    static void changed(void *self)
    {
        auto *reachability = static_cast<SystemReachability *>(self);
        reachability->publish(reachability->module_.reachability());
    }

    void publish(int reachability)
    {
        std::lock_guard lock(mutex_);
        answered_ = true;
        reachability_ = reachability;
        for (Connectivity *connectivity : followers_)
            send(connectivity, reachability);
    }

    // Called with the lock held, so the follower cannot go while the answer is posted; an
    // answer still queued when it goes is dropped with it.
    static void send(Connectivity *connectivity, int reachability)
    {
        QMetaObject::invokeMethod(
            connectivity,
            [connectivity, reachability] { connectivity->systemReported(reachability); },
            Qt::QueuedConnection);
    }

    // From the application's clean-up, after the backend's own, which deletes the backend on
    // this thread: the stop is queued behind it.
    static void stopAtExit()
    {
        SystemReachability &self = instance();
        {
            std::lock_guard lock(self.mutex_);
            self.stopping_ = true;
            if (self.anchor_)
                QMetaObject::invokeMethod(
                    self.anchor_, [&self] { self.quit(); }, Qt::QueuedConnection);
        }
        self.wait(QDeadlineTimer(kStopWaitMs));
    }

    QString besideApplication_;  // set before the thread starts
    NetworkStatusModule module_; // this thread only
    mutable std::mutex mutex_;
    std::vector<Connectivity *> followers_;
    bool launched_ = false;
    bool answered_ = false;
    int reachability_ = netstatus::kUnknown;
    std::string error_;
    bool stopping_ = false;
    QObject *anchor_ = nullptr;
};

Connectivity::Connectivity(QObject *parent)
    : QObject(parent)
{
    last_ = isOnline();
}

Connectivity::~Connectivity()
{
    if (following_)
        SystemReachability::instance().forget(this);
}

QString Connectivity::systemModuleError()
{
    return QString::fromStdString(SystemReachability::instance().error());
}

void Connectivity::watchSystem()
{
    if (watching_)
        return;
    watching_ = true;
    attachSystem();
}

void Connectivity::attachSystem()
{
    following_ = true;
    SystemReachability::instance().follow(this);
}

void Connectivity::systemReported(int reachability)
{
    // Without a backend that reports reachability, or when it does not know, the workstation
    // counts as online. A local network counts: the remote service may well be on this machine
    // or the shop's LAN.
    systemReachable_ = reachability != netstatus::kDisconnected;
    systemChanged();
}

void Connectivity::systemChanged()
{
    refresh();
    started_ = true;
}

bool Connectivity::isOnline() const
{
    if (forced_)
        return *forced_;
    return !watching_ || systemOnline();
}

void Connectivity::forceOnline(bool online)
{
    forced_ = online;
    refresh();
}

void Connectivity::clearForced()
{
    forced_.reset();
    refresh();
}

bool Connectivity::systemOnline() const
{
    return systemReachable_;
}

void Connectivity::refresh()
{
    const bool online = isOnline();
    if (online == last_)
        return;
    last_ = online;
    emit onlineChanged(online);
}

} // namespace tilva::ui
