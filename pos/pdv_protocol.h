// The file protocol between a till and the point-of-sale window: the configuration the till hands
// over on the command line, the exchange folder with the QR image and the one-line command file,
// and the JSON return file with the outcome. No Qt here: the rules are plain text and file work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/mensagens.h"
#include "common/json.h"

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

// Reading the configuration object (members by path, text by the models' conversion rules).
std::string LoginEmail(const json::Value& config);     // login.email, else login.user
std::string LoginPassword(const json::Value& config);  // login.password, as sent
// charge.amountValue: a number as such; a text with a point or a comma as decimal separator; 0
// for anything else. The window shows and charges this one value.
double AmountValue(const json::Value& config);
// false only for formVisible false, or the text "false" in any letter case.
bool FormVisible(const json::Value& config);

// The folder part of a path, with its trailing separator; empty when the path has none.
std::string FolderPart(std::string_view path);
// F: the folder part of callbackFilePath.
std::string ExchangeFolder(const json::Value& config);
// N: the white-label system name followed by "Return.json", or "QuenbalReturn.json".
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
// Writes the return file: folder created, an existing file deleted first. The text goes to a
// temporary name beside it and is renamed into place, so a till polling for the file never reads
// half of it. Answers whether the file is there; on failure `error` says why (no secrets in it).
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
