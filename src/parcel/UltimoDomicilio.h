#pragma once

#include <optional>

#include <QString>

#include "parcel/Domicilio.h"

class Sesion;

namespace captura {

// El último domicilio que el operador de la sesión guardó en el lote actual: lo anota el
// guardado de la parcela, en su transacción, y Ctrl+D de la carga lo repite aunque la ventana
// se haya cerrado. Sólo calle, código postal y localidad.
void AnotarUltimoDomicilio(Sesion& sesion, const QString& calle, qint32 codigoPostal,
                           qint32 codigoLocalidad);
// Vacío si el operador todavía no guardó ninguno en el lote.
std::optional<Domicilio> UltimoDomicilio(Sesion& sesion);

}  // namespace captura
