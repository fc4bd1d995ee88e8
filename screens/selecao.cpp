#include "screens/selecao.h"

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <set>
#include <utility>

#include "app/data_module.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "common/formatting.h"
#include "common/security.h"
#include "common/text.h"
#include "screens/frontend_link.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/transaction.h"

namespace quenbal::screens {

namespace {

constexpr const char* kContasNaoCarregadas = "Não foi possível carregar as contas financeiras.";
constexpr const char* kUsuariosNaoCarregados = "Não foi possível carregar a lista de usuários.";
constexpr const char* kTodosUsuarios = "Todos os usuários";
constexpr const char* kPermissaoAdministrativa = "FINTECH_ADMINISTRATIVO";

// The selection lists come whole, page after page; a page shorter than this is the last one.
constexpr int kPaginaSelecao = 20;
// However the platform answers, a list stops after this many pages.
constexpr int kMaxPaginas = 50;

using TParametros = std::initializer_list<std::pair<const char*, store::TValue>>;

// Runs `sql` with `params` on an unopened query of the session's connection; answers the rows changed.
int Executar(TDm& dm, const char* sql, TParametros params) {
    const auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(sql);
    for (const auto& [name, value] : params) {
        query->setParam(name, value);
    }
    return query->execute();
}

// An identifier as the platform hands it over in text: a number is written as one, so it compares
// with the integer columns as the rows written at login do; anything else goes as it came.
store::TValue Identificador(const std::string& text) {
    const std::string_view digits = Trim(text);
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
        return number;
    }
    return text;
}

// The session user's usu_idpk; a null field when nobody is signed in.
store::TField UsuarioDaSessao(TDm& dm) {
    store::TQuery& usuario = dm.qrUsuario();
    if (!usuario.active() || usuario.eof()) {
        return {};
    }
    return usuario.field("usu_idpk");
}

// The platform's own words for a failure, or `padrao` when it gave none.
std::string MensagemOu(const std::string& mensagem, const char* padrao) {
    return IsBlank(mensagem) ? std::string(padrao) : mensagem;
}

// The records of every page of a list: `pedir` sends `params` for one page (kPaginaSelecao records
// from registro_inicial) and the pages follow until one comes back short. A page that brings no
// record not seen before ends the list as well, so a platform that ignores the offset cannot keep
// it going. A page that fails fails the whole list, with the platform's words or `falha`: a list
// cut short would hide the records the operator is looking for.
template <class Registro>
struct TPaginas {
    bool sucesso = false;
    std::string mensagem;
    std::vector<Registro> registros;
};

template <class Params, class Pedir, class Chave>
auto TodasAsPaginas(const Params& params, Pedir pedir, Chave chave, const char* falha) {
    using Registro = typename decltype(pedir(params)->Obj().Registros)::value_type;
    TPaginas<Registro> todas;
    std::set<std::int64_t> vistos;
    std::size_t inicio = 0;
    params->setQtdeRegistros(std::to_string(kPaginaSelecao));
    for (int pagina = 0; pagina < kMaxPaginas; ++pagina) {
        params->setRegistroInicial(std::to_string(inicio));
        const auto answer = pedir(params);
        if (!answer) {
            todas.mensagem = falha;
            todas.registros.clear();
            return todas;
        }
        const auto& obj = answer->Obj();
        if (obj.Status != "sucesso") {
            todas.mensagem = MensagemOu(obj.Mensagem, falha);
            todas.registros.clear();
            return todas;
        }
        bool novos = false;
        for (const auto& r : obj.Registros) {
            if (vistos.insert(chave(r)).second) {
                todas.registros.push_back(r);
                novos = true;
            }
        }
        inicio += obj.Registros.size();
        if (obj.Registros.size() < static_cast<std::size_t>(kPaginaSelecao) || !novos) {
            break;
        }
    }
    todas.sucesso = true;
    return todas;
}

DateTime DiaAnterior(const DateTime& dia) {
    using namespace std::chrono;
    const sys_days atual = year_month_day{year{dia.year}, month{static_cast<unsigned>(dia.month)},
                                          day{static_cast<unsigned>(dia.day)}};
    const year_month_day anterior{atual - days{1}};
    return DateTime{static_cast<int>(anterior.year()),
                    static_cast<int>(static_cast<unsigned>(anterior.month())),
                    static_cast<int>(static_cast<unsigned>(anterior.day()))};
}

// A link into the front end that logs the session's user in on the way. It carries exactly the
// members the front end reads for these pages: the credentials, the destination and, for the
// statement, its dates. Empty without a signed-in user.
std::string LinkDaSessao(TDm& dm, const std::string& redirect, const DateTime* de = nullptr,
                         const DateTime* ate = nullptr) {
    store::TQuery& usuario = dm.qrUsuario();
    if (!usuario.active() || usuario.eof()) {
        return {};
    }
    const IFrontendLinkPtr link = TFrontendLink::New()
                                      ->setEmail(usuario.field("usu_email").asString())
                                      ->setSenha(UnscrambleText(usuario.field("usu_senha").asString()))
                                      ->setRedirect(redirect);
    if (de && ate) {
        link->setDataFiltro(FormatDateBr(*de), FormatDateBr(*ate));
    }
    return LinkComLogin(dm.GetBaseUrl(), link);
}

}  // namespace

