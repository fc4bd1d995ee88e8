// White-label settings: names, colours, logo and web address of the brand this program serves,
// from the layout record the platform publishes for the program's package. The record is fetched
// once and cached beside the executable; the cached file pins the settings from then on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/json.h"

namespace talvenor::api {
class TTalvenorApi;
}

namespace quenbal {

class TSistema {
  public:
    std::int32_t aplicativoIdpk() const { return FaplicativoIdpk; }
    void setAplicativoIdpk(std::int32_t value) { FaplicativoIdpk = value; }
    // The colour as the toolkit reads it ("$FF1A2B3C" for "#1A2B3C"; names unchanged).
    const std::string& corPrimaria() const { return FcorPrimaria; }
    // Also sets corPrimariaOriginal to the value as given.
    void setCorPrimaria(const std::string& value);
    const std::string& corPrimariaOriginal() const { return FcorPrimariaOriginal; }
    void setCorPrimariaOriginal(const std::string& value) { FcorPrimariaOriginal = value; }
    std::int32_t sistemaIdpk() const { return FsistemaIdpk; }
    void setSistemaIdpk(std::int32_t value) { FsistemaIdpk = value; }
    const std::string& corTextoBotao() const { return FcorTextoBotao; }
    void setCorTextoBotao(const std::string& value);
    const std::string& corTextoBotaoOriginal() const { return FCorTextoBotaoOriginal; }
    void setCorTextoBotaoOriginal(const std::string& value) { FCorTextoBotaoOriginal = value; }
    const std::string& logoSVG() const { return FlogoSVG; }
    void setLogoSVG(const std::string& value) { FlogoSVG = value; }
    const std::string& sistemaNome() const { return FsistemaNome; }
    void setSistemaNome(const std::string& value) { FsistemaNome = value; }
    const std::string& baseUrl() const { return FbaseUrl; }
    void setBaseUrl(const std::string& value) { FbaseUrl = value; }
    const std::string& contaDigital() const { return FcontaDigital; }
    void setContaDigital(const std::string& value) { FcontaDigital = value; }
    const std::string& AppUrl() const { return FAppUrl; }
    void setAppUrl(const std::string& value) { FAppUrl = value; }

    // Filled key by key from a layout record (missing keys: 0 and empty text).
    static std::unique_ptr<TSistema> FromRecord(const json::Value& record);

  private:
    std::int32_t FaplicativoIdpk = 0;
    std::string FcorPrimaria;
    std::string FcorPrimariaOriginal;
    std::int32_t FsistemaIdpk = 0;
    std::string FcorTextoBotao;
    std::string FCorTextoBotaoOriginal;
    std::string FlogoSVG;
    std::string FsistemaNome;
    std::string FbaseUrl;
    std::string FcontaDigital;
    std::string FAppUrl;
};

// "#1A2B3C" -> "$FF1A2B3C"; anything without "#" unchanged.
std::string ConvertColor(const std::string& value);

// "ApplicationLayoutSandbox.json" when the environment text starts with "S" (any case), else
// "ApplicationLayout.json".
std::string LayoutFileName(const std::string& ambiente);

// A base address in lower case with a secure scheme in front unless it names one already.
std::string NormalizeBaseUrl(const std::string& address);

// Asks the platform for this program's layout record; nothing when any step fails.
std::optional<json::Value> FetchLayoutRecord(talvenor::api::TTalvenorApi& api, const std::string& programId);

// The settings for this run: the cached record when the file exists and reads, otherwise the
// record fetched from the platform and written to the file. Nothing when neither works.
std::unique_ptr<TSistema> LoadSistema(talvenor::api::TTalvenorApi& api,
                                      const std::filesystem::path& programFolder, const std::string& ambiente,
                                      const std::string& programId);

}  // namespace quenbal
