// talvenor: a small, scriptable front end of the platform's client library for integrators and
// support. Prints the platform's answer as JSON on standard output and errors on standard error;
// the exit code is 0 only when the answer's "status" is "sucesso".
//
// Credentials come from --email (or TALVENOR_EMAIL) and TALVENOR_PASSWORD (or a prompt), never from
// the command line, so they do not show in process lists. Every command logs in first; the
// library's login cache answers that locally while its token is valid.

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/api.h"
#include "common/base64.h"
#include "common/endpoints.h"
#include "common/formatting.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/money.h"
#include "common/text.h"
#include "quenbal/version_info.h"

namespace {

using talvenor::api::TTalvenorAmbiente;
using talvenor::api::TTalvenorApi;
namespace json = quenbal::json;

// Printed after any usage error and for -h or --help; options may appear before or after the
// command, since the parser scans every argument alike.
constexpr const char* kUsage = R"(usage: talvenor [options] <command> [arguments]

commands:
  login                                   log in (answered from the login cache while valid)
  logout                                  log out and drop the login cache
  pix create --amount 12.50 [--message TEXT] [--account ID]
  pix get ID                              one charge
  pix list [--page N]                     20 charges per page, newest first
  pix cancel ID
  pix receipt ID -o FILE.pdf              the payment receipt of a paid charge
  accounts                                the company's financial accounts
  users                                   the company's users

options:
  --version            print the version and exit
  --sandbox            use the sandbox environment (default: production)
  --api URL            the platform's address for the chosen environment
  --email E            the user's e-mail (or TALVENOR_EMAIL); the password comes from
                       TALVENOR_PASSWORD or is asked for
  --empresa ID         company (default: the first company of the login)
  --filial ID          branch
)";

// Filled once by ParseOptions and then owned by Cli, which may still fill empresa after login.
struct Options {
    bool sandbox = false;
    bool version = false;
    std::string api;
    std::string email;
    std::string empresa;
    std::string filial;
    // words[0] is the command, words[1] the pix action and words[2] a charge identifier.
    std::vector<std::string> words;            // command and positional arguments
    std::map<std::string, std::string> named;  // --amount, --message, --account, --page, -o
};

// Thrown for bad command lines; main prints its message, if any, then the usage text and exits
// with 64.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An unset variable reads as empty, so callers cannot tell it from one set to the empty string.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Each of these takes the next argument as its value, even one starting with a dash, so
    // --message -x works.
    const std::vector<std::string> valued = {"--api",     "--email",   "--empresa", "--filial", "--amount",
                                             "--message", "--account", "--page",    "-o"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sandbox") {
            options.sandbox = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-h" || arg == "--help") {
            // An empty message makes main print only the usage text, still with exit code 64.
            throw UsageError("");
        } else if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
            if (i + 1 >= argc) {
                throw UsageError(arg + " needs a value");
            }
            const std::string value = argv[++i];
            if (arg == "--api") {
                options.api = value;
            } else if (arg == "--email") {
                options.email = value;
            } else if (arg == "--empresa") {
                options.empresa = value;
            } else if (arg == "--filial") {
                options.filial = value;
            } else {
                // A repeated option keeps its last value, here and for the four fields above.
                options.named[arg] = value;
            }
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option " + arg);
        } else {
            options.words.push_back(arg);
        }
    }
    // TALVENOR_EMAIL is read only when --email was absent or given as empty.
    if (options.email.empty()) {
        options.email = Env("TALVENOR_EMAIL");
    }
    return options;
}

// The order is: a non-empty TALVENOR_PASSWORD, then one line of standard input when it is not a
// terminal (a pipe or file), then a prompt on standard error with echo turned off.
std::string AskPassword() {
    std::string password = Env("TALVENOR_PASSWORD");
    if (!password.empty()) {
        return password;
    }
    if (!::isatty(STDIN_FILENO)) {
        std::getline(std::cin, password);
        return password;
    }
    std::cerr << "senha: " << std::flush;
    // The settings are saved so the terminal is put back exactly as found once the line is read.
    termios old{};
    ::tcgetattr(STDIN_FILENO, &old);
    termios silent = old;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    std::getline(std::cin, password);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // Echo was off, so the Enter key left no line break on the terminal; this writes one.
    std::cerr << '\n';
    return password;
}

