/*
 * Runs the built program as a child process and checks its export command from outside: exit code,
 * standard output, standard error and the files written. For each test the fixture makes a
 * temporary folder, seeds a database there, closes it, and points the child at it through
 * environment variables. A test first sets the session, then runs the program, usually through
 * tilva(), which calls runProgram(). writtenFile() ties the printed path to the one new file in
 * the download folder, and the document is read back with pdftotext or with Python and openpyxl,
 * which must be installed.
 */
#include "common/Json.h"
#include "common/Time.h"
#include "domain/Business.h"
#include "domain/Cashier.h"
#include "domain/Product.h"
#include "domain/Sale.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The process's own environment block; POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace tilva {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct ChildRun
{
    // Stays -1 when the program cannot be started and is set to -1 when a signal ends it. A
    // program's own exit status lies between 0 and 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the bytes unchanged, so that results can also be compared as binary files. A file that is
// missing or cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes to the test's environment for a child: a value sets the variable, none removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// The test's own environment with the changes made, in the "NAME=value" form of exec.
std::vector<std::string> childEnvironment(const EnvironmentChanges &changes)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Leaves out each variable named in the changes, also those about to be set anew, so that
        // the child does not get one name twice. For "HOME=/root" the name compared is "HOME", the
        // part before the first equals sign.
        if (!changes.contains(text.substr(0, text.find('=')))) {
            entries.push_back(text);
        }
    }
    for (const auto &[name, value] : changes) {
        // A change without a value was already left out above and is not added back, which is how
        // a variable is removed.
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// Runs a program with the test's environment and the changes, its output and errors kept apart.
ChildRun runProgram(const std::vector<std::string> &argv, const fs::path &ioDir,
                    const EnvironmentChanges &changes = {})
{
    // Each run in the same folder reuses these two files. They are truncated when opened and
    // copied into the result before returning, so an earlier ChildRun keeps its own text.
    const fs::path outFile = ioDir / "stdout";
    const fs::path errFile = ioDir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, directly as its descriptors 1 and 2. With files instead
    // of pipes, a talkative child cannot block on a full pipe while the parent merely polls for
    // its end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        // The spawn call takes pointers to non-const characters but does not write through them.
        // They point into argv, which outlives the call.
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    // The strings must stay alive and the vector unchanged until the spawn, because envp holds
    // pointers into them.
    std::vector<std::string> environment = childEnvironment(changes);
    std::vector<char *> envp;
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // A name without a slash, such as pdftotext, is searched for in PATH. Failure comes back as
    // the return value, not through errno.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (spawned != 0) {
        run.err = "cannot start " + argv[0];
        return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG the call returns 0 as long as the child runs, and its pid once it has ended and
    // status is filled in.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Past the 30 seconds the child is killed and waited for once more, which leaves no zombie
        // and fills status. An end by signal then gives exit code -1 below.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    return run;
}

// Sheet names, then each sheet's rows, as openpyxl reads them.
constexpr const char *kReadWorkbook = R"(import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"names": book.sheetnames,
                  "sheets": {ws.title: [list(r) for r in ws.iter_rows(values_only=True)]
                             for ws in book.worksheets}}))
)";

// One instant for the whole test program: the records' dates and the ages of the sessions are all
// counted from it.
const common::Instant kNow = common::now();

