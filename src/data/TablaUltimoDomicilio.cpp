/*
 * Builds the definition of a table whose rows are told apart by lot and operator.
 */
#include "data/TablaUltimoDomicilio.h"

TablaDef TablaUltimoDomicilio() {
    // With operador in the key, two operators on one lot keep separate addresses.
    return {QStringLiteral("UltimoDomicilio"),
            {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
             {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
             {QStringLiteral("operador"), TipoCampo::Texto, 64, true},
             {QStringLiteral("calle"), TipoCampo::Texto, 30},
             {QStringLiteral("codigoPostal"), TipoCampo::EnteroLargo},
             {QStringLiteral("codigoLocalidad"), TipoCampo::EnteroLargo}},
            {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("operador")}};
}
