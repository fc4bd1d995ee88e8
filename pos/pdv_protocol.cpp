#include "pos/pdv_protocol.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "common/base64.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "common/utf8.h"

namespace quenbal::pos {

namespace fs = std::filesystem;

namespace {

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
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

std::string ConfigurationTextFromArgument(std::string_view argument) {
    const std::string trimmed(Trim(argument));
    if (trimmed.empty()) {
        return {};
    }
    std::error_code ec;
    const fs::path path(trimmed);
    if (fs::is_regular_file(path, ec)) {
        const std::uintmax_t size = fs::file_size(path, ec);
        if (ec || size > kMaxConfigurationBytes) {
            return {};
        }
        return DecodeText(ReadPrefix(path, static_cast<std::size_t>(size)));
    }
    const std::optional<std::string> bytes = DecodeBase64Bytes(trimmed);
    if (!bytes) {
        return {};
    }
    // Invalid sequences become U+FFFD, as a UTF-8 decoder does.
    return utf8::Encode(utf8::Decode(*bytes));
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

double AmountValue(const json::Value& config) {
    const json::Value* amount = config.isObject() ? config.at("charge.amountValue") : nullptr;
    if (amount == nullptr) {
        return 0.0;
    }
    if (amount->isNumber()) {
        return ParseJsonNumber(amount->text()).value_or(0.0);
    }
    if (amount->isString()) {
        const std::string_view text = Trim(amount->text());
        if (auto point = ParseDecimalPoint(text)) {
            return *point;
        }
        return ParseDecimalBr(text).value_or(0.0);
    }
    return 0.0;
}

bool FormVisible(const json::Value& config) {
    return ToLowerAscii(JsonGetString(&config, "formVisible")) != "false";
}

std::string FolderPart(std::string_view path) {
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
    if (sistemaNome.empty()) {
        return kDefaultReturnFileName;
    }
    return std::string(sistemaNome) + kReturnFileSuffix;
}

fs::path ExchangeFile(std::string_view exchangeFolder, std::string_view name) {
    return fs::path(std::string(exchangeFolder) + std::string(name));
}

fs::path ReturnFilePath(std::string_view exchangeFolder, const fs::path& programFolder,
                        std::string_view sistemaNome) {
    const std::string name = ReturnFileName(sistemaNome);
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
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            return fail("não foi possível criar a pasta " + path.parent_path().string() + ": " +
                        ec.message());
        }
    }
    fs::remove(path, ec);
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string bytes = EncodeReturnFile(outcome);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return fail("não foi possível gravar " + path.string());
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temporary, ec);
        return fail("não foi possível gravar " + path.string() + ": " + why);
    }
    return true;
}

bool FolderIsWritable(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        return false;
    }
    const fs::path probe = folder / (".quenbal-" + std::to_string(std::random_device{}()) + ".tmp");
    bool written = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "ok";
        out.close();
        written = static_cast<bool>(out);
    }
    fs::remove(probe, ec);
    return written;
}

std::optional<std::string> TakeCommand(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return std::nullopt;
    }
    // A folder or a device of that name is not a command; only a regular file's bytes are read.
    std::string bytes;
    if (fs::is_regular_file(path, ec)) {
        bytes = ReadPrefix(path, kMaxCommandBytes);
    }
    fs::remove(path, ec);
    if (ec || fs::exists(path, ec)) {
        return std::nullopt;
    }
    return std::string(Trim(DecodeText(bytes)));
}

void RemoveFileQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace quenbal::pos
