#include "Options.h"

#include <charconv>
#include <limits>

namespace tilva::syncserver {

namespace {

template<typename T>
bool parseNumber(const std::string &text, T min, T max, T &out)
{
    T value{};
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--host" && name != "--port" && name != "--db" && name != "--max-body") {
            error = "Option inconnue : " + args[i];
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = "Valeur manquante pour " + name;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (name == "--host") {
            if (value->empty()) {
                error = "Adresse d'écoute vide";
                return std::nullopt;
            }
            options.host = *value;
        } else if (name == "--port") {
            if (!parseNumber(*value, 0, 65535, options.port)) {
                error = "Port invalide : " + *value + " (attendu : 0 à 65535)";
                return std::nullopt;
            }
        } else if (name == "--db") {
            if (value->empty()) {
                error = "Chemin de la base vide";
                return std::nullopt;
            }
            options.db = *value;
        } else {
            if (!parseNumber(*value, std::size_t{1}, std::numeric_limits<std::size_t>::max(),
                             options.maxBody)) {
                error = "Taille maximale invalide : " + *value + " (attendu : un nombre d'octets)";
                return std::nullopt;
            }
        }
    }
    return options;
}

std::string usage(const std::string &program)
{
    return "Usage : " + program
           + " [--host ADRESSE] [--port PORT] [--db FICHIER] [--max-body OCTETS]\n"
             "  --host      adresse d'écoute (127.0.0.1 par défaut)\n"
             "  --port      port d'écoute (3001 par défaut ; 0 choisit un port libre)\n"
             "  --db        fichier SQLite du serveur (tilva-sync.db par défaut)\n"
             "  --max-body  taille maximale d'une requête en octets (64 Mio par défaut)\n"
             "La première ligne écrite sur la sortie standard est « listening ADRESSE:PORT ».\n";
}

} // namespace tilva::syncserver
