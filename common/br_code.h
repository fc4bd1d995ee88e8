// The PIX "copy and paste" text (BR Code): the EMV merchant-presented payload the platform returns
// with a charge, read and checked before any customer is shown it. A payload a bank app would
// refuse, or one that asks for another amount than the one charged, must never reach the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/money.h"

namespace quenbal {

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, no reflection, no final xor).
std::uint16_t Crc16Ccitt(std::string_view bytes);

class TBrCode {
  public:
    // Reads `texto`; problema() says what is wrong with it, empty when nothing is.
    explicit TBrCode(std::string_view texto);

    bool valido() const { return problema_.empty(); }
    const std::string& problema() const { return problema_; }
    // Field 54, when the payload carries an amount.
    const std::optional<Centavos>& valor() const { return valor_; }

    // Why the payload cannot be shown for a charge of `cobrado`; empty when it can.
    std::string Verificar(Centavos cobrado) const;

  private:
    bool LerCampos(std::string_view texto);
    bool LerContaPix(std::string_view conta);

    std::string problema_;
    std::optional<Centavos> valor_;
};

}  // namespace quenbal
