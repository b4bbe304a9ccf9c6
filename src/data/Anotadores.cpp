/*
 * Keeps one list of annotators for the whole process, behind a mutex. It stores pointers and does
 * not own them, so an annotator must live as long as it may be called.
 */
#include "data/Anotadores.h"

#include <QMutex>

namespace {

QMutex candado;

QList<AnotadorCambios*>& registrados() {
    static QList<AnotadorCambios*> lista;
    return lista;
}

}  // namespace

void AnotadorCambios::ParcelaGuardada(Sesion&, const QVariantMap&, const QVariantMap&) {}

void AnotadorCambios::ParcelaNoUbicada(Sesion&, qint64, const QVariantMap&, const QVariantMap&) {}

void AnotadorCambios::LoteBorrado(Sesion&, qint64, qint32, qint64) {}

void RegistrarAnotador(AnotadorCambios& anotador) {
    QMutexLocker bloqueo(&candado);
    if (!registrados().contains(&anotador)) {
        registrados().append(&anotador);
    }
}

QList<AnotadorCambios*> AnotadoresRegistrados() {
    QMutexLocker bloqueo(&candado);
    // Returned as a copy, so callers go through it without holding the lock.
    return registrados();
}
