#include "data/CandadoLote.h"

#include "services/CBaseDatos.h"

void TomarLote(CBaseDatos& base, qint64 cuit, qint32 numero, UsoLote uso) {
    // Dos claves de 32 bits: la entidad (su C.U.I.T. reducido) y el lote. Dos entidades que
    // coinciden en la primera sólo se esperan de más.
    const qint32 entidad = static_cast<qint32>(cuit % 2147483647);
    try {
        base.motor().TomarLote(base, entidad, numero, uso == UsoLote::Exclusivo);
    } catch (const ErrorBase& e) {
        if (e.numero() != ErroresMotor::ArchivoEnUso) {
            throw;
        }
        throw ErrorBase(ErroresMotor::ArchivoEnUso,
                        QStringLiteral("El lote %1 se está importando, generando o eliminando en "
                                       "otro puesto. No se guardó nada: espere a que termine y "
                                       "vuelva a intentarlo.")
                            .arg(numero));
    }
}
