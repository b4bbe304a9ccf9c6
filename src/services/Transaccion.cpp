/*
 * Implements the scoped transaction and the prepared statement that writes and reads through it.
 * Transaccion remembers the nesting depth it found and goes back to it unless Confirmar succeeds.
 * Sentencia passes its work to the engine's SentenciaMotor; running or stepping first demands a
 * live transaction from the base, and engine errors raised there are noted in the base before they
 * go on.
 */
#include "services/Transaccion.h"

#include <QVariant>

#include "services/CBaseDatos.h"
#include "services/SentenciaMotor.h"

// The depth is read before IniciarTransaccion raises it. If opening throws, the destructor doesn't
// run, so nothing is undone.
Transaccion::Transaccion(CBaseDatos& base)
    : base_(base), profundidad_(base.ProfundidadTransaccion()) {
    base_.IniciarTransaccion();
    activa_ = true;
}

Transaccion::~Transaccion() {
    Deshacer();
}

void Transaccion::Confirmar() {
    if (!activa_) {
        throw ErroresMotor::Error(ErroresMotor::SinTransaccion);
    }
    // If this throws, activa_ stays true and the destructor still undoes the work.
    base_.ConfirmarTransaccion();
    activa_ = false;
}

void Transaccion::Deshacer() noexcept {
    if (!activa_) {
        return;
    }
    // Cleared first, so a second call, such as the destructor's after an explicit Deshacer,
    // returns at once.
    activa_ = false;
    // Se deshace lo que esta unidad dejó abierto, también los niveles de adentro; también sin
    // conexión, que la profundidad vuelva a donde estaba y la próxima operación reconecte.
    while (base_.ProfundidadTransaccion() > profundidad_) {
        // With depth 1 on entry, this unit at 2 and an inner level left at 3, two rounds return to
        // 1. A failure ends the loop, because this function must not throw.
        try {
            base_.DeshacerTransaccion();
        } catch (const ErrorBase&) {
            break;
        }
    }
}

// ---------------------------------------------------------------- Sentencia

// Un error del motor se anota en la base: si deshizo la transacción, es el que vale.
template <typename F>
auto Sentencia::anotando(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ErrorBase& e) {
        base_.anotar(e);
        throw;
    }
}

Sentencia::Sentencia(CBaseDatos& base, const QString& sql) : base_(base) {
    // Connecting again comes before preparing, since the statement belongs to the connection. Both
    // run inside anotando, so a failure of either is noted.
    impl_ = anotando([&] {
        base_.reconectar();
        return base_.motor().Preparar(base_, sql);
    });
}

Sentencia::~Sentencia() = default;

void Sentencia::entero(int indice, qint64 valor) {
    impl_->entero(indice, valor);
}

void Sentencia::texto(int indice, QStringView valor) {
    impl_->texto(indice, valor);
}

void Sentencia::textoUtf8(int indice, QByteArrayView valor) {
    impl_->textoUtf8(indice, valor);
}

void Sentencia::valor(int indice, const QVariant& valor) {
    impl_->valor(indice, valor);
}

int Sentencia::valores(int desde, const QVariantList& valores) {
    // valores(1, {a, b, c}) binds 1, 2 and 3 and returns 4; an empty list returns desde unchanged.
    for (const QVariant& v : valores) {
        valor(desde++, v);
    }
    return desde;
}

void Sentencia::ejecutar() {
    base_.exigirTransaccionViva();
    // If the run throws, afectadas_ keeps the count of the previous one.
    afectadas_ = anotando([&] { return impl_->ejecutar(); });
}

qint64 Sentencia::filasAfectadas() const {
    return afectadas_;
}

bool Sentencia::paso() {
    base_.exigirTransaccionViva();
    return anotando([&] { return impl_->paso(); });
}

QVariant Sentencia::columna(int indice) const {
    return impl_->columna(indice);
}

QByteArrayView Sentencia::textoUtf8(int indice) const {
    return impl_->textoUtf8(indice);
}

std::optional<qint64> Sentencia::enteroGuardado(int indice) const {
    return impl_->enteroGuardado(indice);
}

int Sentencia::columnas() const {
    return impl_->columnas();
}

QString Sentencia::nombreColumna(int indice) const {
    return impl_->nombreColumna(indice);
}

QVector<qint64> Sentencia::columnaEnteros(int indice) {
    base_.exigirTransaccionViva();
    return anotando([&] { return impl_->columnaEnteros(indice); });
}

void Sentencia::reiniciar() {
    impl_->reiniciar();
}
