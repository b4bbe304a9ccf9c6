#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

class Sesion;

// "Mod" toma la parcela: mientras un operador la edita, otro puesto que la pide sabe enseguida
// quién la tiene, en lugar de perder lo escrito al aceptar. La reserva vence sola (un puesto que
// se cortó no la retiene) y se suelta al aceptar, cancelar o cerrar la ventana. En el servidor
// vence por el reloj del servidor, y la de una ejecución que ya no está conectada (se cerró de
// golpe, se cayó el puesto) queda libre enseguida.
namespace captura {

// Minutos que vale una reserva; "Mod" otra vez la renueva.
constexpr int kMinutosReserva = 15;

struct Reserva {
    bool tomada = false;  // true: es de esta sesión
    QString operador;     // quién la tiene, si es de otro
    QString equipo;
    QDateTime vence;
};

// Toma la parcela del lote actual por su rowid para esta sesión, o dice quién la tiene.
Reserva ReservarParcela(Sesion& sesion, qint64 id);
// Suelta la reserva de esta sesión; no falla (un servidor caído la deja vencer sola).
void LiberarParcela(Sesion& sesion, qint64 id) noexcept;
// Dentro de la transacción de un cambio, con la fila que éste ya leyó: ErrorBase si otra sesión
// tiene la parcela; si no, suelta la reserva de ésta, que el cambio termina.
void CerrarReserva(Sesion& sesion, const QVariantMap& fila);
// El aviso para el operador cuando la parcela es de otro.
QString TextoReservada(const Reserva& r);

}  // namespace captura
