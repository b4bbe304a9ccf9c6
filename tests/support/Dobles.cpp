/*
 * Test doubles that replace message boxes and file dialogs. Every call is appended to public lists
 * that the test reads afterwards, and the answers come from a queue the test fills beforehand, in
 * call order. An empty queue answers false or a null path, so an unprepared question counts as a
 * refusal.
 */
#include "support/Dobles.h"

bool MensajesPrueba::Confirmar(const QString& texto, const QString& titulo, bool opcion) {
    mostrados << Mensaje{QStringLiteral("confirmar"), texto};
    titulosConfirmar << titulo;
    opcionesConfirmar << opcion;
    // dequeue() requires a non-empty queue, hence the check first.
    return respuestas.isEmpty() ? false : respuestas.dequeue();
}

QStringList MensajesPrueba::textos() const {
    QStringList r;
    for (const auto& m : mostrados) {
        r << m.texto;
    }
    return r;
}

QStringList MensajesPrueba::textos(const QString& tipo) const {
    QStringList r;
    for (const auto& m : mostrados) {
        if (m.tipo == tipo) {
            r << m.texto;
        }
    }
    return r;
}

QStringList CajaPrueba::textos() const {
    QStringList r;
    for (const auto& c : mostradas) {
        r << c.texto;
    }
    return r;
}

QString DialogosPrueba::AbrirArchivo(const QString& titulo, const QString& filtro) {
    // One string per request: title "Abrir" with filter "*.txt" is noted as "abrir:Abrir|*.txt".
    pedidos << QStringLiteral("abrir:") + titulo + QLatin1Char('|') + filtro;
    return respuestas.isEmpty() ? QString() : respuestas.dequeue();
}

QString DialogosPrueba::GuardarArchivo(const QString& titulo, const QString& filtro,
                                       const QString& propuesto) {
    pedidos << QStringLiteral("guardar:") + titulo + QLatin1Char('|') + filtro;
    propuestos << propuesto;
    return respuestas.isEmpty() ? QString() : respuestas.dequeue();
}

QString DialogosPrueba::ElegirCarpeta(const QString& titulo, const QString& inicial) {
    // Here the part after the bar is the initial folder, not a filter.
    pedidos << QStringLiteral("carpeta:") + titulo + QLatin1Char('|') + inicial;
    return respuestas.isEmpty() ? QString() : respuestas.dequeue();
}
