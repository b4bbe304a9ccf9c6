#pragma once

#include <functional>

class QDialog;
class QWidget;
class Sesion;

// Lo que la lista de lotes hace con las planillas, fuera de su archivo.

// Abre la ventana de planillas del lote actual.
void AbrirPlanillas(Sesion& sesion, QWidget* padre, const std::function<void(QDialog&)>& abrir);
// Los controles de "Xml" (las planillas enteras y, si se exige, las aprobadas): muestra el
// rechazo o pregunta si seguir sin las planillas retenidas. false: no se genera.
bool PuedeGenerarXml(Sesion& sesion);
