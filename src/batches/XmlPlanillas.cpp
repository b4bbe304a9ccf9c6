/*
 * Builds the texts that tell why the current lot cannot be generated and which planillas are held
 * back, without showing anything itself.
 */
#include "batches/XmlPlanillas.h"

#include "data/Sesion.h"
#include "output/ControlGeneracion.h"
#include "sheets/Planillas.h"

QString RechazoXml(Sesion& sesion) {
    const qint64 cuit = sesion.cuitActual.toLongLong();
    // CondicionEnvio is appended to the lot's condition, so the check covers just the parcels that
    // would be sent.
    const QString rechazo = RechazoResultados(
        sesion.conexionLocal,
        sesion.condicionActual + planillas::CondicionEnvio(sesion, cuit, sesion.numeroActual));
    if (rechazo.isEmpty()) {
        return {};
    }
    const QString retenidas = AvisoPlanillasRetenidas(sesion);
    return retenidas.isEmpty() ? rechazo : rechazo + QStringLiteral("\n") + retenidas;
}

QString AvisoPlanillasRetenidas(Sesion& sesion) {
    return planillas::AvisoRetenidas(
        planillas::Retenidas(sesion, sesion.cuitActual.toLongLong(), sesion.numeroActual));
}
