/*
 * Opens the window of planillas for the current lot and decides, before an Xml is generated,
 * whether a rejection stops it or the user accepts leaving out the retained ones.
 */
#include "batches/PlanillasLista.h"

#include "batches/XmlPlanillas.h"
#include "data/Sesion.h"
#include "services/Mensajes.h"
#include "services/Ventanas.h"
#include "sheets/frmPlanillas.h"

void AbrirPlanillas(Sesion& sesion, QWidget* padre, const std::function<void(QDialog&)>& abrir) {
    frmPlanillas ventana(sesion, sesion.numeroActual, padre);
    ventana.Cargar();
    // The window is a local object, so abrir must not return until it has closed.
    abrir(ventana);
}

bool PuedeGenerarXml(Sesion& sesion) {
    const QString rechazo = RechazoXml(sesion);
    if (!rechazo.isEmpty()) {
        sesion.cajas->Mostrar(rechazo, QStringLiteral("Atención !!!"), CajaSistema::Icono::Error);
        return false;
    }
    const QString retenidas = AvisoPlanillasRetenidas(sesion);
    return retenidas.isEmpty() ||
           sesion.mensajes->Confirmar(retenidas + QStringLiteral(" ¿Genera las aprobadas?"),
                                      QStringLiteral("Atención !!!"), true);
}
