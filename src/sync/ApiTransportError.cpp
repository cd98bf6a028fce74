#include "sync/ApiTransportError.h"

namespace tilva::sync {

ApiTransportError::ApiTransportError(Kind kind, const std::string &message, int curlCode,
                                     bool afterHeaders)
    : std::runtime_error(message)
    , kind_(kind)
    , curlCode_(curlCode)
    , afterHeaders_(afterHeaders)
{}

} // namespace tilva::sync
