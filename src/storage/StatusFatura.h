#pragma once

#include <optional>

namespace storage {

// An invoice's status as the invoices table stores it (column status, 0 when none was given).
// The numbers are what the database holds: they never change.
enum class StatusFatura : int {
    Pendente = 0,
    Pago = 1,
    Vencido = 2, // set only by the user; a pending invoice past its due date stays Pendente
    Cancelado = 3,
};

// The number stored for `status`.
constexpr int codigo(StatusFatura status) {
    return static_cast<int>(status);
}

// The status stored as `codigo`, or nothing for a number that is none.
constexpr std::optional<StatusFatura> statusDoCodigo(long long codigo) {
    if (codigo < 0 || codigo > 3)
        return std::nullopt;
    return static_cast<StatusFatura>(codigo);
}

} // namespace storage
