#include "sync/ApiTransportError.h"

#include "common/Json.h"
#include "sync/ApiError.h"

namespace tilva::sync {

ApiTransportError::ApiTransportError(Kind kind, const std::string &message, int curlCode,
                                     bool afterHeaders, bool refused)
    : std::runtime_error(message)
    , kind_(kind)
    , curlCode_(curlCode)
    , afterHeaders_(afterHeaders)
    , refused_(refused)
{}

std::string hostAndPort(const std::string &url)
{
    std::string rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    // Cut before the '@' is searched, so that one inside a path or query is not taken for the end
    // of the credentials.
    if (const auto path = rest.find_first_of("/?#"); path != std::string::npos)
        rest = rest.substr(0, path);
    // Credentials in the address are nobody's business on screen.
    if (const auto at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    return rest.empty() ? url : rest;
}

std::string plainReason(const std::exception_ptr &failure, const std::string &serverUrl)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ApiTransportError &error) {
        switch (error.kind()) {
        case ApiTransportError::Kind::Network:
            // A transfer broken once the answer had begun reached the server all the same.
            return error.afterHeaders() ? "réponse interrompue du serveur"
                                        : "serveur injoignable (" + hostAndPort(serverUrl) + ")";
        case ApiTransportError::Kind::Timeout:
            return "délai dépassé";
        case ApiTransportError::Kind::Cancelled:
            return "synchronisation annulée";
        case ApiTransportError::Kind::Invalid:
            return "requête impossible vers le serveur (" + hostAndPort(serverUrl) + ")";
        }
    } catch (const ApiError &error) {
        if (error.statusCode() == 401 || error.statusCode() == 403) {
            // The service's reason, when it gave one, says which token or record to look at.
            const std::string why
                = error.serverText().empty() ? std::string() : " : " + error.serverText();
            return "accès refusé par le serveur de synchronisation ("
                   + std::to_string(error.statusCode()) + ")" + why;
        }
        // Otherwise the server's own text, or our French fallback.
        return {};
    } catch (const Json::exception &) {
        return "réponse invalide du serveur";
    } catch (...) {
    }
    return {};
}

} // namespace tilva::sync