// Prints an answer's body (pretty JSON when it is JSON) and tells whether it was a success.
int PrintAnswer(const talvenor::api::IResponse* response, const std::string& status) {
    // Returns 2 for no answer, 1 for any status but sucesso and 0 otherwise, the exit codes main
    // passes on.
    if (!response) {
        std::cerr << "talvenor: no answer from the platform\n";
        return 2;
    }
    const auto parsed = json::Parse(response->GetResponseData());
    // A body that does not parse as JSON is printed unchanged.
    std::cout << (parsed ? json::WritePretty(*parsed) : response->GetResponseData()) << '\n';
    if (status != "sucesso") {
        // The body's mensagem field explains the refusal when it holds text; otherwise a generic
        // line is printed.
        const std::string mensagem = parsed ? quenbal::JsonGetString(&*parsed, "mensagem") : std::string();
        std::cerr << "talvenor: " << (mensagem.empty() ? "the platform refused the request" : mensagem)
                  << '\n';
        return 1;
    }
    return 0;
}

// Wraps one TTalvenorApi session; every command method builds a parameter object, sends it and
// hands the answer to PrintAnswer, whose result becomes the exit code.
class Cli {
  public:
    // --sandbox picks the sandbox environment; without it every call goes to production.
    explicit Cli(Options options)
        : options_(std::move(options)),
          api_(options_.sandbox ? TTalvenorAmbiente::amSandbox : TTalvenorAmbiente::amProducao) {
        // Errors raised inside the library are written to standard error; the command's exit code
        // still comes from its answer.
        api_.SetOnInternalError([](const talvenor::api::TTalvenorComponent*, const std::string& error) {
            std::cerr << "talvenor: " << error << '\n';
        });
    }

    int Run() {
        if (options_.words.empty()) {
            throw UsageError("no command");
        }
        const std::string command = options_.words[0];
        if (command == "login") {
            return Login(true);
        }
        if (command == "logout") {
            return Logout();
        }
        // These three need a session first, so a failed login ends the run with the login's own
        // exit code before the command runs.
        if (command == "accounts" || command == "users" || command == "pix") {
            if (const int code = Login(false); code != 0) {
                return code;
            }
            if (command == "accounts") {
                return Accounts();
            }
            if (command == "users") {
                return Users();
            }
            return Pix();
        }
        throw UsageError("unknown command " + command);
    }

  private:
    int Login(bool print) {
        // Checked before asking for a password, so a missing e-mail never prompts.
        if (quenbal::IsBlank(options_.email)) {
            throw UsageError("give the e-mail with --email or TALVENOR_EMAIL");
        }
        const auto params = talvenor::api::TLogarParams::New();
        params->setEmail(options_.email)->setSenha(AskPassword());
        const auto answer = api_.Login().Logar(params);
        if (!answer) {
            std::cerr << "talvenor: no answer from the platform\n";
            return 2;
        }
        // A refused login prints the answer and returns 1 even when print is false, so the user
        // sees why.
        if (answer->Obj().Status != "sucesso") {
            return PrintAnswer(answer.get(), answer->Obj().Status);
        }
        // With no --empresa, the first company of the login becomes the company for every later
        // request; an explicit --empresa is never replaced.
        if (options_.empresa.empty() && !answer->Obj().Usuario_empresa.empty()) {
            options_.empresa = std::to_string(answer->Obj().Usuario_empresa.front().Use_empresa_idpk);
        }
        return print ? PrintAnswer(answer.get(), answer->Obj().Status) : 0;
    }

