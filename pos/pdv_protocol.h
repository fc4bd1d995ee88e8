// The file protocol between a till and the point-of-sale window: the configuration the till hands
// over on the command line, the exchange folder with the QR image and the one-line command file,
// and the JSON return file with the outcome. No Qt here: the rules are plain text and file work.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "app/mensagens.h"
#include "common/json.h"
#include "common/money.h"

namespace talvenor::response::financeiroMovimentoPixInstantaneo::get {
struct TRegistros;
}

namespace quenbal::pos {

// Files of the exchange folder.
inline constexpr const char* kQrImageFileName = "pix.png";
inline constexpr const char* kCommandFileName = "paramsPix.txt";
inline constexpr const char* kReturnFileSuffix = "Return.json";
inline constexpr const char* kDefaultReturnFileName = "QuenbalReturn.json";

// A configuration file larger than this is not a till's configuration (and reading a device or a
// runaway file must not hang the window).
inline constexpr std::uintmax_t kMaxConfigurationBytes = 1024 * 1024;
// The command file holds one short code; only this much of it is ever read.
inline constexpr std::size_t kMaxCommandBytes = 256;

// Messages of the till protocol, shared with the screens.
namespace msg = ::quenbal::msg;

// The configuration text of the till's argument: the argument is trimmed; when it names an
// existing regular file, that file's text (byte-order mark, else UTF-8 when valid, else the tills'
// code page); otherwise the argument decoded from Base64 as UTF-8 text. Empty when neither works.
std::string ConfigurationTextFromArgument(std::string_view argument);

// The configuration text a till writes on standard input (`quenbal -`): at most
// kMaxConfigurationBytes, decoded as a configuration file is. Empty when there is more, or nothing.
std::string ConfigurationTextFromStream(std::istream& in);

// When `path` is a configuration file holding a password (login.password not blank) that other
// users may read, the warning to print on standard error (the password itself never appears);
// empty otherwise.
std::string ReadableConfigurationWarning(const std::filesystem::path& path, std::string_view text);

// The hand-over of a till's configuration to the program started again after an update: the text
// goes into a new owner-only file in `folder` (never onto a command line), whose path the new
// process receives after kHandoverOption. Throws std::runtime_error when it cannot be written.
inline constexpr const char* kHandoverOption = "--handover";
std::filesystem::path WriteHandoverFile(const std::filesystem::path& folder, std::string_view text);
// The new process's side: reads the file and deletes it. Only a regular file of this user that no
// one else may read is taken (anything else is left alone and gives nothing).
std::optional<std::string> TakeHandoverFile(const std::filesystem::path& path);

// Reading the configuration object (members by path, text by the models' conversion rules).
std::string LoginEmail(const json::Value& config);     // login.email, else login.user
std::string LoginPassword(const json::Value& config);  // login.password, as sent
// charge.amountValue in exact cents: a JSON number read from its text (an exponent allowed), or a
// text with a point or a comma as decimal separator. At most two decimals, above zero and within
// the charge screen's cap; anything else is refused. The window shows and charges this one value.
TValorLido AmountValue(const json::Value& config);
// The till's message for an amount that was refused (empty for a valid one).
std::string AmountRefusal(const TValorLido& valor);
// false only for formVisible false, or the text "false" in any letter case.
bool FormVisible(const json::Value& config);

// The folder part of a path, with its trailing separator; empty when the path has none.
std::string FolderPart(std::string_view path);
// F: the folder part of callbackFilePath.
std::string ExchangeFolder(const json::Value& config);
// N: the white-label system name, reduced to a plain file name (SafeFileName: "../../x/Loja" is
// "Loja"), followed by "Return.json"; "QuenbalReturn.json" when nothing of the name is left.
std::string ReturnFileName(std::string_view sistemaNome);
// R + N: the exchange folder, or the program's folder when that is empty or blank.
std::filesystem::path ReturnFilePath(std::string_view exchangeFolder,
                                     const std::filesystem::path& programFolder,
                                     std::string_view sistemaNome);
// A file of the exchange folder (F + name; relative to the working folder when F is empty).
std::filesystem::path ExchangeFile(std::string_view exchangeFolder, std::string_view name);

// The outcomes.
json::Value ErrorReturn(std::string_view mensagem);
// {"status": "sucesso", "pix": payment object} from the first record of a charge query.
json::Value PaidReturn(const talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros& record);
// The message of a QR image that could not be downloaded.
std::string QrCodeDownloadError(std::string_view url);

// The bytes of the return file: compact JSON with the return-file escaping, in the tills' code
// page (UTF-8 here, the ANSI code page on Windows), followed by CR LF.
std::string EncodeReturnFile(const json::Value& outcome);
// Writes the return file: folder created (owner-only), the text into a new owner-only file of a
// unique name beside it (never through a symbolic link), flushed, then renamed over any earlier
// file, so a till polling for the file never reads half of it and no other user reads it at all. Answers
// whether the file is there; on failure `error` says why (no secrets in it).
bool WriteReturnFile(const std::filesystem::path& path, const json::Value& outcome,
                     std::string* error = nullptr);

// The folder exists (created when missing) and a file can be written into it.
bool FolderIsWritable(const std::filesystem::path& folder);

// The command file: reads at most kMaxCommandBytes, decodes and trims the text, and deletes the
// file. Nothing when there is no file, or when it could not be deleted (acting on a file that stays
// would repeat the command every half second).
std::optional<std::string> TakeCommand(const std::filesystem::path& path);

// Deletes a file when it exists; errors are ignored (the next write reports them).
void RemoveFileQuietly(const std::filesystem::path& path);

}  // namespace quenbal::pos