std::string TContaItem::TipoTexto() const {
    if (tipo == "B") {
        return "Conta Bancária";
    }
    if (tipo == "P") {
        return "Conta Quenbal";
    }
    return "Conta Caixa";
}

std::vector<TEmpresaItem> ListarEmpresas(TDm& dm) {
    std::vector<TEmpresaItem> itens;
    const store::TField usuario = UsuarioDaSessao(dm);
    if (usuario.isNull()) {
        return itens;
    }
    const auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(
        "select ue.use_idpk, e.emp_idpk, e.emp_nome_razaosocial, e.emp_cnpj_cpf "
        "from usuario_empresa ue left outer join empresa e on e.emp_idpk = ue.use_empresa_idpk "
        "where ue.use_usuario_idpk = :usu_idpk");
    query->setParam("usu_idpk", usuario.value());
    query->open();
    for (; !query->eof(); query->next()) {
        itens.push_back({query->field("use_idpk").asInteger(), query->field("emp_idpk").asInteger(),
                         query->field("emp_nome_razaosocial").asString(),
                         FormatCpfCnpj(query->field("emp_cnpj_cpf").asString())});
    }
    return itens;
}

void ConfirmarEmpresa(TDm& dm, std::int64_t useIdpk) {
    const store::TField usuario = UsuarioDaSessao(dm);
    if (usuario.isNull()) {
        throw store::DatabaseError("no signed-in user to choose a company for");
    }
    {
        store::TTransacao transacao(dm.conexao());
        Executar(dm, "update usuario_empresa set padrao = 'N' where use_usuario_idpk = :usu_idpk",
                 {{"usu_idpk", usuario.value()}});
        const int escolhidos =
            Executar(dm,
                     "update usuario_empresa set padrao = 'S' where use_idpk = :use_idpk and "
                     "use_usuario_idpk = :usu_idpk",
                     {{"use_idpk", useIdpk}, {"usu_idpk", usuario.value()}});
        // A link that is not this user's would leave the user without a company: nothing is kept.
        if (escolhidos != 1) {
            throw store::DatabaseError("the company link is not one of the signed-in user's");
        }
        transacao.Commit();
    }
    dm.SetUsuario(usuario.asString());
}

TListaPlataforma<TContaItem> ListarContas(TDm& dm, const std::string& empresaIdpk) {
    TListaPlataforma<TContaItem> lista;
    if (!dm.api) {
        lista.mensagem = kContasNaoCarregadas;
        return lista;
    }
    const auto params = talvenor::api::TFinanceiroContaGet::New();
    params->setEmpresaIdpk(empresaIdpk)->setOrderBy("fco_tipo");
    const auto paginas = TodasAsPaginas(
        params, [&dm](const auto& p) { return dm.api->FinanceiroConta().Get(p); },
        [](const auto& r) { return std::int64_t{r.Fco_idpk}; }, kContasNaoCarregadas);
    lista.sucesso = paginas.sucesso;
    lista.mensagem = paginas.mensagem;
    for (const auto& r : paginas.registros) {
        lista.itens.push_back({std::to_string(r.Fco_idpk), std::to_string(r.Fco_empresa_idpk),
                               r.Fco_filial_idpk, r.Fco_tipo, r.Fco_descricao});
    }
    return lista;
}

