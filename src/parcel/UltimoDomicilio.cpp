#include "parcel/UltimoDomicilio.h"

#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/CRegistros.h"

namespace captura {

namespace {

// El nombre del operador, hasta el largo de su columna (como en el trabajo de los operadores).
constexpr int kLargoOperador = 64;

QVariantList clave(const Sesion& sesion) {
    return {sesion.cuitActual.toLongLong(), sesion.numeroActual,
            sesion.operador.trimmed().left(kLargoOperador)};
}

}  // namespace

void AnotarUltimoDomicilio(Sesion& sesion, const QString& calle, qint32 codigoPostal,
                           qint32 codigoLocalidad) {
    // Lo llama quien ya tiene la transacción del guardado: uno de los dos escribe la fila.
    CBaseDatos& base = sesion.conexionLocal;
    QVariantList parametros{calle, codigoPostal, codigoLocalidad};
    parametros << clave(sesion);
    if (base.EjecutarContando(
            QStringLiteral("UPDATE UltimoDomicilio SET calle=?, codigoPostal=?, "
                           "codigoLocalidad=? WHERE cuit=? AND numero=? AND operador=?"),
            parametros) == 0) {
        base.Ejecutar(QStringLiteral("INSERT INTO UltimoDomicilio (calle, codigoPostal, "
                                     "codigoLocalidad, cuit, numero, operador) VALUES "
                                     "(?, ?, ?, ?, ?, ?)"),
                      parametros);
    }
}

std::optional<Domicilio> UltimoDomicilio(Sesion& sesion) {
    auto filas = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT calle, codigoPostal, codigoLocalidad FROM UltimoDomicilio WHERE "
                       "cuit=? AND numero=? AND operador=?"),
        CBaseDatos::Instantanea, clave(sesion));
    filas->MoverPrimero();
    if (filas->Fin()) {
        return std::nullopt;
    }
    Domicilio d;
    d.calle = filas->Valor(0).toString();
    d.codigoPostal = filas->Valor(1).toInt();
    d.codigoLocalidad = filas->Valor(2).toInt();
    return d;
}

}  // namespace captura
