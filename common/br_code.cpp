/*
 * Parses and checks a PIX BR Code payload. The constructor first requires the text to end with
 * field 63 of length 04, whose four hex digits must match the CRC-16 of everything before them.
 * Only then does LerCampos walk the top-level ID/length/value fields, with LerContaPix walking the
 * nested fields of an account template; the first rule that fails sets problema_. Verificar
 * finally compares the amount read, if any, with the charge.
 */
#include "common/br_code.h"

#include <cstdio>

#include "common/text.h"

namespace quenbal {

std::uint16_t Crc16Ccitt(std::string_view bytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes) {
        // Each byte enters the high half of the register and is shifted out most significant bit
        // first.
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

namespace {

constexpr std::string_view kGuiPix = "br.gov.bcb.pix";

// One ID/length/value field.
struct Campo {
    std::string_view id;
    std::string_view valor;
};

bool Digitos(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the fields of `text` one after the other, calling `visit` with each; false (with the byte
// position where reading stopped) when a field is cut short or its ID or length is not two digits.
// Lengths count characters, so a UTF-8 value is walked character by character.
template <class Visit>
bool PercorrerCampos(std::string_view text, std::size_t* parada, Visit visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        *parada = pos;
        // A field needs at least four bytes for its two-digit ID and two-digit length.
        if (text.size() - pos < 4 || !Digitos(text.substr(pos, 2)) || !Digitos(text.substr(pos + 2, 2))) {
            return false;
        }
        const std::string_view id = text.substr(pos, 2);
        int caracteres = (text[pos + 2] - '0') * 10 + (text[pos + 3] - '0');
        std::size_t fim = pos + 4;
        // Each step passes one lead byte plus any following 10xxxxxx continuation bytes. For
        // example, length 02 over "éa" consumes three bytes.
        while (caracteres > 0 && fim < text.size()) {
            ++fim;
            while (fim < text.size() && (static_cast<unsigned char>(text[fim]) & 0xC0) == 0x80) {
                ++fim;
            }
            --caracteres;
        }
        if (caracteres > 0) {
            return false;
        }
        visit(Campo{id, text.substr(pos + 4, fim - pos - 4)});
        pos = fim;
    }
    return true;
}

std::string TextoReais(Centavos valor) {
    return "R$ " + FormatCentavos(valor);
}

}  // namespace

TBrCode::TBrCode(std::string_view texto) {
    if (texto.empty()) {
        problema_ = "texto vazio";
        return;
    }
    // The CRC first: it covers every character, so a text cut or changed anywhere is named as such.
    const std::size_t crc = texto.size() >= 8 ? texto.size() - 8 : std::string_view::npos;
    if (crc == std::string_view::npos || texto.substr(crc, 4) != "6304") {
        problema_ = "não termina pelo CRC (campo 63)";
        return;
    }
    unsigned lido = 0;
    const std::string hex(texto.substr(crc + 4));
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        std::sscanf(hex.c_str(), "%4x", &lido) != 1) {
        problema_ = "CRC ilegível";
        return;
    }
    // The CRC covers the text up to and including "6304", but not the four digits themselves.
    if (lido != Crc16Ccitt(texto.substr(0, crc + 4))) {
        problema_ = "o CRC não confere";
        return;
    }
    LerCampos(texto);
}

bool TBrCode::LerCampos(std::string_view texto) {
    bool primeiro = true;
    bool formato = false;
    bool contaPix = false;
    std::string moeda;
    std::string pais;
    std::optional<std::string> valor;
    std::size_t parada = 0;
    const bool inteiro = PercorrerCampos(texto, &parada, [&](const Campo& campo) {
        // Only the very first field must be ID 00 with value "01"; later fields are never tested
        // for it.
        if (primeiro) {
            formato = campo.id == "00" && campo.valor == "01";
            primeiro = false;
        }
        const int id = (campo.id[0] - '0') * 10 + (campo.id[1] - '0');
        // IDs 26 to 51 are account templates. Once one names the PIX GUI, later templates are no
        // longer read.
        if (id >= 26 && id <= 51 && !contaPix) {
            contaPix = LerContaPix(campo.valor);
        } else if (id == 53) {
            moeda = campo.valor;
        } else if (id == 54) {
            valor = std::string(campo.valor);
        } else if (id == 58) {
            pais = campo.valor;
        }
    });
    // The checks run in a fixed order, so the message names only the first failure.
    if (!inteiro) {
        problema_ = "campo incompleto ou malformado na posição " + std::to_string(parada + 1);
    } else if (!formato) {
        problema_ = "não começa pelo indicador de formato \"01\"";
    } else if (!contaPix) {
        problema_ = "sem conta PIX (br.gov.bcb.pix)";
    } else if (moeda != "986") {
        problema_ = "moeda diferente do real (986)";
    } else if (pais != "BR") {
        problema_ = "país diferente de BR";
    } else if (valor) {
        // Digits with an optional point and at most two decimals, nothing else.
        const TValorLido lido = valor->find_first_not_of("0123456789.") == std::string::npos
                                    ? LerValorCobranca(*valor, TFormatoNumero::TextoPonto)
                                    : TValorLido{};
        if (!lido.valido()) {
            problema_ = "valor ilegível: \"" + *valor + "\"";
        } else {
            valor_ = lido.centavos;
        }
    }
    return problema_.empty();
}

bool TBrCode::LerContaPix(std::string_view conta) {
    bool gui = false;
    std::size_t parada = 0;
    const bool inteiro = PercorrerCampos(conta, &parada, [&gui](const Campo& campo) {
        // The GUI is compared case-insensitively, and any 00 subfield may carry it.
        gui = gui || (campo.id == "00" && ToLowerAscii(std::string(campo.valor)) == kGuiPix);
    });
    return inteiro && gui;
}

std::string TBrCode::Verificar(Centavos cobrado) const {
    if (!valido()) {
        return problema_;
    }
    if (valor_ && *valor_ != cobrado) {
        return "valor " + TextoReais(*valor_) + " diferente do cobrado, " + TextoReais(cobrado);
    }
    return {};
}

}  // namespace quenbal
