#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace tilva::testing {

// A remote service on a free loopback port that answers every GET with the body it is given
// (status 200) and accepts every POST, as a hostile or broken server would answer a pull. In
// trickling mode the GET answer's headers go out at once and its body one byte per interval,
// until the client gives up or the server stops.
class FixedAnswerServer
{
public:
    explicit FixedAnswerServer(std::string body = "null");
    ~FixedAnswerServer();
    FixedAnswerServer(const FixedAnswerServer &) = delete;
    FixedAnswerServer &operator=(const FixedAnswerServer &) = delete;

    void setBody(std::string body);
    void trickle(std::chrono::milliseconds interval);

    // "http://127.0.0.1:PORT", the form TILVA_API_URL takes.
    std::string url() const;
    int gets() const { return gets_.load(); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string body_;
    std::chrono::milliseconds trickle_{0};
    std::atomic<int> gets_{0};
    std::atomic<bool> stopping_{false};
};

// A pull answer whose one `kind` record (a valid record of that kind) carries a member nested
// so deep that the whole answer reaches `depth` levels of lists and objects: a member of its
// own by default, or one of the record's members in place of its value.
std::string deepAnswer(const std::string &kind, int depth, const std::string &member = "extra");

} // namespace tilva::testing
