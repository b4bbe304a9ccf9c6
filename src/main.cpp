#include <QApplication>
#include <QTimer>

#include "app/MDI.h"
#include "data/Sesion.h"
#include "services/ServiciosQt.h"

int main(int argc, char* argv[]) {
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calix"));

    // Toda la línea de órdenes es el C.U.I.T. que pasa el sistema anfitrión.
    const QString lineaComando = QApplication::arguments().mid(1).join(QLatin1Char(' ')).trimmed();

    MensajesQt mensajes;
    CajaSistemaQt cajas;
    DialogosArchivoQt dialogos;
    Sesion sesion(QApplication::applicationDirPath());
    sesion.mensajes = &mensajes;
    sesion.cajas = &cajas;
    sesion.dialogos = &dialogos;

    MDI principal(sesion);
    if (!principal.Cargar(lineaComando)) {
        return 1;
    }
    principal.showMaximized();
    // La bienvenida y los datos generales se abren sobre la ventana principal ya visible.
    QTimer::singleShot(0, &principal, &MDI::CompletarCarga);
    return QApplication::exec();
}
