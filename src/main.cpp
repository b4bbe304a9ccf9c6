#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/Aplicacion.h"
#include "app/Idioma.h"
#include "app/MDI.h"
#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/ServiciosQt.h"
#include "startup/frmIngreso.h"

namespace {

int correrAplicacion(int argc, char* argv[]) {
    Aplicacion aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calix"));
    // Sin las traducciones de Qt la aplicación anda igual, con sus diálogos en inglés.
    CargarIdiomaQt(&aplicacion);

    // Toda la línea de órdenes es el C.U.I.T. que pasa el sistema anfitrión.
    const QString lineaComando = QApplication::arguments().mid(1).join(QLatin1Char(' ')).trimmed();

    MensajesQt mensajes;
    CajaSistemaQt cajas;
    DialogosArchivoQt dialogos;
    Sesion sesion(QApplication::applicationDirPath());
    sesion.mensajes = &mensajes;
    sesion.cajas = &cajas;
    sesion.dialogos = &dialogos;
    // Con usuario= vacío en Calix.ini, el arranque pide usuario y contraseña del servidor.
    IngresoVentana ingreso(
        QStringLiteral("%1, base %2")
            .arg(sesion.servidor.servidor.isEmpty() ? QStringLiteral("localhost")
                                                    : sesion.servidor.servidor,
                 sesion.servidor.base));
    sesion.ingreso = &ingreso;
    aplicacion.FijarMensajes(&mensajes);

    MDI principal(sesion);
    if (!principal.Cargar(lineaComando)) {
        return 1;
    }
    principal.showMaximized();
    // La bienvenida y los datos generales se abren sobre la ventana principal ya visible.
    QTimer::singleShot(0, &principal, &MDI::CompletarCarga);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Ninguna excepción sale del programa sin decir qué pasó.
    try {
        return correrAplicacion(argc, argv);
    } catch (const ErrorBase& e) {
        std::fputs((e.descripcion() + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error inesperado: %s\n", e.what());
    } catch (...) {
        std::fputs("Error inesperado.\n", stderr);
    }
    return 1;
}
