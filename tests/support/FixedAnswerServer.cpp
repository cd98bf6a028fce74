/*
 * Runs a loopback HTTP server on its own thread that gives one settable answer to every GET and a
 * fixed one to every POST. The constructor binds the port, starts the thread and waits for the
 * listener. The body and the trickle interval may change while it runs, so a mutex guards them and
 * each GET takes its own copy. The destructor ends trickling answers first, then stops the server
 * and joins the thread.
 */
#include "FixedAnswerServer.h"

#include <stdexcept>
#include <utility>

namespace tilva::testing {

FixedAnswerServer::FixedAnswerServer(std::string body)
    : body_(std::move(body))
{
    server_.Get(".*", [this](const httplib::Request &, httplib::Response &response) {
        ++gets_;
        std::string body;
        std::chrono::milliseconds interval{0};
        {
            // Only the copying happens under the lock, so setBody() and trickle() never wait for
            // an answer being sent.
            std::lock_guard lock(mutex_);
            body = body_;
            interval = trickle_;
        }
        if (interval.count() == 0) {
            response.set_content(body, "application/json");
            return;
        }
        // Trickling sends one space per interval and never declares the end, so the body set by
        // setBody() plays no part in it.
        response.set_chunked_content_provider(
            "application/json", [this, interval](std::size_t, httplib::DataSink &sink) {
                if (stopping_.load()) {
                    // Returning false breaks off the answer, which lets its worker finish during
                    // teardown.
                    return false;
                }
                std::this_thread::sleep_for(interval);
                return sink.write(" ", 1);
            });
    });
    server_.Post(".*", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(R"({"ok":true})", "application/json");
    });
    // Binding happens before the thread starts, so url() has its port as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FixedAnswerServer::~FixedAnswerServer()
{
    // Set before stop(), so that a trickling answer ends by itself and cannot hold up the join.
    stopping_.store(true);
    server_.stop();
    thread_.join();
}

void FixedAnswerServer::setBody(std::string body)
{
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
}

void FixedAnswerServer::trickle(std::chrono::milliseconds interval)
{
    std::lock_guard lock(mutex_);
    trickle_ = interval;
}

std::string FixedAnswerServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string deepAnswer(const std::string &kind, int depth, const std::string &member)
{
    // Leaves updatedAt out when it is the nested member, so that the record does not carry it
    // twice.
    const std::string dates = member == "updatedAt" ? R"("createdAt":"2025-03-01T09:30:00.000Z")"
                                                    : R"("createdAt":"2025-03-01T09:30:00.000Z",)"
                                                      R"("updatedAt":"2025-03-01T09:30:00.000Z")";
    std::string record;
    if (kind == "businesses") {
        record = R"({"id":"bus_deep","name":"Boutique","userId":"u-1",)" + dates;
    } else if (kind == "products") {
        record = R"({"id":"prod_deep","name":"Riz","price":1500,"cost":900,"stock":4,)"
                 R"("businessId":"bus_deep",)"
                 + dates;
    } else if (kind == "sales") {
        record = R"({"id":"sale_deep","items":[{"productId":"prod_deep","productName":"Riz",)"
                 R"("quantity":2,"unitPrice":1500,"subtotal":3000}],"total":3000,)"
                 R"("paymentMethod":"cash","businessId":"bus_deep",)"
                 + dates;
    } else {
        // Any other kind gets a user record. Every record is left without its closing brace, so
        // that the nested member can be added to it.
        record = R"({"id":"user-deep","username":"deep","role":"cashier",)"
                 R"("businessId":"bus_deep",)"
                 + dates;
    }
    // The root object, its list and the record take three levels; the rest is one list each.
    const int lists = depth - 3;
    std::string answer = "{\"" + kind + "\":[" + record + ",\"" + member + "\":";
    answer.reserve(answer.size() + 2 * static_cast<std::size_t>(lists) + 8);
    answer.append(static_cast<std::size_t>(lists), '[');
    answer.append(static_cast<std::size_t>(lists), ']');
    answer += "}]}";
    return answer;
}

} // namespace tilva::testing