    int Logout() {
        // Logof needs a live session, so the login runs first; its output is not printed.
        if (const int code = Login(false); code != 0) {
            return code;
        }
        const auto answer = api_.Login().Logof();
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    int Accounts() {
        const auto params = talvenor::api::TFinanceiroContaGet::New();
        // The same request as Account, which takes the first row of this order as the default
        // account for pix create.
        params->setEmpresaIdpk(options_.empresa)->setOrderBy("fco_tipo");
        const auto answer = api_.FinanceiroConta().Get(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    int Users() {
        const auto params = talvenor::api::TUsuarioGet::New();
        // Only each user's identifier and name are asked for.
        params->setEmpresaIdpk(options_.empresa)->setFields("usuario.usu_idpk, usuario.usu_nome");
        const auto answer = api_.Usuario().Get(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    // Absent options read as empty, so an option given with an empty value looks the same as one
    // not given.
    std::string Named(const std::string& name) const {
        const auto it = options_.named.find(name);
        return it == options_.named.end() ? std::string() : it->second;
    }

    // Throws a usage error naming what is missing, e.g. "missing charge identifier" for pix get
    // with no identifier.
    std::string Argument(std::size_t index, const char* what) const {
        if (options_.words.size() <= index) {
            throw UsageError(std::string("missing ") + what);
        }
        return options_.words[index];
    }

    // The action is words[1]; get, cancel and receipt also need words[2].
    int Pix() {
        const std::string action = Argument(1, "pix action");
        if (action == "create") {
            return PixCreate();
        }
        if (action == "get") {
            return PixGet(Argument(2, "charge identifier"));
        }
        if (action == "list") {
            return PixList();
        }
        if (action == "cancel") {
            return PixCancel(Argument(2, "charge identifier"));
        }
        if (action == "receipt") {
            return PixReceipt(Argument(2, "charge identifier"));
        }
        throw UsageError("unknown pix action " + action);
    }

    // The account given, or the company's first one.
    std::string Account() {
        if (!Named("--account").empty()) {
            return Named("--account");
        }
        const auto params = talvenor::api::TFinanceiroContaGet::New();
        params->setEmpresaIdpk(options_.empresa)->setOrderBy("fco_tipo");
        const auto answer = api_.FinanceiroConta().Get(params);
        // A refusal, no answer or no accounts all give an empty identifier, which PixCreate still
        // sends.
        if (answer && answer->Obj().Status == "sucesso" && !answer->Obj().Registros.empty()) {
            return std::to_string(answer->Obj().Registros.front().Fco_idpk);
        }
        return {};
    }

    int PixCreate() {
        // Exact cents: 1.005 is refused rather than charged as something else.
        const quenbal::TValorLido lido =
            quenbal::LerValorCobranca(Named("--amount"), quenbal::TFormatoNumero::TextoPonto);
        // Only a valid reading is turned into reais from its whole cents; anything else, such as
        // the 1.005 above, ends as a usage error before any request.
        const std::optional<double> amount =
            lido.valido() ? std::optional<double>(quenbal::Reais(lido.centavos)) : std::nullopt;
        if (!amount) {
            throw UsageError(
                "--amount needs a value above zero with at most two decimals (a point as decimal separator), "
                "up to "
                "999999999.99");
        }
        const auto record = talvenor::api::TFinanceiroMovimentoPix::New();
        // The account is resolved only here, costing one extra request when --account is absent.
        record->setValor(*amount)->setDescricao(Named("--message"))->setFinanceiroContaIdpk2(Account());
        const auto params = talvenor::api::TFinanceiroMovimentoPixInstantaneoPost::New();
        params->setEmpresaIdpk(options_.empresa)
            ->setFilialIdpk(options_.filial)
            ->setGerarLinkCompartilhamento(true);
        params->addFinanceiroMovimentoPix(record);
        const auto answer = api_.FinanceiroMovimento().Pix().Post(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    int PixGet(const std::string& idpk) {
        const auto params = talvenor::api::TFinanceiroMovimentoPixInstantaneoGet::New();
        params->setIdpk(idpk)->setEmpresaIdpk(options_.empresa)->setFilialIdpk(options_.filial);
        const auto answer = api_.FinanceiroMovimento().Pix().Get(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    int PixList() {
        // A missing --page means the first page.
        const std::string pageText = Named("--page").empty() ? "1" : Named("--page");
        const auto page = quenbal::ParseInt32(pageText);
        // Zero, negatives and text are refused before any request.
        if (!page || *page < 1) {
            throw UsageError("--page needs a number from 1 on");
        }
        const auto params = talvenor::api::TFinanceiroMovimentoPixInstantaneoGet::New();
        params->setEmpresaIdpk(options_.empresa)->setFilialIdpk(options_.filial)->setTotalRegistros(true);
        // Page N starts at record (N-1)*20: page 3 asks for 20 records from the 40th, newest first
        // by fmp_data.
        params->setRegistroInicial(std::to_string((*page - 1) * 20))->setQtdeRegistros("20");
        params->setOrderBy("fmp_data desc");
        const auto answer = api_.FinanceiroMovimento().Pix().Get(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    int PixCancel(const std::string& idpk) {
        const auto params = talvenor::api::TFinanceiroMovimentoPixInstantaneoDelete::New();
        params->setIdpk(idpk)->setEmpresaIdpk(options_.empresa)->setFilialIdpk(options_.filial);
        const auto answer = api_.FinanceiroMovimento().Pix().Delete(params);
        return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
    }

    // The receipt comes either inline as base64 or as a link that is downloaded; either way it
    // must end as a non-empty file at -o.
    int PixReceipt(const std::string& idpk) {
        const std::string target = Named("-o");
        // Checked before the request so nothing is fetched without a place to put it.
        if (target.empty()) {
            throw UsageError("pix receipt needs -o FILE.pdf");
        }
        const auto params = talvenor::api::TPixComprovantePagamentoPDF::New();
        params->setIdpk(idpk)->setEmpresaIdpk(options_.empresa)->setFilialIdpk(options_.filial);
        const auto answer = api_.FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(params);
        // A refusal or no answer is printed as for other commands; nothing is written.
        if (!answer || answer->Obj().Status != "sucesso") {
            return PrintAnswer(answer.get(), answer ? answer->Obj().Status : "");
        }
        const auto& obj = answer->Obj();
        // Inline content wins over a link when both are present.
        if (!obj.File_base64.empty()) {
            if (!quenbal::Base64ToFile(obj.File_base64, target)) {
                std::cerr << "talvenor: the receipt is not valid base64\n";
                return 1;
            }
        } else if (!obj.Link_url.empty()) {
            const auto download =
                talvenor::api::TApi::New(talvenor::api::TApiVariant::Resource, "", 20000, 20000);
            download->SetSecureProtocols(talvenor::api::SSL3 | talvenor::api::TLS12);
            // The download's result is not checked here; the size test below decides success.
            download->DownloadFile(obj.Link_url, target);
        }
        // Also catches an answer that carried neither base64 content nor a link.
        if (!std::filesystem::exists(target) || std::filesystem::file_size(target) == 0) {
            std::cerr << "talvenor: no receipt was written\n";
            return 1;
        }
        // A success writes this small JSON instead of the binary PDF, keeping standard output JSON
        // as for every other command.
        json::Value summary = json::Value::Object();
        summary.add("status", "sucesso");
        summary.add("arquivo", std::filesystem::absolute(target).string());
        summary.add("bytes", static_cast<std::int64_t>(std::filesystem::file_size(target)));
        std::cout << json::WritePretty(summary) << '\n';
        return 0;
    }

    Options options_;
    TTalvenorApi api_;
};

// "talvenor 1.4.2.17": the same four parts as the program's version.
std::string VersionLine() {
    using namespace quenbal::build;
    return "talvenor " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionPatch) + "." + std::to_string(kVersionBuild);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = ParseOptions(argc, argv);
        if (options.version) {
            // Answered before any login, so it works without credentials or a network.
            std::cout << VersionLine() << '\n';
            return 0;
        }
        // --api replaces only the address of the chosen environment, e.g. with --sandbox it sets
        // apiSandbox and leaves apiProducao as configured.
        if (!options.api.empty()) {
            quenbal::Endpoints endpoints = quenbal::CurrentEndpoints();
            std::string api = options.api;
            // Trailing slashes are dropped, so a value ending in two slashes ends in none.
            while (!api.empty() && api.back() == '/') {
                api.pop_back();
            }
            (options.sandbox ? endpoints.apiSandbox : endpoints.apiProducao) = api;
            // Installed before the Cli and its API object are created.
            quenbal::SetCurrentEndpoints(endpoints);
        }
        return Cli(std::move(options)).Run();
    } catch (const UsageError& e) {
        if (*e.what()) {
            std::cerr << "talvenor: " << e.what() << "\n\n";
        }
        std::cerr << kUsage;
        return 64;
    } catch (const std::exception& e) {
        std::cerr << "talvenor: " << e.what() << '\n';
        return 2;
    }
}
