// quenbal-till: plays the part of a till program. It writes a point-of-sale configuration (a file,
// or inline Base64), starts `quenbal` with it, writes command codes into the exchange folder's
// command file when told to, waits for the return file and prints it on standard output.
//
// Exit codes: 0 the return file arrived and the program ended; 1 no return file before the
// deadline (the program is stopped); 2 bad usage; 3 the return file arrived but the program did
// not end afterwards (it is stopped).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/base64.h"
#include "common/folders.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"

namespace {

namespace fs = std::filesystem;
namespace json = quenbal::json;

// Printed for --help with exit 0, and after any usage problem with exit 2.
constexpr const char* kUsage = R"(usage: quenbal-till [options]

  --quenbal PATH            the program to start (default: beside this tool, or ../app/quenbal)
  --email TEXT              login.email
  --user TEXT               login.user (used by the program when login.email is empty)
  --password TEXT           login.password (default: $QUENBAL_TILL_PASSWORD)
  --company ID              empresa_idpk
  --account ID              financeiro_conta_idpk
  --amount NUMBER           charge.amountValue as a JSON number
  --amount-text TEXT        charge.amountValue as a JSON text
  --description TEXT        charge.description
  --callback-dir DIR        exchange folder (callbackFilePath = DIR/retorno.json)
  --callback-path PATH      callbackFilePath exactly as given
  --minimised               formVisible false: the window stays minimised and reads commands
  --base64                  hand the configuration over inline, in Base64, instead of a file
  --stdin                   start `quenbal -` and write the configuration on its standard input
  --config-json TEXT        use this configuration text as it is
  --argument TEXT           pass this argument as it is (nothing else is built)
  --command-after SEC CODE  write CODE into the command file SEC seconds after the start
                            (repeatable)
  --return-dir DIR          where the return file appears (default: the exchange folder, else
                            the program's data folder: $QUENBAL_PROGRAM_DIR, the program's own,
                            or $XDG_DATA_HOME/quenbal for an installed program)
  --workdir DIR             working folder of the program
  --timeout SEC             deadline for the return file (default 60)
  --timing                  print elapsed_ms (start to return file) and peak_rss_kb on stderr
)";

// A scheduled write into the command file; written keeps each one from being written twice within
// a run.
struct Command {
    double seconds = 0;
    std::string code;
    bool written = false;
};

// Unset optionals leave their key out or fall back to a default, so an option given as empty text
// differs from one not given: --email "" writes an empty login.email, while no --email writes no
// email key.
struct Options {
    std::string quenbal;
    std::optional<std::string> email, user, password, company, account, description;
    std::optional<std::string> amountNumber, amountText;
    std::optional<std::string> callbackDir, callbackPath;
    bool minimised = false;
    bool base64 = false;
    bool stdinput = false;
    std::optional<std::string> configJson;
    std::optional<std::string> argument;
    std::vector<Command> commands;
    std::optional<std::string> returnDir;
    std::optional<std::string> workdir;
    // Seconds, fractions allowed; it bounds the wait for the return file, not the whole run.
    double timeout = 60;
    bool timing = false;
};

// Exits at once, so Parse never returns a half-read set of options.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "quenbal-till: " << problem << "\n\n" << kUsage;
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Consumes and returns the next argument, or ends the run naming the option that lacks it.
    auto value = [&](std::size_t& i) -> std::string {
        if (i + 1 >= args.size()) {
            Usage(args[i] + " needs a value");
        }
        return args[++i];
    };
    // Accepts only a whole string that strtod reads as a non-negative number: "2.5" passes, while
    // "2s", "" and "-1" end the run.
    auto number = [&](const std::string& text) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || v < 0) {
            Usage("not a number of seconds: " + text);
        }
        return v;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--quenbal") {
            o.quenbal = value(i);
        } else if (a == "--email") {
            o.email = value(i);
        } else if (a == "--user") {
            o.user = value(i);
        } else if (a == "--password") {
            o.password = value(i);
        } else if (a == "--company") {
            o.company = value(i);
        } else if (a == "--account") {
            o.account = value(i);
        } else if (a == "--amount") {
            o.amountNumber = value(i);
            // Checked as JSON so the value can later be embedded raw: 12.50 passes, while "12.50"
            // with its quotes is a JSON text and is refused.
            if (!json::Parse(*o.amountNumber) || !json::Parse(*o.amountNumber)->isNumber()) {
                Usage("--amount takes a JSON number (use --amount-text for text)");
            }
        } else if (a == "--amount-text") {
            o.amountText = value(i);
        } else if (a == "--description") {
            o.description = value(i);
        } else if (a == "--callback-dir") {
            o.callbackDir = value(i);
        } else if (a == "--callback-path") {
            o.callbackPath = value(i);
        } else if (a == "--minimised" || a == "--minimized") {
            o.minimised = true;
        } else if (a == "--base64") {
            o.base64 = true;
        } else if (a == "--stdin") {
            o.stdinput = true;
        } else if (a == "--config-json") {
            o.configJson = value(i);
        } else if (a == "--argument") {
            o.argument = value(i);
        } else if (a == "--command-after") {
            // Takes two values, the delay and then the code, and may be repeated.
            Command c;
            c.seconds = number(value(i));
            c.code = value(i);
            o.commands.push_back(c);
        } else if (a == "--return-dir") {
            o.returnDir = value(i);
        } else if (a == "--workdir") {
            o.workdir = value(i);
        } else if (a == "--timeout") {
            o.timeout = number(value(i));
        } else if (a == "--timing") {
            o.timing = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            Usage("unknown option " + a);
        }
    }
    // The environment supplies the password only when --password is absent; --password "" still
    // means an empty password.
    if (!o.password) {
        if (const char* env = std::getenv("QUENBAL_TILL_PASSWORD")) {
            o.password = env;
        }
    }
    // Sorted by delay so that, when several are due in one polling round, they are written
    // earliest first.
    std::sort(o.commands.begin(), o.commands.end(),
              [](const Command& a, const Command& b) { return a.seconds < b.seconds; });
    return o;
}

