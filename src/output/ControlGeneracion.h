#pragma once

#include <QString>

class CBaseDatos;
class Sesion;

// Los dos controles de "Xml" antes de generar los resultados de un lote. Los usa la lista de
// lotes para avisar antes de elegir la carpeta y la generación otra vez dentro de su unidad de
// escritura, donde valen: entre una cosa y otra puede haber generado otro programa.

// Las consultas de los dos controles sobre las parcelas de la condición dada.
QString ConsultaPlanillaIncompleta(const QString& condicion);
QString ConsultaHayParaInformar(const QString& condicion);
// Primera planilla (en orden) con parcelas cargadas sin informar y otras sin cargar; 0 si no hay.
qint32 PlanillaIncompleta(CBaseDatos& base, const QString& condicion);
qint32 PlanillaIncompleta(Sesion& sesion);
// Motivo por el que no se pueden generar los resultados de las parcelas de la condición ("No
// Existen Datos A Informar" o la planilla incompleta); vacío si se puede.
QString RechazoResultados(CBaseDatos& base, const QString& condicion);
// Lo mismo para el lote actual (condicionActual).
QString RechazoResultados(Sesion& sesion);
