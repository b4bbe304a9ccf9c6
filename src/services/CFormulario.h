#pragma once

#include <QString>
#include <QVariant>

#include "services/CBaseDatos.h"

// Servicio de formularios: la parte sin ventanas (consultas de un valor y lenguaje de etiquetas).
// La parte que recorre controles vive en CFormularioVentanas (calix_gui).
class CFormulario {
  public:
    static bool ExisteCampo(const QString& nombreCampo, const CTablaDef& tabla);
    static QVariant BuscarValor(CBaseDatos& conexion, const QString& tabla, const QString& campo,
                                const QString& criterio, const QVariant& valorPorDefecto);
    static void GrabarValor(CBaseDatos& conexion, const QString& tabla, const QString& campo,
                            const QString& criterio, const QVariant& valor);
    static qint32 ContarRegistros(CBaseDatos& conexion, const QString& tabla,
                                  const QString& criterio);
    static bool ExisteRegistro(CBaseDatos& conexion, const QString& tabla, const QString& criterio);

    // Valor de una clave de la etiqueta; devuelve false (y valor vacío) si la clave no está.
    static bool LeerTag(const QString& tag, const QString& clave, QString& valor,
                        const QString& separador = QStringLiteral(";"));
    // Evalúa una condición de estado: lista "%0%4%", vacía, número "6" o negación "!7".
    static bool CumpleCondicion(const QString& condicion, int estado);

    // Criterio que vuelve a ubicar la fila actual cuando se reabre la consulta.
    static QString CriterioRegistro(const CRegistros& registros, QString& texto);
};
