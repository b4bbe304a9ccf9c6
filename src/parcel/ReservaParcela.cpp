#include "parcel/ReservaParcela.h"

#include <QVariantList>

#include "data/Sesion.h"
#include "parcel/FilaParcela.h"
#include "services/Transaccion.h"

namespace captura {

namespace {

const QString kClave = QStringLiteral(
    "cuit=? AND numero=? AND par_Planilla=? AND par_Pdo=? AND par_Pda=? AND par_ParN=?");

// La clave de la parcela por su rowid, del lote actual; vacía si ya no está.
QVariantList claveParcela(Sesion& sesion, qint64 id) {
    auto r = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN FROM "
                       "Parcelas") +
            kDondeFila,
        CBaseDatos::Instantanea, ClaveFila(sesion, id));
    r->MoverPrimero();
    if (!r->HayRegistroActual()) {
        return {};
    }
    QVariantList clave;
    for (int i = 0; i < 6; ++i) {
        clave << r->Valor(i);
    }
    return clave;
}

// Los momentos de las reservas son del motor: calix_ahora(?) recibe el de este puesto, que
// vale en el archivo; en el servidor vale el reloj del servidor, el mismo para todos los puestos.
// calix_sesion_viva dice si la ejecución que tiene la reserva sigue conectada (en el archivo no
// se sabe: siempre).
const QString kVence =
    QStringLiteral("calix_ahora(CAST(? AS BIGINT)) + %1").arg(qint64(kMinutosReserva) * 60000);

const QString kTomar = QStringLiteral(
    "INSERT INTO ReservaParcela (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
    "operador, equipo, sesion, vence, login)");
// La reserva existente se pisa sólo si es de esta sesión, ya venció o su sesión terminó.
const QString kSiLibre = QStringLiteral(
    " ON CONFLICT (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN) DO UPDATE SET "
    "operador=excluded.operador, equipo=excluded.equipo, sesion=excluded.sesion, "
    "login=excluded.login, "
    "vence=excluded.vence WHERE ReservaParcela.sesion=excluded.sesion OR "
    "ReservaParcela.vence<calix_ahora(CAST(? AS BIGINT)) OR NOT "
    "calix_sesion_viva(ReservaParcela.sesion)");

qint64 milisegundos(const QDateTime& momento) {
    return momento.toMSecsSinceEpoch();
}

// La reserva vigente de otra sesión, si la hay.
Reserva deOtro(Sesion& sesion, const QVariantList& clave) {
    QVariantList p = clave;
    p << sesion.idSesion << milisegundos(sesion.Instante());
    auto r = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT operador, equipo, vence FROM ReservaParcela WHERE ") + kClave +
            QStringLiteral(" AND sesion<>? AND vence>=calix_ahora(CAST(? AS BIGINT)) AND "
                           "calix_sesion_viva(sesion)"),
        CBaseDatos::Instantanea, p);
    r->MoverPrimero();
    Reserva reserva;
    reserva.tomada = !r->HayRegistroActual();
    if (!reserva.tomada) {
        reserva.operador = r->Valor(0).toString();
        reserva.equipo = r->Valor(1).toString();
        reserva.vence = QDateTime::fromMSecsSinceEpoch(r->Valor(2).toLongLong(), Qt::UTC);
    }
    return reserva;
}

}  // namespace

Reserva ReservarParcela(Sesion& sesion, qint64 id) {
    CBaseDatos& base = sesion.conexionLocal;
    const qint64 ahora = milisegundos(sesion.Instante());
    // Lo de todos los días, una parcela libre o ya de esta sesión: una sola sentencia, que lee
    // la clave de la parcela y la toma (en el servidor, un viaje). Dos puestos que la piden a la
    // vez no la toman los dos.
    QVariantList p{sesion.operador, sesion.equipo, sesion.idSesion, ahora, sesion.login};
    p << ClaveFila(sesion, id) << ahora;
    if (base.EjecutarContando(kTomar +
                                  QStringLiteral(" SELECT cuit, numero, par_Planilla, "
                                                 "par_Pdo, par_Pda, par_ParN, ?, ?, ?, ") +
                                  kVence + QStringLiteral(", ? FROM Parcelas") + kDondeFila +
                                  kSiLibre,
                              p) == 1) {
        Reserva r;
        r.tomada = true;
        return r;
    }
    // Si no: la parcela ya no está, o es de otro (o se soltó recién y se vuelve a intentar).
    Transaccion transaccion(base);
    const QVariantList clave = claveParcela(sesion, id);
    if (clave.isEmpty()) {
        throw ErrorBase(ErroresMotor::CambioAjeno, kParcelaCambiada);
    }
    p = clave;
    p << sesion.operador << sesion.equipo << sesion.idSesion << ahora << sesion.login << ahora;
    Reserva r;
    if (base.EjecutarContando(kTomar + QStringLiteral(" VALUES (?,?,?,?,?,?,?,?,?,") + kVence +
                                  QStringLiteral(", ?)") + kSiLibre,
                              p) == 1) {
        r.tomada = true;
    } else {
        r = deOtro(sesion, clave);
    }
    transaccion.Confirmar();
    return r;
}

void LiberarParcela(Sesion& sesion, qint64 id) noexcept {
    try {
        if (!sesion.conexionLocal.EstaAbierta() || sesion.conexionLocal.ProfundidadTransaccion()) {
            return;
        }
        sesion.conexionLocal.Ejecutar(
            QStringLiteral("DELETE FROM ReservaParcela WHERE sesion=? AND EXISTS (SELECT 1 FROM "
                           "Parcelas AS p WHERE p.rowid=? AND p.cuit=ReservaParcela.cuit AND "
                           "p.numero=ReservaParcela.numero AND p.par_Planilla="
                           "ReservaParcela.par_Planilla AND p.par_Pdo=ReservaParcela.par_Pdo AND "
                           "p.par_Pda=ReservaParcela.par_Pda AND p.par_ParN="
                           "ReservaParcela.par_ParN)"),
            {sesion.idSesion, id});
    } catch (const ErrorBase&) {
        // Vence sola.
    }
}

void CerrarReserva(Sesion& sesion, const QVariantMap& fila) {
    if (fila.isEmpty()) {
        return;
    }
    QVariantList clave;
    for (const char* columna :
         {"cuit", "numero", "par_Planilla", "par_Pdo", "par_Pda", "par_ParN"}) {
        clave << fila.value(QLatin1String(columna));
    }
    const Reserva otro = deOtro(sesion, clave);
    if (!otro.tomada) {
        throw ErrorBase(ErroresMotor::CambioAjeno, TextoReservada(otro));
    }
    QVariantList p = clave;
    p << sesion.idSesion;
    sesion.conexionLocal.Ejecutar(QStringLiteral("DELETE FROM ReservaParcela WHERE ") + kClave +
                                      QStringLiteral(" AND sesion=?"),
                                  p);
}

QString TextoReservada(const Reserva& r) {
    const QString equipo =
        r.equipo.isEmpty() ? QString() : QStringLiteral(" en el puesto %1").arg(r.equipo);
    return QStringLiteral(
               "La parcela la está modificando %1%2. Elija otra parcela o espere a que "
               "termine (la reserva vence a las %3).")
        .arg(r.operador, equipo, r.vence.toLocalTime().toString(QStringLiteral("HH:mm")));
}

}  // namespace captura
