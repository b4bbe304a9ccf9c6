#pragma once

#include <QString>

class Sesion;

// "Xml" con las planillas: con [Supervision] exigirAprobacion=1 en Calix.ini sólo van las
// aprobadas, y la regla de las planillas enteras vale para ellas. Sin la clave, lo de siempre.

// Motivo por el que no se genera el lote actual (con las planillas retenidas, si las hay); vacío
// si se puede.
QString RechazoXml(Sesion& sesion);
// Las planillas que no se envían por no estar aprobadas; vacío si van todas.
QString AvisoPlanillasRetenidas(Sesion& sesion);
