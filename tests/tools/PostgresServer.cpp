/*
 * Sets up a private PostgreSQL server by running its own tools, initdb and pg_ctl, as child
 * processes. The one instance comes from shared(), whose first call runs start(); that fills in
 * the folder, the port and the options that the other methods rely on. Databases are then created
 * and queried through libpqxx over the loopback address. Freezing and thawing go around PostgreSQL
 * and signal its processes, found through /proc. The destructor, which also cleans up after a
 * failed start, stops the server before it removes the folder.
 */
#include "PostgresServer.h"

#include <pqxx/pqxx>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the tools
// inherit the tests' environment.
extern char **environ;

namespace fs = std::filesystem;

namespace tilva::testing {

namespace {

// TILVA_PG_BIN wins and is taken as it is, without looking inside. Otherwise the newest version
// that has both tools is chosen, and an empty path means that none was found.
fs::path findBinaries()
{
    if (const char *env = std::getenv("TILVA_PG_BIN"); env && *env) {
        return env;
    }
    for (const char *version : {"17", "16", "15"}) {
        const fs::path bin = fs::path("/usr/lib/postgresql") / version / "bin";
        if (fs::exists(bin / "pg_ctl") && fs::exists(bin / "initdb")) {
            return bin;
        }
    }
    return {};
}

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The
// socket is closed before returning, so another process can take the port meanwhile; start() makes
// several attempts for that reason. Answers 0 on failure.
int freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &size) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

// Runs a program to its end with its output into `log`; answers its exit status.
int runProgram(std::vector<std::string> args, const fs::path &log)
{
    // The pointers lead into the strings of `args`, a copy owned by this call, so they stay valid
    // until the program is spawned. posix_spawn needs the closing null and does not search PATH,
    // so args[0] must be a full path.
    std::vector<char *> argv;
    for (auto &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of earlier runs in the same log. Standard error is copied from
    // standard output afterwards; in the other order it would miss the log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so the wait is repeated. A child
    // killed by a signal has no exit status and is reported as -1, like one that could not be
    // spawned.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, so error messages can include a log that
// was never written.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

PostgresServer *PostgresServer::shared(std::string &why, bool durable)
{
    static std::string reason;
    // Runs once, even when the first start fails: later calls get the same null pointer, and the
    // same reason from the static string. That string is declared first, so it is ready when
    // start() writes to it.
    static const std::unique_ptr<PostgresServer> server = [durable] {
        std::unique_ptr<PostgresServer> s(new PostgresServer);
        if (!s->start(reason, durable)) {
            s.reset();
        }
        return s;
    }();
    why = reason;
    return server.get();
}

bool PostgresServer::start(std::string &why, bool durable)
{
    bin_ = findBinaries();
    if (bin_.empty()) {
        why = "PostgreSQL introuvable (ni /usr/lib/postgresql/*/bin ni TILVA_PG_BIN) : "
              "installez postgresql-15";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "tilva-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "dossier temporaire impossible";
        return false;
    }
    // Set as soon as the folder exists, so that the destructor removes it even if a later step
    // fails.
    dir_ = pattern;
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        // PostgreSQL will not run as root: the folder goes to the postgres user, who runs it.
        const passwd *user = getpwnam("postgres");
        if (!user || chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            why = "les tests tournent en root et l'utilisateur postgres est introuvable";
            return false;
        }
        asPostgresUser_ = true;
        prefix = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    }
    const auto log = dir_ / "setup.log";
    // Puts the change of user in front of a command; the prefix is empty when the tests do not run
    // as root.
    auto as = [&prefix](std::vector<std::string> args) {
        args.insert(args.begin(), prefix.begin(), prefix.end());
        return args;
    };
    if (asPostgresUser_) {
        // The log file is the test's own; the programs write into it through the descriptor.
        std::ofstream(log).flush();
    }
    // The superuser is named "tilva" and "trust" asks for no password, which is what the addresses
    // from urlOf() count on.
    if (runProgram(as({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "tilva",
                       "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"}),
                   log)
        != 0) {
        why = "initdb a échoué : " + readFile(log);
        return false;
    }
    // Each attempt takes a new port, in case the last one was lost to another process. With -w,
    // pg_ctl returns only once the server is ready or 30 seconds have passed.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = freeLoopbackPort();
        // Kept in a member because restart() passes the same text again, which is how the port and
        // settings survive.
        serverOptions_
            = "-p " + std::to_string(port_) + " -k " + dir_.string()
              + " -c listen_addresses=127.0.0.1 -c max_connections=120"
              + (durable ? " -c shared_buffers=128MB"
                         : " -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
                           " -c shared_buffers=32MB");
        running_ = runProgram(as({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
                                  (dir_ / "server.log").string(), "-w", "-t", "30", "-o",
                                  serverOptions_, "start"}),
                              log)
                   == 0;
    }
    if (!running_) {
        why = "pg_ctl start a échoué : " + readFile(log) + readFile(dir_ / "server.log");
        return false;
    }
    return true;
}

PostgresServer::~PostgresServer()
{
    if (running_) {
        // A process stopped by freeze() would not act on the shutdown request, and pg_ctl would
        // wait for it in vain.
        thaw();
        std::vector<std::string> args = {(bin_ / "pg_ctl").string(),
                                         "-D",
                                         (dir_ / "data").string(),
                                         "-m",
                                         "immediate",
                                         "-w",
                                         "stop"};
        if (asPostgresUser_) {
            args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
        }
        runProgram(args, "/dev/null");
    }
    if (!dir_.empty()) {
        // The error code keeps remove_all from throwing, which in a destructor would end the
        // program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

std::string PostgresServer::urlOf(const std::string &database) const
{
    return "postgresql://tilva@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::createDatabase()
{
    // The process id and a counter keep names apart, as in tilva_4242_1 and then tilva_4242_2.
    const std::string name
        = "tilva_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    pqxx::connection admin(urlOf("postgres"));
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so the statement runs without
    // one.
    pqxx::nontransaction tx(admin);
    tx.exec("CREATE DATABASE " + name);
    return urlOf(name);
}

std::vector<std::string> PostgresServer::query(const std::string &url, const std::string &sql)
{
    pqxx::connection c(url);
    pqxx::nontransaction tx(c);
    std::vector<std::string> out;
    for (const auto &row : tx.exec(sql)) {
        // A null becomes an empty string, so the caller cannot tell the two apart.
        out.push_back(row[0].is_null() ? std::string() : row[0].as<std::string>());
    }
    return out;
}

void PostgresServer::signalAll(int signal)
{
    // The first line of postmaster.pid is the process id, and atoi stops at its end. A missing
    // file gives 0 and must return here, because kill with 0 would signal the tests' own process
    // group.
    const auto text = readFile(dir_ / "data" / "postmaster.pid");
    const pid_t postmaster = static_cast<pid_t>(std::atoi(text.c_str()));
    if (postmaster <= 0) {
        return;
    }
    // The postmaster and every backend it forked.
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that ends meanwhile reads as an empty line (an istream catches the read
        // error that reading its buffer directly would throw).
        std::string stat;
        std::ifstream in(entry.path() / "stat");
        std::getline(in, stat);
        // The command name may itself contain spaces and parentheses, so the fields are counted
        // from the last closing one.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid ..."
        const pid_t parent = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
        if (parent == postmaster) {
            kill(static_cast<pid_t>(std::atoi(name.c_str())), signal);
        }
    }
    kill(postmaster, signal);
}

bool PostgresServer::restart()
{
    // The "fast" mode disconnects the clients instead of waiting for them to leave.
    std::vector<std::string> args = {(bin_ / "pg_ctl").string(),
                                     "-D",
                                     (dir_ / "data").string(),
                                     "-l",
                                     (dir_ / "server.log").string(),
                                     "-w",
                                     "-t",
                                     "30",
                                     "-m",
                                     "fast",
                                     "-o",
                                     serverOptions_,
                                     "restart"};
    if (asPostgresUser_) {
        args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    }
    return runProgram(args, dir_ / "setup.log") == 0;
}

// Connections stay open and the kernel still accepts new ones for the stopped server, so clients
// see silence and not a refusal.
void PostgresServer::freeze()
{
    signalAll(SIGSTOP);
}

// Harmless when nothing is frozen, as SIGCONT does not disturb a running process; the destructor
// relies on this.
void PostgresServer::thaw()
{
    signalAll(SIGCONT);
}

} // namespace tilva::testing
