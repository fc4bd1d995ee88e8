// Arbitrary bytes as the body of a platform answer, read into the largest response models. Nothing
// may crash, leak or hit undefined behaviour, and reading the text must give the same model as
// reading its parsed value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "client/response/empresa_get.h"
#include "client/response/login_logar.h"
#include "client/response/usuario_get.h"
#include "common/json.h"

namespace {

namespace logar = talvenor::response::login::logar;
namespace usuario = talvenor::response::usuario::get;
namespace empresa = talvenor::response::empresa::get;

// Traps rather than asserts, so the fuzzer sees a crash whatever the build's assertion setting.
void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Compares a selection of scalar fields and the sizes of the nested lists; both readings of the
// same body must agree on each of them.
void Same(const logar::TResponseClassLogin& a, const logar::TResponseClassLogin& b) {
    Require(a.Status == b.Status && a.Token == b.Token && a.Usu_idpk == b.Usu_idpk);
    Require(a.Usuario_empresa.size() == b.Usuario_empresa.size());
    for (std::size_t i = 0; i < a.Usuario_empresa.size(); ++i) {
        const auto& x = a.Usuario_empresa[i];
        const auto& y = b.Usuario_empresa[i];
        Require(x.Use_idpk == y.Use_idpk && x.Empresa.size() == y.Empresa.size() &&
                x.Usuario_tipo_permissao.size() == y.Usuario_tipo_permissao.size());
    }
}

void Same(const usuario::TResponseClassUsuarioGet& a, const usuario::TResponseClassUsuarioGet& b) {
    Require(a.Status == b.Status && a.Mensagem == b.Mensagem && a.Registros.size() == b.Registros.size());
    for (std::size_t i = 0; i < a.Registros.size(); ++i) {
        Require(a.Registros[i].Use_idpk == b.Registros[i].Use_idpk &&
                a.Registros[i].Empresa.size() == b.Registros[i].Empresa.size());
    }
}

void Same(const empresa::TResponseClassEmpresaGet& a, const empresa::TResponseClassEmpresaGet& b) {
    Require(a.Status == b.Status && a.Registros.size() == b.Registros.size());
    for (std::size_t i = 0; i < a.Registros.size(); ++i) {
        Require(a.Registros[i].Emp_idpk == b.Registros[i].Emp_idpk &&
                a.Registros[i].Cidade.Pais.Pai_descricao == b.Registros[i].Cidade.Pais.Pai_descricao &&
                a.Registros[i].Emp_financeiro_multa == b.Registros[i].Emp_financeiro_multa);
    }
}

template <class Model>
void Check(std::string_view text, const std::optional<quenbal::json::Value>& parsed) {
    const Model fromText = Model::CreateWithJsonString(text);
    // A body that does not parse is passed as a null value, so reading the text must end as
    // reading a null does.
    const Model fromValue = Model::CreateWithJson(parsed ? &*parsed : nullptr);
    Same(fromText, fromValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is not terminated; the view carries its length, and every reader gets the same
    // bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Parsed once and shared by the three checks.
    const std::optional<quenbal::json::Value> parsed = quenbal::json::Parse(text);
    Check<logar::TResponseClassLogin>(text, parsed);
    Check<usuario::TResponseClassUsuarioGet>(text, parsed);
    Check<empresa::TResponseClassEmpresaGet>(text, parsed);
    // Returning 0 lets the input enter the corpus.
    return 0;
}