void ConfirmarConta(TDm& dm, const TContaItem& conta) {
    const store::TValue empresa = Identificador(conta.empresaIdpk);
    {
        store::TTransacao transacao(dm.conexao());
        Executar(dm, "delete from financeiro_conta where fco_empresa_idpk = :empresa",
                 {{"empresa", empresa}});
        Executar(dm,
                 "replace into financeiro_conta(fco_idpk, fco_empresa_idpk, fco_filial_idpk, fco_tipo, "
                 "fco_descricao, conta_selecionada) values (:fco_idpk, :fco_empresa_idpk, :fco_filial_idpk, "
                 ":fco_tipo, :fco_descricao, :conta_selecionada)",
                 {{"fco_idpk", Identificador(conta.fcoIdpk)},
                  {"fco_empresa_idpk", empresa},
                  {"fco_filial_idpk",
                   IsBlank(conta.filialIdpk) ? store::TValue() : Identificador(conta.filialIdpk)},
                  {"fco_tipo", conta.tipo},
                  {"fco_descricao", conta.descricao},
                  {"conta_selecionada", std::string("S")}});
        transacao.Commit();
    }
    store::TQuery& selecionada = dm.qrFinanceiroConta();
    selecionada.setSql(
        "select * from financeiro_conta where (fco_empresa_idpk = :empresa) and (conta_selecionada = 'S')");
    selecionada.setParam("empresa", empresa);
    selecionada.open();
}

TListaPlataforma<TUsuarioItem> ListarUsuarios(TDm& dm, const std::string& empresaIdpk) {
    TListaPlataforma<TUsuarioItem> lista;
    if (!dm.api) {
        lista.mensagem = kUsuariosNaoCarregados;
        return lista;
    }
    const auto params = talvenor::api::TUsuarioGet::New();
    params->setEmpresaIdpk(empresaIdpk)->setFields("usuario.usu_idpk, usuario.usu_nome, usuario.usu_email");
    const auto paginas = TodasAsPaginas(
        params, [&dm](const auto& p) { return dm.api->Usuario().Get(p); },
        [](const auto& r) { return std::int64_t{r.Usuario.Usu_idpk}; }, kUsuariosNaoCarregados);
    lista.sucesso = paginas.sucesso;
    lista.mensagem = paginas.mensagem;
    if (!lista.sucesso) {
        return lista;
    }
    lista.itens.push_back({std::string(), kTodosUsuarios, std::string()});
    for (const auto& r : paginas.registros) {
        lista.itens.push_back({std::to_string(r.Usuario.Usu_idpk), r.Usuario.Usu_nome, r.Usuario.Usu_email});
    }
    return lista;
}

bool TemPermissaoAdministrativa(TDm& dm) {
    // A query of its own on the selected link's company and role, the rows the session's permission
    // query holds: walking that shared query would move the cursor the screens read.
    store::TQuery& link = dm.qrUsuarioEmpresa();
    if (!link.active() || link.eof()) {
        return false;
    }
    const auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(
        "select count(*) as concedidas from usuario_tipo_permissao "
        "where (upp_empresa_idpk = :empresa) and (upp_usuario_tipo_idpk = :usuario_tipo) "
        "and (upp_funcionalidade_chave = :chave) and (upp_permissao = 1)");
    query->setParam("empresa", link.field("use_empresa_idpk").value());
    query->setParam("usuario_tipo", link.field("use_usuario_tipo_idpk").value());
    query->setParam("chave", std::string(kPermissaoAdministrativa));
    query->open();
    return query->field("concedidas").asInteger() > 0;
}

std::string LinkPerfil(TDm& dm) {
    return LinkDaSessao(dm, "/setting/profile");
}

std::string LinkExtrato(TDm& dm) {
    // By the calendar: yesterday is the day before today's date, whatever the hour.
    const DateTime agora = Clock::localNow();
    const DateTime hoje{agora.year, agora.month, agora.day};
    const DateTime ontem = DiaAnterior(hoje);
    return LinkDaSessao(dm, "extrato-pix", &ontem, &hoje);
}

}  // namespace quenbal::screens
