/*
 * Turns the command line into a checked Options value or a refusal in French, and settles which
 * store and which TLS files those options stand for. parseOptions reads the arguments one by one
 * through parseNumber and parseDuration, then checks the rules that tie several options together.
 * It records in dbGiven whether --db appeared, and storeFor relies on that to rank the command
 * line above the environment, the settings file and the default. The functions share no mutable
 * state: what one finds reaches another only through Options, arguments and return values.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>

namespace tilva::syncserver {

namespace {

// Accepts `text` only when the whole of it is a number within [min, max], and leaves `out`
// untouched otherwise, so a refused value never overwrites a default. T is deduced from the bounds
// and `out` together, so they must have exactly the same type.
template<typename T>
bool parseNumber(const std::string &text, T min, T max, T &out)
{
    T value{};
    const auto *end = text.data() + text.size();
    // from_chars skips no blanks, takes no leading "+" and stops at the first character it can't
    // use. Comparing `ptr` with `end` is what refuses "80x" or "1.5", which would otherwise pass
    // as 80 and 1. A number too large for T comes back as an error in `ec`.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// A duration as the options write it: "8s", or "500ms" when not whole seconds.
std::string durationText(std::chrono::milliseconds duration)
{
    // 60000 gives "60s" and 1500 gives "1500ms"; minutes and hours are not used, so 15m reads back
    // as "900s". parseDuration accepts either form.
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

bool takesValue(const std::string &name)
{
    // Lists the options of the server and of token add together; parseOptions narrows the list by
    // command. A name missing here is refused as unknown when serving, even if the chain in
    // parseOptions handles it.
    return name == "--host" || name == "--port" || name == "--db" || name == "--max-body"
           || name == "--pull-overlap" || name == "--tls-cert" || name == "--tls-key"
           || name == "--pool-size" || name == "--db-timeout" || name == "--business"
           || name == "--label" || name == "--request-timeout" || name == "--max-connections"
           || name == "--max-connections-per-ip";
}

std::string_view trimmed(std::string_view text)
{
    // The carriage return counts as blank because getline leaves it at the end of a line written
    // with CRLF. The result is a view into the caller's text and must not outlive it.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A word a POSIX shell takes as it is, or the text in single quotes.
std::string shellWord(const std::string &text)
{
    // An empty text isn't plain: printed bare, it would vanish from the command instead of
    // standing as an empty argument. Characters such as "?" and "&", usual in a database address,
    // are outside the list and so force the quotes.
    const bool plain = !text.empty()
                       && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                 "abcdefghijklmnopqrstuvwxyz"
                                                 "0123456789_./:@%+=,-")
                              == std::string::npos;
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: l'eau becomes 'l'\''eau'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A PostgreSQL address with the password of its user part and of a "password=" parameter
// replaced: the refusal goes to the journal, which more people read than the settings.
std::string withoutPassword(std::string address)
{
    constexpr std::string_view kHidden = "MOT_DE_PASSE";
    const auto authority = address.find("://");
    if (authority != std::string::npos) {
        const auto start = authority + 3;
        // The user part and host end at the first "/" or "?", so an "@" further on, in the path or
        // a parameter, isn't taken for the end of the password.
        const auto end = std::min(address.find_first_of("/?", start), address.size());
        const auto at = address.rfind('@', end);
        if (at != std::string::npos && at >= start) {
            const auto colon = address.find(':', start);
            if (colon != std::string::npos && colon < at) {
                address.replace(colon + 1, at - colon - 1, kHidden);
            }
        }
    }
    // The replacement text doesn't contain "password=", so resuming one character further moves on
    // to the next parameter and the loop ends.
    for (auto at = address.find("password="); at != std::string::npos;
         at = address.find("password=", at + 1)) {
        const auto value = at + std::string_view("password=").size();
        const auto end = std::min(address.find('&', value), address.size());
        address.replace(value, end - value, kHidden);
    }
    return address;
}

} // namespace

std::optional<std::string> storeInSettings(const std::string &settingsFile)
{
    std::ifstream in(settingsFile);
    std::optional<std::string> store;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        const auto equals = text.find('=');
        if (text.empty() || text.front() == '#' || text.front() == ';'
            || equals == std::string_view::npos
            || trimmed(text.substr(0, equals)) != "TILVA_SYNC_DB") {
            continue;
        }
        std::string_view value = trimmed(text.substr(equals + 1));
        // Quotes are removed only as a matching pair; the size test keeps a lone quote from
        // counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // An empty assignment clears what an earlier line set, so the last assignment decides even
        // when it is empty.
        store = value.empty() ? std::nullopt : std::optional<std::string>(value);
    }
    return store;
}

std::string storeFor(const Options &options, const char *environment,
                     const std::string &settingsFile)
{
    if (options.dbGiven) {
        return options.db;
    }
    // A variable that is set but empty counts as absent.
    if (environment != nullptr && *environment != '\0') {
        return environment;
    }
    // With an error code, exists() doesn't throw: a path that can't be examined counts as no
    // installed service, and the default in options.db applies.
    std::error_code error;
    if (options.command != Options::Command::Serve
        && std::filesystem::exists(settingsFile, error)) {
        // The installed service falls back on kServiceStore when its settings name no store, so
        // the token commands must do the same to reach its data.
        return storeInSettings(settingsFile).value_or(kServiceStore);
    }
    return options.db;
}

std::string tokenAddCommand(const std::string &program, const std::string &db)
{
    // Told apart as the store itself tells them apart.
    const bool postgres = db.starts_with("postgresql://") || db.starts_with("postgres://");
    std::string store = db;
    if (postgres) {
        store = withoutPassword(db);
    } else {
        // The command may be pasted in another folder, where a relative path would name a
        // different file. Normalising works on the text alone, so the store need not exist yet:
        // ../b.db seen from /srv/a becomes /srv/b.db. If the working folder can't be found, the
        // path is kept as given.
        std::error_code error;
        const auto absolute = std::filesystem::absolute(db, error);
        if (!error) {
            store = absolute.lexically_normal().string();
        }
    }
    // ENTREPRISE, like the hidden password, is a placeholder for the administrator to replace
    // before running the command.
    return shellWord(program) + " token add --business ENTREPRISE --db " + shellWord(store);
}

std::optional<std::chrono::milliseconds> parseDuration(const std::string &text)
{
    struct Unit
    {
        const char *suffix;
        long long millis;
    };
    // "ms" must come before "s": "500ms" also ends in "s", which would leave "500m" as the number
    // and refuse it.
    static constexpr Unit kUnits[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}};
    std::string number = text;
    // A number without a unit counts as seconds.
    long long scale = 1000;
    for (const auto &unit : kUnits) {
        const std::string suffix = unit.suffix;
        // The text must be longer than the suffix, so a unit alone, such as "s", stays in `number`
        // and is refused there.
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            number = text.substr(0, text.size() - suffix.size());
            scale = unit.millis;
            break;
        }
    }
    long long value = 0;
    // The bound is set for the largest unit, the hour, so the product below can't overflow
    // whichever unit was given. "15m" gives 15 times 60000, or 900000 ms. Zero passes;
    // parseOptions decides where it is allowed.
    if (!parseNumber(number, 0LL, std::numeric_limits<long long>::max() / 3600000, value)) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value * scale);
}

// `error` is set only when nothing is returned. An option given twice keeps its last value, and
// rules between options wait until the loop is over, so their order on the command line doesn't
// matter.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error)
{
    Options options;
    std::size_t i = 0;
    // The word "token" selects a subcommand only in first place; anywhere else it is read like the
    // other arguments.
    if (!args.empty() && args[0] == "token") {
        if (args.size() < 2) {
            error = "Sous-commande manquante : token add, token list ou token revoke";
            return std::nullopt;
        }
        if (args[1] == "add") {
            options.command = Options::Command::TokenAdd;
        } else if (args[1] == "list") {
            options.command = Options::Command::TokenList;
        } else if (args[1] == "revoke") {
            options.command = Options::Command::TokenRevoke;
        } else {
            error = "Sous-commande inconnue : token " + args[1];
            return std::nullopt;
        }
        i = 2;
    }
    const bool serving = options.command == Options::Command::Serve;
    for (; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits "--name=value" at the first "=", so the value may contain more. The value is
        // copied out before `name` is shortened, as the cut would lose it.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // With a value attached, as in --version=1, the flag isn't recognised and ends up refused
        // as unknown; --check and --open behave the same way.
        if (name == "--version" && !value) {
            options.version = true;
            continue;
        }
        if (name == "--check" && !value && options.command == Options::Command::Serve) {
            options.check = true;
            continue;
        }
        // Takes the first bare word as the token's identifier. A second one finds tokenId filled
        // and is refused as an unknown option.
        if (options.command == Options::Command::TokenRevoke && name.rfind("-", 0) != 0
            && options.tokenId.empty()) {
            options.tokenId = name;
            continue;
        }
        if (serving && name == "--open" && !value) {
            options.open = true;
            continue;
        }
        // --db suits every command, --business and --label only token add, and the remaining
        // valued options only the server. "token list --port 80" is thus refused rather than
        // ignored.
        const bool known
            = name == "--db"
              || (serving ? takesValue(name) && name != "--business" && name != "--label"
                          : options.command == Options::Command::TokenAdd
                                && (name == "--business" || name == "--label"));
        if (!known) {
            error = "Option inconnue : " + args[i];
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = "Valeur manquante pour " + name;
                return std::nullopt;
            }
            // Steps over the argument used as the value, so the loop doesn't read it again as an
            // option.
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
            options.dbGiven = true;
        } else if (name == "--max-body") {
            // Both bounds are spelled as std::size_t to match maxBody. As that type is unsigned,
            // "-1" is refused instead of wrapping to a huge size.
            if (!parseNumber(*value, std::size_t{1}, std::numeric_limits<std::size_t>::max(),
                             options.maxBody)) {
                error = "Taille maximale invalide : " + *value + " (attendu : un nombre d'octets)";
                return std::nullopt;
            }
        } else if (name == "--pull-overlap" || name == "--db-timeout"
                   || name == "--request-timeout") {
            const auto duration = parseDuration(*value);
            // A zero --pull-overlap passes here but not the later comparison with the two
            // timeouts, which can't be zero.
            if (!duration || (name != "--pull-overlap" && duration->count() == 0)) {
                error = "Durée invalide pour " + name + " : " + *value
                        + " (attendu par exemple : 900s, 15m, 500ms)";
                return std::nullopt;
            }
            // The limit itself is accepted: 24h or 1440m passes, 1441m doesn't.
            if (name == "--pull-overlap" && *duration > kMaxPullOverlap) {
                error = "Durée trop longue pour --pull-overlap : " + *value + " (au plus 24h)";
                return std::nullopt;
            }
            (name == "--pull-overlap" ? options.pullOverlap
             : name == "--db-timeout" ? options.dbTimeout
                                      : options.requestTimeout)
                = *duration;
        } else if (name == "--max-connections" || name == "--max-connections-per-ip") {
            if (!parseNumber(*value, 1, 1000000,
                             name == "--max-connections" ? options.maxConnections
                                                         : options.maxConnectionsPerAddress)) {
                error = "Nombre de connexions invalide pour " + name + " : " + *value
                        + " (attendu : 1 à 1000000)";
                return std::nullopt;
            }
        } else if (name == "--pool-size") {
            if (!parseNumber(*value, 1, 1000, options.poolSize)) {
                error = "Taille du groupe de connexions invalide : " + *value
                        + " (attendu : 1 à 1000)";
                return std::nullopt;
            }
        } else if (name == "--tls-cert") {
            options.tlsCert = *value;
        } else if (name == "--tls-key") {
            options.tlsKey = *value;
        } else if (name == "--business") {
            options.business = *value;
        } else {
            // Only --label can reach this branch, because `known` stopped every name the chain
            // doesn't handle. An option added to takesValue needs its own branch above, or its
            // value would land in the label.
            options.label = *value;
        }
    }
    // Leaves before the checks between options, so "token add --help" works without --business. An
    // argument refused in the loop still wins over --help.
    if (options.help || options.version) {
        return options;
    }
    // A push's records carry the time they were written and are seen once it commits, up to
    // a request's or the database's time limit later: a shorter overlap lets a pull miss them.
    if (serving
        && (options.pullOverlap < options.dbTimeout
            || options.pullOverlap < options.requestTimeout)) {
        // Raising a timeout alone can bring this refusal: --db-timeout 2m against the default
        // overlap compares 60s with 120s. Equal durations pass.
        error = "Durée trop courte pour --pull-overlap : " + durationText(options.pullOverlap)
                + " (au moins --db-timeout, " + durationText(options.dbTimeout)
                + ", et --request-timeout, " + durationText(options.requestTimeout) + ")";
        return std::nullopt;
    }
    // True when exactly one of the two is empty. Neither means plain HTTP, and an explicit
    // "--tls-cert=" counts as not given.
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        error = "--tls-cert et --tls-key vont ensemble : donnez les deux fichiers";
        return std::nullopt;
    }
    if (options.command == Options::Command::TokenAdd && options.business.empty()) {
        error = "Entreprise manquante : token add --business IDENTIFIANT";
        return std::nullopt;
    }
    if (options.command == Options::Command::TokenRevoke && options.tokenId.empty()) {
        error = "Jeton manquant : token revoke IDENTIFIANT (voir token list)";
        return std::nullopt;
    }
    return options;
}

std::string credentialPath(const std::string &value, const char *credentialsDirectory)
{
    // An empty value must stay empty, since that is how the options say TLS is off; joined to the
    // directory it would look like a file. A file in the working folder can still be named with a
    // slash, as ./cert.pem.
    if (credentialsDirectory == nullptr || *credentialsDirectory == '\0' || value.empty()
        || value.find('/') != std::string::npos) {
        return value;
    }
    return std::string(credentialsDirectory) + "/" + value;
}

std::string usage(const std::string &program)
{
    // The defaults, limits and paths in this text are written by hand, so a change to the initial
    // values in Options or to the kService constants must be repeated here.
    return "Usage : " + program
           + " [--host ADRESSE] [--port PORT] [--db BASE] [--max-body OCTETS]\n"
             "         [--pull-overlap DURÉE] [--tls-cert FICHIER --tls-key FICHIER] [--open]\n"
             "         [--pool-size N] [--db-timeout DURÉE] [--request-timeout DURÉE]\n"
             "         [--max-connections N] [--max-connections-per-ip N]\n"
             "       "
           + program + " token add --business ENTREPRISE [--label TEXTE] [--db BASE]\n" + "       "
           + program + " token list [--db BASE]\n" + "       " + program
           + " token revoke IDENTIFIANT [--db BASE]\n"
             "  --host          adresse d'écoute (127.0.0.1 par défaut)\n"
             "  --port          port d'écoute (3001 par défaut ; 0 choisit un port libre)\n"
             "  --db            fichier SQLite (tilva-sync.db par défaut) ou adresse\n"
             "                  postgresql://… ; à défaut, la variable TILVA_SYNC_DB ; les\n"
             "                  commandes token prennent sinon la base du service installé\n"
             "                  (TILVA_SYNC_DB de /etc/default/tilva-sync-server, ou\n"
             "                  /var/lib/tilva-sync-server/tilva-sync.db) et créent son dossier\n"
             "  --max-body      taille maximale d'une requête en octets (64 Mio par défaut)\n"
             "  --pull-overlap  marge de relecture des changements arrivés avant la marque\n"
             "                  d'une caisse (60s par défaut ; au moins --db-timeout et\n"
             "                  --request-timeout)\n"
             "  --tls-cert      certificat du serveur (PEM) : le serveur parle HTTPS\n"
             "  --tls-key       clé privée du certificat (PEM) ; sous systemd, un nom sans « / »\n"
             "                  désigne un secret de LoadCredential=\n"
             "  --open          accepte d'écouter hors de la boucle locale sans aucun jeton\n"
             "  --pool-size     connexions PostgreSQL par processus (8 par défaut)\n"
             "  --db-timeout    attente maximale de la base par requête (8s par défaut)\n"
             "  --request-timeout  délai pour recevoir une requête entière (30s par défaut)\n"
             "  --max-connections  connexions ouvertes au plus (1024 par défaut)\n"
             "  --max-connections-per-ip  connexions au plus par adresse (32 par défaut)\n"
             "  --version       affiche la version\n"
             "  --check         vérifie les options et s'arrête (0 : valides, 2 : refusées)\n"
             "Sans jeton enregistré, seul un serveur sur la boucle locale répond sans jeton ;\n"
             "dès qu'un jeton existe, chaque requête doit en porter un (Authorization: Bearer).\n"
             "La première ligne écrite sur la sortie standard est « listening ADRESSE:PORT ».\n";
}

} // namespace tilva::syncserver
