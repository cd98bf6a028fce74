#include "Options.h"
#include "SyncApi.h"
#include "SyncStore.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace tilva::syncserver;

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::string hostForDisplay(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 0 ? argv[0] : "tilva-sync-server";
    std::string error;
    const auto options
        = parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), error);
    if (!options) {
        std::cerr << error << "\n" << usage(program);
        return 2;
    }
    if (options->help) {
        std::cout << usage(program);
        return 0;
    }

    // The stop signals are taken by one thread with sigwait; every thread started from here
    // inherits the mask, so none of them is interrupted by a signal handler.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        SyncStore store(options->db);

        httplib::Server server;
        server.set_keep_alive_timeout(2);
        installSyncApi(server, store, options->maxBody);

        int port = options->port;
        if (port == 0) {
            port = server.bind_to_any_port(options->host);
            if (port < 0) {
                port = 0;
            }
        } else if (!server.bind_to_port(options->host, port)) {
            port = 0;
        }
        if (port == 0) {
            std::cerr << "Impossible d'écouter sur " << hostForDisplay(options->host) << ":"
                      << options->port << "\n";
            return 1;
        }
        std::cout << "listening " << hostForDisplay(options->host) << ":" << port << std::endl;

        std::atomic<bool> listenReturned = false;
        std::thread stopper([&server, &signals, &listenReturned] {
            int received = 0;
            sigwait(&signals, &received);
            if (listenReturned) {
                return;
            }
            std::cerr << "Arrêt demandé (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")\n";
            // stop() does nothing until the accept loop runs, so wait for it to start.
            while (!server.is_running() && !listenReturned) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            server.stop();
        });

        const bool listened = server.listen_after_bind();
        listenReturned = true;
        // Wake the stopper when the server ended on its own.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        if (!listened) {
            std::cerr << "Le serveur s'est arrêté sur une erreur\n";
            return 1;
        }
        std::cerr << "Serveur arrêté\n";
        return 0;
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
