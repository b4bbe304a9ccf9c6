#pragma once

#include <QString>
#include <QStringList>

class Sesion;

// La orden "calidad": los hallazgos del lote (y su CSV) o la unificación de una calle.
struct PedidoCalidad {
    QString csv;  // ruta absoluta, o vacía
    bool unificar = false;
    QString origen;
    QString destino;
    qint32 partido = 0;  // 0: todos
};

// Lee las opciones que siguen al número de lote; false con el motivo si están mal.
bool LeerPedidoCalidad(const QStringList& opciones, PedidoCalidad& pedido, QString& motivo);

// Corre el pedido sobre el lote ya elegido en la sesión; devuelve el código de salida (0 o 1).
int CorrerCalidad(Sesion& sesion, const PedidoCalidad& pedido);
