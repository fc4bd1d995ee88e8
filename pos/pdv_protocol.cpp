/*
 * Carries out the till's file protocol. It reads the configuration from a file, Base64 text or a
 * stream, each capped in size, and passes it to a restarted run through a private hand-over file.
 * It reads the login, the amount and the visibility out of the configuration object and derives
 * the exchange folder and the return-file path from it. It builds the outcome objects and writes
 * them with WritePrivateFile, and it takes the one-line command file. All reads go through
 * ReadPrefix, which never reads past its limit.
 */
#include "pos/pdv_protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "common/base64.h"
#include "common/folders.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/open.h"
#include "common/private_file.h"
#include "common/text.h"
#include "common/utf8.h"

namespace quenbal::pos {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives empty text; a file shorter than `limit` gives only the bytes
// that were read, as counted by gcount.
std::string ReadPrefix(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool IsSeparator(char c) {
#ifdef _WIN32
    // On Windows a drive colon also ends the folder part, so "C:pix.png" has the folder "C:".
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

std::string ConfigurationTextFromArgument(std::string_view argument) {
    // An existing regular file wins; any other text, including a path that does not exist, is
    // tried as Base64.
    const std::string trimmed(Trim(argument));
    if (trimmed.empty()) {
        return {};
    }
    std::error_code ec;
    const fs::path path(trimmed);
    if (fs::is_regular_file(path, ec)) {
        const std::uintmax_t size = fs::file_size(path, ec);
        // A size that cannot be read, or one above 1 MiB, gives empty text rather than part of a
        // configuration.
        if (ec || size > kMaxConfigurationBytes) {
            return {};
        }
        // Exactly the reported size is read; a file that grew since then is cut at that size.
        return DecodeText(ReadPrefix(path, static_cast<std::size_t>(size)));
    }
    const std::optional<std::string> bytes = DecodeBase64Bytes(trimmed);
    if (!bytes) {
        return {};
    }
    // Invalid sequences become U+FFFD, as a UTF-8 decoder does.
    return utf8::Encode(utf8::Decode(*bytes));
}

std::string ConfigurationTextFromStream(std::istream& in) {
    // Reading one byte past the cap tells an input of exactly 1 MiB, which is accepted, from a
    // longer one, which is refused.
    std::string bytes(kMaxConfigurationBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxConfigurationBytes) {
        return {};
    }
    return DecodeText(bytes);
}

std::string ReadableConfigurationWarning(const fs::path& path, std::string_view text) {
    struct stat info {};
    // No warning when stat fails, or when neither the group nor others have the read bit.
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0) {
        return {};
    }
    const std::optional<json::Value> config = json::Parse(text);
    if (!config || IsBlank(LoginPassword(*config))) {
        return {};
    }
    char mode[8];
    // The permission bits are printed as four octal digits, for example 0644.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "the till's configuration file " + path.string() +
           " holds a password and other users may read it (mode " + mode +
           "): make it the owner's alone (chmod 600) or hand the configuration over on standard input "
           "(quenbal -)";
}

fs::path WriteHandoverFile(const fs::path& folder, std::string_view text) {
    // CreatePrivateTemporary chooses the final name from this base, so the caller must pass on the
    // returned path rather than the base.
    const fs::path reserved = CreatePrivateTemporary(folder / "till-handover.json");
    WritePrivateFile(reserved, text);
    return reserved;
}

std::optional<std::string> TakeHandoverFile(const fs::path& path) {
    struct stat info {};
    // lstat is used so that a symbolic link fails S_ISREG and is refused instead of followed.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || static_cast<std::uintmax_t>(info.st_size) > kMaxConfigurationBytes) {
        return std::nullopt;
    }
    const std::string bytes = ReadPrefix(path, kMaxConfigurationBytes);
    std::error_code ec;
    // The file is deleted whatever the read gave; a failed deletion is ignored.
    fs::remove(path, ec);
    return DecodeText(bytes);
}

std::string LoginEmail(const json::Value& config) {
    std::string email = JsonGetString(&config, "login.email");
    if (email.empty()) {
        email = JsonGetString(&config, "login.user");
    }
    return email;
}

std::string LoginPassword(const json::Value& config) {
    return JsonGetString(&config, "login.password");
}

TValorLido AmountValue(const json::Value& config) {
    // A configuration that is not an object, or has no such member, gives a default-constructed
    // reading.
    const json::Value* amount = config.isObject() ? config.at("charge.amountValue") : nullptr;
    if (amount != nullptr && amount->isNumber()) {
        return LerValorCobranca(amount->text(), TFormatoNumero::Json);
    }
    if (amount != nullptr && amount->isString()) {
        // A comma anywhere makes the comma the decimal separator ("12,50"); otherwise the point is
        // ("12.50").
        const bool virgula = amount->text().find(',') != std::string::npos;
        return LerValorCobranca(amount->text(),
                                virgula ? TFormatoNumero::TextoVirgula : TFormatoNumero::TextoPonto);
    }
    return {};
}

std::string AmountRefusal(const TValorLido& valor) {
    // A negative and a zero amount share one message; NaoNumero, and any value not listed, fall
    // through to the not-a-number message.
    switch (valor.leitura) {
        case TLeituraValor::Valido:
            return {};
        case TLeituraValor::MaisDeDuasCasas:
            return msg::kValorMaisDeDuasCasas;
        case TLeituraValor::Negativo:
        case TLeituraValor::Zero:
            return msg::kValorNaoPositivo;
        case TLeituraValor::AcimaDoLimite:
            return msg::kValorAcimaDoLimite;
        case TLeituraValor::NaoNumero:
            break;
    }
    return msg::kValorNaoNumero;
}

bool FormVisible(const json::Value& config) {
    // A missing member reads as empty text, so the window stays visible.
    return ToLowerAscii(JsonGetString(&config, "formVisible")) != "false";
}

std::string FolderPart(std::string_view path) {
    // Scans from the end and keeps the last separator: "/tmp/pdv/cb.json" gives "/tmp/pdv/".
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            return std::string(path.substr(0, i));
        }
    }
    return {};
}