// GoogleTest makes a new fixture object for each test, so every test starts with its own folder,
// database and environment changes, and may damage them freely.
class ExportCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tilva-export-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // The downloads folder is not made here: the program creates it with its first export, and
        // until then downloads() reports it as empty.
        fs::create_directories(root / "data");
        fs::create_directories(root / "io");
        // The program's folders, as the shop's owner would name them.
        children = {{"TILVA_DATA_DIR", (root / "data").string()},
                    {"TILVA_DOWNLOAD_DIR", (root / "downloads").string()}};
        // The children open the database on their own: this one is closed before them.
        storage::DatabaseService database(root / "data");
        seed(database);
    }

    void TearDown() override
    {
        // With an error code, a file that cannot be deleted does not throw out of the clean-up.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Sales that differ only in id, business and time: 2 bags at 4500 make the line and the total
    // 9000. Whatever an export selects can then depend on nothing but those three.
    static domain::Sale sale(const std::string &id, const std::string &business,
                             common::Instant created)
    {
        return domain::Sale({.id = id,
                             .items = {domain::SaleLine{"prod_riz", "Riz 5 kg", 2, 4500, 9000}},
                             .total = 9000,
                             .paymentMethod = "cash",
                             .cashierId = "u-admin",
                             .businessId = business,
                             .createdAt = created,
                             .updatedAt = created});
    }

    void seed(storage::DatabaseService &database)
    {
        storage::CashierRepositoryLocalImpl(database).upsert(admin);
        // The shop's record has the id b-awa, while products and sales are filed under bus_1, the
        // admin's businessId. What ties the record to the admin is userId.
        storage::BusinessRepositoryLocalImpl(database).save(
            domain::Business{.id = "b-awa",
                             .name = "Boutique Awa",
                             .address = "Rue 12, Cocody",
                             .phone = "0700000000",
                             .userId = "u-admin"});
        storage::ProductRepositoryLocalImpl products(database);
        products.save(domain::Product({.id = "prod_riz",
                                       .name = "Riz 5 kg",
                                       .price = 4500,
                                       .cost = 4000,
                                       .stock = 12,
                                       .businessId = "bus_1"}));
        products.save(domain::Product({.id = "prod_savon",
                                       .name = "Savon",
                                       .price = 500,
                                       .cost = 300,
                                       .stock = 5,
                                       .businessId = "bus_1"}));
        // Filed under bus_2, so it must be missing from an export for bus_1 and be the single
        // product of one for bus_2.
        products.save(domain::Product(
            {.id = "prod_mil", .name = "Mil", .price = 800, .stock = 40, .businessId = "bus_2"}));
        // Around the local day of 1 March 2026: both of its ends count, its neighbours do not.
        storage::SaleRepositoryLocalImpl sales(database);
        // The sales before and after the day miss it by one millisecond each: 28 February at
        // 23:59:59.999 and 2 March at midnight. A limit wrong by the smallest step changes the
        // count of 2. Documents show the ids in short form, sale_s01 for this one.
        sales.save(sale("sale_s01-first", "bus_1", common::fromLocal(2026, 3, 1)));
        sales.save(sale("sale_s02-last", "bus_1", common::fromLocal(2026, 3, 1, 23, 59, 59, 999)));
        sales.save(sale("sale_s03-next", "bus_1", common::fromLocal(2026, 3, 2)));
        sales.save(sale("sale_s04-prev", "bus_1", common::fromLocal(2026, 2, 28, 23, 59, 59, 999)));
        // Noon in local time. The report that asks for 11:00 to 13:00 UTC finds this sale where
        // local time is within an hour of UTC.
        sales.save(sale("sale_o01-other", "bus_2", common::fromLocal(2026, 3, 1, 12)));
    }

    enum class Session { None, Valid, Expired, UnknownUser };

    // Writes the stored session that the program will read, replacing the one before; it must be
    // called before the run that depends on it.
    void setSession(Session session)
    {
        storage::LocalStorage store(root / "data" / "local-storage.json");
        if (session == Session::None) {
            store.removeItem("tilva_session");
            return;
        }
        domain::Cashier user = admin;
        // The session itself is fresh and well formed; only its user's id has no record in the
        // database.
        if (session == Session::UnknownUser) {
            user.id = "u-gone";
        }
        // 604,800,000 milliseconds are seven days. The child reads the clock later than kNow was
        // taken, so this session is at least that old when it is checked, while the valid one is
        // about an hour old.
        const common::Instant written = session == Session::Expired
                                            ? kNow - std::chrono::milliseconds(604'800'000)
                                            : kNow - std::chrono::hours(1);
        // The value is stored as JSON text inside the storage file, which is why the object is
        // dumped first.
        store.setItem(
            "tilva_session",
            Json{{"user", user.toJSON()}, {"timestamp", common::toMillis(written)}}.dump());
    }

    // TILVA_EXE is a macro that must be defined as the program's path when this is compiled.
    ChildRun tilva(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv{TILVA_EXE, "export"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, root / "io", children);
    }

    std::set<fs::path> downloads() const
    {
        std::set<fs::path> files;
        std::error_code ec;
        // A missing folder sets the error code and gives an empty range, so the result is an empty
        // set and not an exception.
        for (const auto &entry : fs::directory_iterator(root / "downloads", ec)) {
            files.insert(entry.path());
        }
        return files;
    }

    // The one file the run wrote, which must be the path it printed.
    fs::path writtenFile(const ChildRun &run, const std::set<fs::path> &before)
    {
        // These are EXPECT checks because the ASSERT forms return without a value and cannot be
        // used in a function that returns a path. After a failure the function goes on and still
        // returns what was printed.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.back(), '\n');
        const fs::path printed = run.out.substr(0, run.out.size() - 1);
        std::set<fs::path> added;
        for (const fs::path &file : downloads()) {
            if (!before.contains(file)) {
                added.insert(file);
            }
        }
        EXPECT_EQ(added.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(printed)) << printed;
        // Compares the files themselves and not the spelling of their paths. The emptiness check
        // comes first, so that begin() is not dereferenced on an empty set.
        EXPECT_TRUE(!added.empty() && fs::equivalent(printed, *added.begin())) << printed;
        return printed;
    }

    std::string pdfText(const fs::path &pdf)
    {
        // The final dash sends the text to standard output, and -layout keeps a label and its
        // value on one line, as in "Nombre de ventes: 2".
        const ChildRun run = runProgram({"pdftotext", "-layout", pdf.string(), "-"}, root / "io");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    Json workbook(const fs::path &xlsx)
    {
        const ChildRun run
            = runProgram({"/usr/bin/python3", "-c", kReadWorkbook, xlsx.string()}, root / "io");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Json::parse(run.out);
    }

    // The header row is included, so the expected lists begin with the column's title. A cell that
    // is not a string is given as its JSON text.
    static std::vector<std::string> firstColumn(const Json &book, const std::string &sheet)
    {
        std::vector<std::string> out;
        for (const Json &row : book["sheets"][sheet]) {
            out.push_back(row[0].is_string() ? row[0].get<std::string>() : row[0].dump());
        }
        return out;
    }

    fs::path root;
    // What the program's runs change in the test's environment.
    EnvironmentChanges children;
    // An export without --business takes bus_1 from this user's session. The seeding stores the
    // same user, so a valid session finds its record.
    const domain::Cashier admin{.id = "u-admin",
                                .username = "awa",
                                .email = "awa@example.com",
                                .role = "admin",
                                .businessId = "bus_1",
                                .createdAt = kNow,
                                .updatedAt = kNow};
};

TEST_F(ExportCommandTest, EachExportWritesTheScreensDocumentForTheSessionsBusiness)
{
    setSession(Session::Valid);
    // The same date at both ends asks for that whole day: the start means its midnight, the end
    // its last moment.
    const std::vector<std::string> march1{"--from", "2026-03-01", "--to", "2026-03-01"};
    auto with = [](std::vector<std::string> head, const std::vector<std::string> &tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    // Must be taken just before each run, since writtenFile() counts whatever is not in it as
    // written by that run.
    auto before = downloads();
    const fs::path products = writtenFile(tilva({"products"}), before);
    EXPECT_THAT(products.filename().string(), StartsWith("produits-"));
    Json book = workbook(products);
    EXPECT_EQ(book["names"], Json({"Produits", "Résumé"}));
    EXPECT_THAT(firstColumn(book, "Produits"), ::testing::ElementsAre("Nom", "Riz 5 kg", "Savon"));

    before = downloads();
    const fs::path sales = writtenFile(tilva(with({"sales"}, march1)), before);
    EXPECT_THAT(sales.filename().string(), StartsWith("ventes-"));
    book = workbook(sales);
    EXPECT_EQ(book["names"], Json({"Ventes", "Résumé"}));
    // Newest first, as the sales history lists them.
    EXPECT_THAT(firstColumn(book, "Ventes"),
                ::testing::ElementsAre("N° Vente", "sale_s02", "sale_s01"));
    // The count is 2: the sales at the two ends of the day. Those of the neighbouring days and the
    // one of bus_2 are not in it.
    EXPECT_EQ(book["sheets"]["Résumé"][1], Json({"Nombre de ventes", 2}));

    before = downloads();
    // Without --format a single sale becomes a PDF receipt; the next export asks for the
    // spreadsheet of a sale and gets another name and other contents.
    const fs::path receipt = writtenFile(tilva({"sale", "sale_s01-first"}), before);
    EXPECT_EQ(receipt.filename(), "recu-sale_s01.pdf");
    std::string text = pdfText(receipt);
    EXPECT_THAT(text, HasSubstr("Boutique Awa"));
    EXPECT_THAT(text, HasSubstr("Tél: 0700000000"));
    EXPECT_THAT(text, HasSubstr("REÇU DE VENTE"));
    EXPECT_THAT(text, HasSubstr("N° sale_s01"));

    before = downloads();
    const fs::path details
        = writtenFile(tilva({"sale", "sale_s02-last", "--format", "xlsx"}), before);
    EXPECT_EQ(details.filename(), "vente-sale_s02.xlsx");
    book = workbook(details);
    EXPECT_EQ(book["names"], Json({"Détails", "Informations"}));
    // The first row under the header: name, quantity, unit price and line total, 2 × 4500 = 9000.
    EXPECT_EQ(book["sheets"]["Détails"][1], Json({"Riz 5 kg", 2, 4500, 9000}));

    before = downloads();
    const fs::path report = writtenFile(tilva(with({"report", "--format=pdf"}, march1)), before);
    // The name carries both limits with their times, and shows that an end date given without a
    // time runs to 23:59.
    EXPECT_EQ(report.filename(), "rapport-ventes-01-03-2026 00-00-01-03-2026 23-59.pdf");
    text = pdfText(report);
    EXPECT_THAT(text, HasSubstr("Boutique Awa"));
    EXPECT_THAT(text, HasSubstr("RAPPORT DE VENTES"));
    EXPECT_THAT(text, HasSubstr("Période: 01/03/2026 - 01/03/2026"));
    EXPECT_THAT(text, HasSubstr("Nombre de ventes: 2"));
    EXPECT_THAT(text, HasSubstr("sale_s01"));
    EXPECT_THAT(text, HasSubstr("sale_s02"));
    // Next day, previous day and other business: each would appear if one of the report's filters
    // were lost.
    for (const char *outside : {"sale_s03", "sale_s04", "sale_o01"}) {
        EXPECT_THAT(text, Not(HasSubstr(outside)));
    }
}

TEST_F(ExportCommandTest, BusinessOptionWorksWithoutASessionAndCarriesNoShopDetails)
{
    setSession(Session::None);
    auto before = downloads();
    const fs::path products = writtenFile(tilva({"products", "--business", "bus_2"}), before);
    EXPECT_THAT(firstColumn(workbook(products), "Produits"), ::testing::ElementsAre("Nom", "Mil"));

    // Times with a zone are taken as they are: 1 March from 11:00 to 13:00 UTC.
    before = downloads();
    // No --format here, and the result is read as a PDF, which is therefore the report's default.
    const fs::path report
        = writtenFile(tilva({"report", "--business=bus_2", "--from", "2026-03-01T11:00:00Z", "--to",
                             "2026-03-01T13:00:00Z"}),
                      before);
    const std::string text = pdfText(report);
    EXPECT_THAT(text, HasSubstr("RAPPORT DE VENTES"));
    EXPECT_THAT(text, HasSubstr("Nombre de ventes: 1"));
    EXPECT_THAT(text, HasSubstr("sale_o01"));
    // The shop's name and address come with the session's user, so an export by --business alone
    // has none to print.
    EXPECT_THAT(text, Not(HasSubstr("Boutique Awa")));
}

TEST_F(ExportCommandTest, ASecondExportOfTheSameSaleGetsANumberedName)
{
    setSession(Session::Valid);
    auto before = downloads();
    const fs::path first = writtenFile(tilva({"sale", "sale_s01-first"}), before);
    // Keeps the bytes of the first export, so that the second can be shown not to have touched it.
    const auto firstBytes = slurp(first);
    before = downloads();
    const fs::path second = writtenFile(tilva({"sale", "sale_s01-first"}), before);
    // The number goes before the extension, so the file keeps its type.
    EXPECT_EQ(second.filename(), "recu-sale_s01 (1).pdf");
    EXPECT_EQ(slurp(first), firstBytes);
}

TEST_F(ExportCommandTest, ADamagedRowIsLeftOutButAFailedReadWritesNothing)
{
    setSession(Session::None);
    std::int64_t rootPage = 0;
    std::int64_t pageSize = 0;
    {
        // The inner block closes this connection before the children open the file and before its
        // bytes are overwritten below.
        storage::DatabaseService database(root / "data");
        auto &db = database.ready();
        // Damaged past the guard that keeps sales, as a bad disk damages a row.
        db.execute("DROP TRIGGER sales_never_updated");
        // Only the items text stops being JSON; the id, business and date stay valid, so the query
        // still selects the row and the failure comes when it is turned into a sale.
        db.execute("UPDATE sales SET items = 'pas du json' WHERE id = ?", {"sale_s02-last"});
        // The page where SQLite keeps the top of the table's tree. It is found by query because
        // its number depends on how the schema was created.
        rootPage = db.query("SELECT rootpage FROM sqlite_master WHERE name = 'products'")
                       .at(0)[0]
                       .toInt();
        pageSize = db.query("PRAGMA page_size").at(0)[0].toInt();
    }

    // As on the screens, the other sales are still exported.
    const ChildRun skipped
        = tilva({"sales", "--business", "bus_1", "--from", "2026-03-01", "--to", "2026-03-01"});
    // Skipping a row is not a failure: the warning goes to standard error and the path still goes
    // to standard output. writtenFile() cannot be used here, since it demands an empty standard
    // error.
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_THAT(skipped.err, HasSubstr("Ligne illisible ignorée (table sales, id sale_s02-last)"));
    const fs::path sales = skipped.out.substr(0, skipped.out.size() - 1);
    EXPECT_THAT(firstColumn(workbook(sales), "Ventes"),
                ::testing::ElementsAre("N° Vente", "sale_s01"));

    // The products' table itself unreadable: an empty workbook would look like a shop
    // without products.
    const fs::path file = root / "data" / "tilva.db";
    // Pages waiting in the write-ahead log would be read in place of those in the file, and the
    // damage below would go unnoticed.
    ASSERT_FALSE(fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0);
    {
        // Opened for reading and writing together, so that the rest of the database is kept and
        // not truncated.
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers its pages from 1: page 3 of 4096 bytes would begin at (3 - 1) × 4096 =
        // 8192.
        bytes.seekp((rootPage - 1) * pageSize);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xff');
        bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const auto before = downloads();
    const ChildRun failed = tilva({"products", "--business", "bus_1"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err, HasSubstr("Lecture de la base de données impossible"));
    EXPECT_EQ(failed.out, "");
    // The folder is unchanged, so not even a partly written file has been left there.
    EXPECT_EQ(downloads(), before);
}

// Starved of file descriptors, the spreadsheet library fails to write the file and says so on
// standard error, naming our hidden file; the user reads only the command's own French line.
TEST_F(ExportCommandTest, AFailedWorkbookIsReportedWithoutTheLibrarysChatter)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's run-time takes descriptors of its own, at moments of its choosing: under
    // it a starved process fails where no shop's program would.
    GTEST_SKIP() << "file-descriptor starvation is not meaningful under AddressSanitizer";
#endif
    setSession(Session::Valid);
    // Counts the runs that reached the case under test; without the check after the loop, the test
    // would pass if no limit ever did.
    int failedWrites = 0;
    // How many descriptors the program needs before it reaches the workbook is its own
    // business: every limit that gets that far must fail cleanly.
    for (int limit = 6; limit <= 24; ++limit) {
        SCOPED_TRACE(limit);
        // The shell lowers its own limit and then, through exec, becomes the program, so exit code
        // and standard error are the program's. With sh -c, the argument after the script is its
        // $0, which passes the path without quoting it into the script.
        const ChildRun run = runProgram(
            {"/bin/sh", "-c",
             "ulimit -n " + std::to_string(limit) + " && exec \"$0\" export products", TILVA_EXE},
            root / "io", children);
        // Passes over limits high enough for the export to succeed, and those so low that the
        // program fails before it tries to save.
        if (run.exitCode == 0 || run.err.find("Impossible d'enregistrer") == std::string::npos) {
            continue;
        }
        ++failedWrites;
        // Checking the start of the text also shows that nothing was printed before the command's
        // own line.
        EXPECT_THAT(run.err, StartsWith("tilva export: Impossible d'enregistrer le fichier"));
        EXPECT_THAT(run.err, Not(HasSubstr(".tilva-download")));
        EXPECT_THAT(run.err, Not(HasSubstr("workbook")));
    }
    EXPECT_GT(failedWrites, 0);
    // The limits that let it through wrote their files; the failed ones left nothing behind.
    for (const fs::path &file : downloads()) {
        // A leftover hidden file would begin with a dot and fail here.
        EXPECT_THAT(file.filename().string(), StartsWith("produits-"));
    }
}

TEST_F(ExportCommandTest, RefusalsAreExplainedInFrenchAndWriteNothing)
{
    struct Case
    {
        Session session;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Code 2 is for a command line that is wrong as written, such as an unknown format or 30
    // February. Code 1 is for a well-formed request that cannot be met: no usable session, an
    // unknown sale or an unknown business.
    const std::vector<Case> cases{
        {Session::None,
         {"products"},
         1,
         "Aucune session: connectez-vous dans Tilva ou indiquez --business ID"},
        {Session::Expired, {"sale", "sale_s01-first"}, 1, "Session expirée"},
        {Session::UnknownUser, {"products"}, 1, "Session invalide"},
        {Session::Valid, {"sale", "sale_inconnue"}, 1, "Vente introuvable: sale_inconnue"},
        // Another shop's sale is not reachable from this one.
        {Session::Valid, {"sale", "sale_o01-other"}, 1, "Vente introuvable: sale_o01-other"},
        {Session::Valid,
         {"sales", "--from", "2026-02-30", "--to", "2026-03-01"},
         2,
         "Date invalide pour --from: 2026-02-30"},
        {Session::Valid, {"report", "--from", "2026-03-01"}, 2, "--from et --to"},
        {Session::Valid, {"inventaire"}, 2, "Export inconnu: inventaire"},
        {Session::Valid, {"sale", "sale_s01-first", "--format", "docx"}, 2, "Format inconnu: docx"},
        {Session::Valid, {"products", "--format", "pdf"}, 2, "Format non disponible"},
        // A scope that no record holds is a mistyped one, not a shop without products.
        {Session::Valid,
         {"products", "--business", "bus_inconnu"},
         1,
         "Entreprise inconnue: bus_inconnu"},
        {Session::None,
         {"sales", "--business=bus_3", "--from", "2026-03-01", "--to", "2026-03-01"},
         1,
         "Entreprise inconnue: bus_3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.message);
        // The cases share one data folder, so each has to write its own session over the last one.
        setSession(c.session);
        const ChildRun run = tilva(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        if (c.exitCode == 2) {
            // The usage is expected when the arguments themselves are at fault, where it helps to
            // correct them.
            EXPECT_THAT(run.err, HasSubstr("usage: tilva export"));
        }
        // Standard output is kept for the path of a written file, so a refusal leaves it empty.
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(downloads().empty());
}

// Without TILVA_DOWNLOAD_DIR a download lands in the desktop's own folder, which a French
// desktop names in the user's user-dirs.dirs; the variable, when set, wins over it.
TEST_F(ExportCommandTest, TheDownloadFolderIsTheDesktopsOwnUnlessNamed)
{
    setSession(Session::Valid);
    const fs::path home = root / "home";
    struct Case
    {
        const char *name;
        // Whether the desktop's user-dirs.dirs file is written at all.
        bool userDirs;
        // Whether XDG_CONFIG_HOME points to the configuration; if not, it is removed and the
        // program has to look in .config under HOME.
        bool configHomeSet;
        bool variableSet;
        fs::path expected;
    };
    // In the third case Téléchargements exists but no file names it, so the program falls back to
    // Downloads and must create that folder itself.
    const Case cases[] = {
        {"the French desktop's folder", true, true, false, home / "Téléchargements"},
        {"its configuration found under HOME", true, false, false, home / "Téléchargements"},
        {"no folder named by the desktop", false, true, false, home / "Downloads"},
        {"the variable over the desktop's", true, true, true, root / "named"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so that a user-dirs.dirs file from the one before cannot decide
        // the result.
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        fs::create_directories(home / "Téléchargements");
        if (c.userDirs) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the child starts. $HOME is written literally for the program to expand, and
            // the other entries check that it picks the right line.
            std::ofstream(home / ".config" / "user-dirs.dirs")
                << "# written by xdg-user-dirs-update\n"
                << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        }
        // A copy, so that the data folder still leads to the seeded database and the next case
        // starts from the same changes.
        EnvironmentChanges changes = children;
        changes["HOME"] = home.string();
        // Having no value removes the variable. Left as inherited, it would lead the child to the
        // configuration of whoever runs the test.
        changes["XDG_CONFIG_HOME"] = c.configHomeSet
                                         ? std::optional<std::string>((home / ".config").string())
                                         : std::nullopt;
        // The fixture's changes set this variable, so the cases without it must remove it
        // explicitly.
        changes["TILVA_DOWNLOAD_DIR"]
            = c.variableSet ? std::optional<std::string>((root / "named").string()) : std::nullopt;

        // Calls runProgram() directly because tilva() passes the fixture's changes and not this
        // case's.
        const ChildRun run = runProgram({TILVA_EXE, "export", "products"}, root / "io", changes);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_FALSE(run.out.empty());
        const fs::path printed = run.out.substr(0, run.out.size() - 1);
        EXPECT_EQ(printed.parent_path(), c.expected);
        EXPECT_TRUE(fs::is_regular_file(printed)) << printed;
        EXPECT_THAT(printed.filename().string(), StartsWith("produits-"));
    }
    // Looks in the folder that the fixture's own changes name: a file there would mean that a
    // case's changes had not reached the child.
    EXPECT_TRUE(downloads().empty());
}

} // namespace
} // namespace tilva
