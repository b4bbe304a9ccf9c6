#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Sesion;

// La orden "planillas": las planillas del lote en CSV, o un paso (asignar, aprobar, devolver)
// sobre las nombradas.
struct PedidoPlanillas {
    QString paso;  // vacío: listar
    QList<qint32> planillas;
    QString persona;
    QString nota;
};

// Lee las opciones que siguen al número de lote; false con el motivo si están mal.
bool LeerPedidoPlanillas(const QStringList& opciones, PedidoPlanillas& pedido, QString& motivo);

// Corre el pedido sobre el lote ya elegido en la sesión; devuelve el código de salida (0 o 1).
int CorrerPlanillas(Sesion& sesion, const PedidoPlanillas& pedido);
