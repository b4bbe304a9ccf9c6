/*
 * Gives the command line what the desktop gets from windows: messages go to stderr, questions are
 * answered "No" and Ctrl+C takes the place of ESC. The message and box classes all end in
 * EscribirError, so stdout stays free for the data a command prints. The signal handler just sets
 * a flag, which an import run picks up in procesarEventos and other code reads through
 * Interrumpido.
 */
#include "cli/Consola.h"

#include <cstdio>

#include "data/Sesion.h"

namespace {

volatile std::sig_atomic_t interrumpido = 0;

extern "C" void alInterrumpir(int) {
    interrumpido = 1;
}

QString lineasConsola(QString texto) {
    // The pair goes first: in the other order each "\r\n" would end as two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

}  // namespace

void EscribirError(const QString& texto) {
    const QByteArray u = (lineasConsola(texto) + QLatin1Char('\n')).toUtf8();
    std::fwrite(u.constData(), 1, static_cast<size_t>(u.size()), stderr);
    std::fflush(stderr);
}

void MensajesConsola::MostrarAdvertencia(const QString& texto) {
    EscribirError(texto);
}

void MensajesConsola::MostrarError(const QString& texto) {
    EscribirError(texto);
}

void MensajesConsola::MostrarInformacion(const QString& texto) {
    EscribirError(texto);
}

bool MensajesConsola::Confirmar(const QString& texto, const QString& titulo, bool opcion) {
    Q_UNUSED(titulo);
    Q_UNUSED(opcion);
    EscribirError(texto);
    return false;
}

void CajaConsola::Mostrar(const QString& texto, const QString& titulo, Icono icono) {
    Q_UNUSED(titulo);
    Q_UNUSED(icono);
    EscribirError(texto);
}

bool CajaConsola::Preguntar(const QString& texto, const QString& titulo) {
    Q_UNUSED(titulo);
    EscribirError(texto);
    return false;
}

void AtenderInterrupcion() {
    // Zeroed flags leave SA_RESTART out, so a blocking system call cut by Ctrl+C can return with
    // EINTR.
    struct sigaction accion {};
    accion.sa_handler = alInterrumpir;
    sigemptyset(&accion.sa_mask);
    sigaction(SIGINT, &accion, nullptr);
}

bool Interrumpido() {
    return interrumpido != 0;
}

void ControlConsola::agregarResultado(const QString& mensaje) {
    ControlImportacion::agregarResultado(mensaje);
    if (mensaje.startsWith(QLatin1String("Error")) &&
        !mensaje.startsWith(QStringLiteral("Error en línea"))) {
        EscribirError(mensaje);
    }
}

void ControlConsola::avisar(const Aviso& aviso) {
    MostrarAvisos({aviso}, sesion.mensajes, sesion.cajas);
}

bool ControlConsola::decidir(const Pregunta& pregunta) {
    return Decidir(PreguntarCon(sesion.mensajes), pregunta);
}

void ControlConsola::procesarEventos() {
    // Ctrl+C se atiende donde la ventana atendería ESC.
    if (interrumpido && CapturandoTeclado()) {
        // Cleared so that one Ctrl+C acts as one ESC. If it comes while CapturandoTeclado is
        // false, it stays noted for a later call.
        interrumpido = 0;
        teclaEscape();
    }
}