// Uses the Linux /proc link to the running executable, falling back to argv[0] made absolute when
// it cannot be read.
fs::path SelfFolder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        self = fs::absolute(argv0, ec);
    }
    return self.parent_path();
}

// Tries --quenbal, then quenbal beside this tool, then ../app/quenbal; otherwise returns the bare
// name, which the process start looks up through PATH.
std::string FindQuenbal(const Options& o, const char* argv0) {
    if (!o.quenbal.empty()) {
        return o.quenbal;
    }
    const fs::path here = SelfFolder(argv0);
    for (const fs::path& candidate : {here / "quenbal", here.parent_path() / "app" / "quenbal"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) {
            return candidate.string();
        }
    }
    return "quenbal";
}

// Builds the configuration the program reads: callbackFilePath and login.password are always
// present, possibly empty, and charge.yourNumber is always PDV-0001.
json::Value BuildConfiguration(const Options& o) {
    json::Value config = json::Value::Object();
    std::string callback;
    // --callback-path wins over --callback-dir, the same order ExchangeFolder follows.
    if (o.callbackPath) {
        callback = *o.callbackPath;
    } else if (o.callbackDir) {
        callback = (fs::path(*o.callbackDir) / "retorno.json").string();
    }
    config.add("callbackFilePath", callback);
    json::Value login = json::Value::Object();
    if (o.email) {
        login.add("email", *o.email);
    }
    if (o.user) {
        login.add("user", *o.user);
    }
    login.add("password", o.password.value_or(""));
    config.add("login", std::move(login));
    config.add("empresa_idpk", o.company.value_or(""));
    config.add("financeiro_conta_idpk", o.account.value_or(""));
    json::Value charge = json::Value::Object();
    // The text already checked as a JSON number is passed to RawNumber as typed; with neither
    // amount option, amountValue is left out.
    if (o.amountNumber) {
        charge.add("amountValue", json::Value::RawNumber(*o.amountNumber));
    } else if (o.amountText) {
        charge.add("amountValue", *o.amountText);
    }
    charge.add("description", o.description.value_or(""));
    charge.add("yourNumber", "PDV-0001");
    config.add("charge", std::move(charge));
    config.add("formVisible", !o.minimised);
    return config;
}

// Gives the folder of the callback file: --callback-dir as given, or --callback-path up to and
// including its last slash, e.g. /tmp/pdv/retorno.json gives /tmp/pdv/; a path without a slash, or
// no callback option, gives an empty path.
fs::path ExchangeFolder(const Options& o) {
    std::string path;
    if (o.callbackPath) {
        path = *o.callbackPath;
    } else if (o.callbackDir) {
        return fs::path(*o.callbackDir);
    }
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? fs::path() : fs::path(path.substr(0, slash + 1));
}

// Longer than 11 characters, so a file named exactly Return.json is not taken, while
// pixReturn.json is.
bool IsReturnFile(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 11 && name.ends_with("Return.json");
}

// Returns the first match in directory order; a missing or unreadable folder reads as no return
// file.
std::optional<fs::path> FindReturnFile(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && IsReturnFile(it->path())) {
            return it->path();
        }
    }
    return std::nullopt;
}

void WriteCommand(const fs::path& folder, const std::string& code) {
    // Written aside and renamed, so the program never reads half a command.
    const fs::path target = folder / "paramsPix.txt";
    // Same folder as the target, so the rename stays on one file system and replaces the file in
    // one step.
    const fs::path temporary = folder / ".paramsPix.txt.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << code;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
}