std::string ExchangeFolder(const json::Value& config) {
    return FolderPart(JsonGetString(&config, "callbackFilePath"));
}

std::string ReturnFileName(std::string_view sistemaNome) {
    // The name comes from the platform: it names a file, never a folder.
    const std::string nome = SafeFileName(sistemaNome);
    // For example, "Loja" gives "LojaReturn.json".
    if (IsBlank(nome)) {
        return kDefaultReturnFileName;
    }
    return nome + kReturnFileSuffix;
}

fs::path ExchangeFile(std::string_view exchangeFolder, std::string_view name) {
    // The parts are joined as plain text with no separator added, which relies on FolderPart
    // keeping its trailing one: "/tmp/pdv/" + "pix.png".
    return fs::path(std::string(exchangeFolder) + std::string(name));
}

fs::path ReturnFilePath(std::string_view exchangeFolder, const fs::path& programFolder,
                        std::string_view sistemaNome) {
    const std::string name = ReturnFileName(sistemaNome);
    // Only the program-folder fallback joins with a path separator.
    if (IsBlank(exchangeFolder)) {
        return programFolder / name;
    }
    return ExchangeFile(exchangeFolder, name);
}

json::Value ErrorReturn(std::string_view mensagem) {
    json::Value out = json::Value::Object();
    out.add("status", "erro");
    out.add("mensagem", mensagem);
    return out;
}

json::Value PaidReturn(const talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros& record) {
    const auto& p = record.Pagamento;
    json::Value pix = json::Value::Object();
    pix.add("fmp_idpk", record.Fmp_idpk);
    // The status is always written as "Liquidado"; the payer fields are copied from
    // record.Pagamento.
    pix.add("fmp_status", "Liquidado");
    pix.add("fmp_pagador_nome", p.Fmp_pagador_nome);
    pix.add("fmp_pagador_banco", p.Fmp_pagador_banco);
    pix.add("fmp_pagador_conta", p.Fmp_pagador_conta);
    pix.add("fmp_pagamento_data", p.Fmp_pagamento_data);
    pix.add("fmp_pagador_agencia", p.Fmp_pagador_agencia);
    pix.add("fmp_pagador_documento", p.Fmp_pagador_documento);
    pix.add("fmp_pagador_conta_tipo", p.Fmp_pagador_conta_tipo);
    pix.add("fmp_cobranca_valor_recebido", p.Fmp_cobranca_valor_recebido);
    pix.add("fmp_pagamento_transacao_id", p.Fmp_pagamento_transacao_id);
    json::Value out = json::Value::Object();
    out.add("status", "sucesso");
    out.add("pix", std::move(pix));
    return out;
}

std::string QrCodeDownloadError(std::string_view url) {
    return std::string(msg::kQrCodeNaoBaixado) + "\r\n\r\nURL: " + std::string(url);
}

std::string EncodeReturnFile(const json::Value& outcome) {
    std::string text = json::WriteCompact(outcome, json::Escaping::ReturnFile);
#ifdef _WIN32
    text = utf8::ToWindows1252(text);
#endif
    // CR LF is added on every platform, after the code-page conversion.
    text += "\r\n";
    return text;
}

bool WriteReturnFile(const fs::path& path, const json::Value& outcome, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // A bare file name skips folder creation and is written relative to the working folder.
    if (path.has_parent_path() && !CreateOwnerOnlyFolders(path.parent_path())) {
        return fail("não foi possível criar a pasta " + path.parent_path().string());
    }
    // It holds the payer's name, document and account: owner-only, and whole or not at all.
    try {
        // Only an exception from WritePrivateFile is turned into a false result with its reason.
        WritePrivateFile(path, EncodeReturnFile(outcome));
    } catch (const std::exception& e) {
        return fail(std::string("não foi possível gravar o arquivo de retorno: ") + e.what());
    }
    return true;
}

bool FolderIsWritable(const fs::path& folder) {
    if (!CreateOwnerOnlyFolders(folder)) {
        return false;
    }
    try {
        // A private file is created and removed as a probe, which shows that this process can
        // create files here.
        const fs::path probe = CreatePrivateTemporary(folder / ".quenbal-probe");
        RemoveFileQuietly(probe);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> TakeCommand(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return std::nullopt;
    }
    // A folder or a device of that name is not a command; only a regular file's bytes are read.
    std::string bytes;
    // Any other entry of that name is still removed below and gives empty text.
    if (fs::is_regular_file(path, ec)) {
        bytes = ReadPrefix(path, kMaxCommandBytes);
    }
    fs::remove(path, ec);
    // The same error code is reused, so a failed removal returns nothing before the existence
    // check runs.
    if (ec || fs::exists(path, ec)) {
        return std::nullopt;
    }
    // An empty or non-regular file yields an empty string, which is not the same as no command.
    return std::string(Trim(DecodeText(bytes)));
}

void RemoveFileQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace quenbal::pos