// Reads VmHWM, the kernel's peak resident size in kB, from /proc; once the process is gone the
// file is missing and 0 comes back, which the max in main ignores.
long PeakRssKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o = Parse(argc, argv);
    const std::string quenbal = FindQuenbal(o, argv[0]);

    // The argument.
    std::string argument;
    std::string standardInput;
    fs::path configFile;
    // --argument replaces everything built below; --config-json replaces only the built
    // configuration and still goes by --stdin, --base64 or a file.
    if (o.argument) {
        argument = *o.argument;
    } else {
        const std::string text = o.configJson ? *o.configJson : json::WriteCompact(BuildConfiguration(o));
        // --stdin wins over --base64, and a file is the fallback.
        if (o.stdinput) {
            argument = "-";
            standardInput = text;
        } else if (o.base64) {
            argument = quenbal::EncodeBase64Bytes(text);
        } else {
            // The process id keeps two simultaneous runs from sharing a file.
            configFile = fs::temp_directory_path() /
                         ("quenbal-till-" + std::to_string(QCoreApplication::applicationPid()) + ".json");
            // It holds the till's password: owner-only.
            quenbal::WriteOwnerOnlyFile(configFile, text);
            argument = configFile.string();
        }
    }

    // Where the answer and the commands go.
    const fs::path exchange = ExchangeFolder(o);
    fs::path returnFolder;
    if (o.returnDir) {
        returnFolder = *o.returnDir;
    } else if (!exchange.empty()) {
        returnFolder = exchange;
    } else {
        // The program's data folder, decided as the program decides it (an installed program
        // answers in the user's data folder, not beside its executable).
        returnFolder =
            quenbal::ChooseProgramFolders(quenbal::ProgramFolderFactsFor(fs::absolute(quenbal).parent_path()))
                .data;
    }
    std::error_code ec;
    // Created so the program can write its return file and this tool its commands there.
    if (!exchange.empty()) {
        fs::create_directories(exchange, ec);
    }
    // A till clears its exchange folder before a sale: no answer of an earlier run may be read.
    while (auto old = FindReturnFile(returnFolder)) {
        if (!fs::remove(*old, ec)) {
            break;
        }
    }
    // Commands go to the exchange folder, else --workdir, else this tool's current folder.
    const fs::path commandFolder =
        exchange.empty() ? (o.workdir ? fs::path(*o.workdir) : fs::current_path(ec)) : exchange;

    QProcess process;
    process.setProgram(QString::fromStdString(quenbal));
    process.setArguments({QString::fromStdString(argument)});
    // The program's own output appears on this tool's standard output and error, mixed with the
    // return file printed later.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (o.workdir) {
        process.setWorkingDirectory(QString::fromStdString(*o.workdir));
    }
    QElapsedTimer clock;
    clock.start();
    process.start();
    // Ten seconds to start; a failure exits with 1, the same code as a missing return file.
    if (!process.waitForStarted(10000)) {
        std::cerr << "quenbal-till: could not start " << quenbal << '\n';
        if (!configFile.empty()) {
            fs::remove(configFile, ec);
        }
        return 1;
    }
    if (o.stdinput) {
        process.write(standardInput.data(), static_cast<qint64>(standardInput.size()));
        process.waitForBytesWritten(10000);
        // Closing the channel gives the program end of input after the configuration.
        process.closeWriteChannel();
    }
    const qint64 pid = process.processId();
    long peak = 0;
    std::optional<fs::path> found;
    qint64 elapsedMs = 0;
    // Each round samples memory, writes due commands, looks for the return file and then waits up
    // to 20 ms for the program to end.
    while (clock.elapsed() < static_cast<qint64>(o.timeout * 1000)) {
        peak = std::max(peak, PeakRssKb(pid));
        for (Command& c : o.commands) {
            // A command is due once the elapsed milliseconds reach its delay, e.g. --command-after
            // 2.5 fires on the first round at or after 2500 ms.
            if (!c.written && clock.elapsed() >= static_cast<qint64>(c.seconds * 1000)) {
                WriteCommand(commandFolder, c.code);
                c.written = true;
            }
        }
        if ((found = FindReturnFile(returnFolder))) {
            elapsedMs = clock.elapsed();
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            // One last look, since the program may write its answer just before ending.
            found = FindReturnFile(returnFolder);
            elapsedMs = clock.elapsed();
            break;
        }
        process.waitForFinished(20);
    }

    int code = 0;
    if (!found) {
        std::cerr << "quenbal-till: no return file in " << returnFolder.string() << '\n';
        code = 1;
    } else {
        std::cout << ReadAll(*found) << std::flush;
    }
    // The program ends once its answer is out (it may finish a short update check first).
    while (process.state() != QProcess::NotRunning && clock.elapsed() - elapsedMs < 15000) {
        peak = std::max(peak, PeakRssKb(pid));
        process.waitForFinished(20);
    }
    if (process.state() != QProcess::NotRunning) {
        std::cerr << "quenbal-till: the program did not end; stopping it\n";
        process.kill();
        process.waitForFinished(5000);
        // A missing return file keeps code 1; otherwise a program that had to be stopped gives 3.
        code = code == 0 ? 3 : code;
    } else {
        // Its exit code is reported but does not change this tool's own.
        std::cerr << "quenbal-till: quenbal exit code " << process.exitCode() << '\n';
    }
    if (o.timing) {
        // elapsed_ms is 0 when the deadline passed.
        std::cerr << "elapsed_ms=" << elapsedMs << " peak_rss_kb=" << peak << '\n';
    }
    // Removed on every path that reached this point, as it holds the password.
    if (!configFile.empty()) {
        fs::remove(configFile, ec);
    }
    return code;
}
